#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Runs the Qt Test class TestClass with HOME and XDG_DATA_HOME in a new temporary folder from
// before the application object exists, so that no test touches the user's own trash and
// the test files share the trash's mount. TestClass is constructed with the folder's path.
#define PAXMERE_TEST_MAIN_WITH_HOME(AppClass, TestClass)                                                             \
    int main(int argc, char *argv[])                                                                               \
    {                                                                                                              \
        QTemporaryDir Home;                                                                                        \
        if (!Home.isValid())                                                                                       \
            return 1;                                                                                              \
        qputenv("HOME", QFile::encodeName(Home.path()));                                                           \
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home.path() + QStringLiteral("/data")));                        \
        AppClass App(argc, argv);                                                                                  \
        TestClass Test(Home.path());                                                                               \
        return QTest::qExec(&Test, argc, argv);                                                                    \
    }

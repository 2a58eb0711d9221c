#pragma once

#include <QByteArray>
#include <QString>

// The settings file of a test program whose XDG_CONFIG_HOME is a temporary folder.
class TestConfigHome
{
public:
    explicit TestConfigHome(const QString &Path) : FPath(Path) {}

    const QString &Path() const { return FPath; }
    QString ConfigFile() const { return FPath + QStringLiteral("/Vantrel/Paxmere.conf"); }
    // Replaces the file's content; each write gets its own modification time, since Qt
    // reads a file again only when its size or time changed.
    void WriteConfig(const QByteArray &Content);
    QByteArray ReadConfig() const;

private:
    QString FPath;
    int FWrites = 0;
};

// Runs the Qt Test class TestClass, constructed with the path of a new temporary folder that
// is XDG_CONFIG_HOME from before the application object exists.
#define PAXMERE_TEST_MAIN_WITH_CONFIG_HOME(AppClass, TestClass)                                                      \
    int main(int argc, char *argv[])                                                                               \
    {                                                                                                              \
        QTemporaryDir ConfigHome;                                                                                  \
        if (!ConfigHome.isValid())                                                                                 \
            return 1;                                                                                              \
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome.path()));                                          \
        AppClass App(argc, argv);                                                                                  \
        TestClass Test(ConfigHome.path());                                                                         \
        return QTest::qExec(&Test, argc, argv);                                                                    \
    }

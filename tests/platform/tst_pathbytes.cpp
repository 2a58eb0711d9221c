#include "plPathBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// Names in any bytes survive the trip into the program's strings and back, byte for byte.
class PathBytesTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("display");
        QTest::newRow("ascii") << QByteArray("/home/user/a.txt") << QStringLiteral("/home/user/a.txt");
        QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9") << QStringLiteral("caf\u00E9");
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80.png") << QString::fromUtf8("\xF0\x9F\x98\x80.png");
        QTest::newRow("latin-1") << QByteArray("caf\xE9.bin") << QStringLiteral("caf\\xE9.bin");
        QTest::newRow("cp437") << QByteArray("\x82t\x82.txt") << QStringLiteral("\\x82t\\x82.txt");
        QTest::newRow("lone continuation") << QByteArray("a\x80z") << QStringLiteral("a\\x80z");
        QTest::newRow("cut sequence") << QByteArray("ab\xE2\x82") << QStringLiteral("ab\\xE2\\x82");
        QTest::newRow("cut then valid") << QByteArray("\xE2\x82\xC3\xA9") << QStringLiteral("\\xE2\\x82\u00E9");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\\xC0\\xAF");
        QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << QStringLiteral("\\xE0\\x80\\xAF");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xB3\xA9") << QStringLiteral("\\xED\\xB3\\xA9");
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
        QTest::newRow("ff fe") << QByteArray("dir\xFF\xFE/x") << QStringLiteral("dir\\xFF\\xFE/x");
        QTest::newRow("newline") << QByteArray("a\nb") << QStringLiteral("a\nb");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, display);
        const QString Text = PathFromBytes(bytes);
        QCOMPARE(PathToBytes(Text), bytes);
        QCOMPARE(PathForDisplay(Text), display);
        QCOMPARE(PathHasStrayBytes(Text), display.contains(QStringLiteral("\\x")));
    }

    // Every byte value but '/' and NUL, alone and in pairs, comes back as it was.
    void everyByte()
    {
        for (int A = 1; A < 256; ++A) {
            for (int B = 0; B < 256; ++B) {
                QByteArray Bytes;
                Bytes.append(char(A));
                if (B)
                    Bytes.append(char(B));
                QCOMPARE(PathToBytes(PathFromBytes(Bytes)), Bytes);
            }
        }
    }

    // Valid text turns into the same string Qt makes, so that typed paths and listed ones agree.
    void validTextAsQt()
    {
        const QString Text = QStringLiteral("Fotos/Sommer \u00E4\u00F6\u00FC \u4E2D\u6587 ") + QString::fromUtf8("\xF0\x9F\x98\x80");
        QCOMPARE(PathFromBytes(Text.toUtf8()), Text);
        QCOMPARE(PathToBytes(Text), Text.toUtf8());
    }

    // A file made under a name of stray bytes is found again under the bytes of its string.
    void realFile()
    {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const QByteArray Name("caf\xE9\xFF.bin");
        const QString Path = PathFromBytes(QByteArray(PathToBytes(Dir.path()) + '/' + Name));
        const int Fd = ::open(PathToBytes(Path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        QVERIFY(Fd >= 0);
        ::close(Fd);
        DIR *D = ::opendir(PathToBytes(Dir.path()).constData());
        QVERIFY(D);
        QStringList Listed;
        while (dirent *E = ::readdir(D))
            if (qstrcmp(E->d_name, ".") && qstrcmp(E->d_name, ".."))
                Listed << PathFromBytes(QByteArrayView(E->d_name));
        ::closedir(D);
        QCOMPARE(Listed, QStringList{PathFromBytes(Name)});
        // Qt's own removal cannot name such a file, so it goes here.
        QCOMPARE(::unlink(PathToBytes(Dir.path() + u'/' + Listed.first()).constData()), 0);
    }
};

QTEST_GUILESS_MAIN(PathBytesTest)
#include "tst_pathbytes.moc"

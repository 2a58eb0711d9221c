/*
 * Checks how copy markers are read from a file name and how the names of one group are then
 * ranked. The parse rows look at a single name: the base left after its markers are taken off,
 * with copy words and bracketed numbers counted apart. The ranks rows pass several names at once,
 * because a number counts as a sign of a copy only in relation to the other names, while a copy
 * word counts by itself.
 */
#include "clCopyNames.h"

#include <QTest>

class TestCopyNames : public QObject
{
    Q_OBJECT

private slots:
    // One name alone: its markers and its base.
    void parse_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("numbers");
        // The name doubles as the row's tag, so a failure shows which name was misread. fromUtf8
        // keeps the accented and Cyrillic names intact.
        const auto Row = [](const char *Name, const char *Base, int Words, int Numbers) {
            QTest::newRow(Name) << QString::fromUtf8(Name) << QString::fromUtf8(Base) << Words << Numbers;
        };
        Row("a (1).txt", "a.txt", 0, 1);
        Row("a(2).txt", "a.txt", 0, 1);
        Row("a copy.txt", "a.txt", 1, 0);
        Row("a - Copy.txt", "a.txt", 1, 0);
        Row("a - Copy (2).txt", "a.txt", 1, 1);
        // A bare number after the copy word belongs to that word and is not counted; the bracketed
        // one in "a - Copy (2).txt" is.
        Row("a copy 3.txt", "a.txt", 1, 0);
        Row("Copy of a.txt", "a.txt", 1, 0);
        Row("Copy (2) of a.txt", "a.txt", 1, 0);
        Row("a_copy.txt", "a.txt", 1, 0);
        Row("a.txt~", "a.txt", 1, 0);
        Row("a.txt.bak", "a.txt", 1, 0);
        Row("a.txt.orig", "a.txt", 1, 0);
        // The backup ending matches in any case, and the base may be left without an extension.
        Row("a.BAK", "a", 1, 0);
        Row("Jóga – копия.flac", "Jóga.flac", 1, 0);
        Row("a - Kopie.txt", "a.txt", 1, 0);
        Row("a - copie.txt", "a.txt", 1, 0);
        Row("a - copia.txt", "a.txt", 1, 0);
        Row("a (kopia).txt", "a.txt", 1, 0);
        Row("a - kopio.txt", "a.txt", 1, 0);
        Row("a (1) copy (2).txt", "a.txt", 1, 2);
        // The marker is found before a double extension, and the base keeps both parts, ".tar.gz".
        Row("archive (1).tar.gz", "archive.tar.gz", 0, 1);
        Row("notes copy", "notes", 1, 0);
        Row("ubuntu-mini copy.iso", "ubuntu-mini.iso", 1, 0);
        // Names that are no copies.
        Row("Report (final).pdf", "Report (final).pdf", 0, 0);
        Row("copyright.txt", "copyright.txt", 0, 0);
        // A marker needs a name beside it: "copy.txt", "~", ".bak" and "(1).txt" would have
        // nothing left as a base, so they stay whole.
        Row("copy.txt", "copy.txt", 0, 0);
        Row("photocopy.jpg", "photocopy.jpg", 0, 0);
        Row("Copy of.txt", "Copy of.txt", 0, 0);
        Row("~", "~", 0, 0);
        Row(".bak", ".bak", 0, 0);
        Row(".bashrc", ".bashrc", 0, 0);
        Row("(1).txt", "(1).txt", 0, 0);
        // The dot in "v1.2" does not hide the marker at the very end of the name.
        Row("v1.2 (3)", "v1.2", 0, 1);
    }
    void parse()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(int, words);
        QFETCH(int, numbers);
        const TCopyName Parsed = ParseCopyName(name);
        QCOMPARE(Parsed.Base, base);
        QCOMPARE(Parsed.Words, words);
        QCOMPARE(Parsed.Numbers, numbers);
    }

    // The names of one group and how much each looks like a copy.
    void ranks_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("ranks");
        const auto Names = [](std::initializer_list<const char *> List) {
            QStringList Result;
            for (const char *Name : List)
                Result << QString::fromUtf8(Name);
            return Result;
        };
        QTest::newRow("number beside its original") << Names({"2019.jpg", "2019 (1).jpg"}) << QList<int>{0, 1};
        QTest::newRow("number beside its original, other case")
            << Names({"IMG.JPG", "img (1).jpg"}) << QList<int>{0, 1};
        // The base "2019.jpg" is not in the group, so the number may be part of the real name and
        // adds nothing.
        QTest::newRow("number without its original") << Names({"2019 (1).jpg", "holiday.jpg"}) << QList<int>{0, 0};
        QTest::newRow("number alone") << Names({"2019 (1).jpg"}) << QList<int>{0};
        QTest::newRow("two numbers of one base") << Names({"2019 (1).jpg", "2019 (2).jpg"}) << QList<int>{0, 0};
        // Both names have the base "a.txt", which is absent. The one with fewer numbers ranks 0,
        // the other gets its full count of 2, not the difference of 1.
        QTest::newRow("more numbers lose") << Names({"a (1).txt", "a (1) (1).txt"}) << QList<int>{0, 2};
        QTest::newRow("copy word counts alone") << Names({"a copy.txt", "b.txt"}) << QList<int>{1, 0};
        // One word and two numbers make 3; the numbers count because "a.txt" is in the group.
        QTest::newRow("copy word with numbers") << Names({"a (1) copy (2).txt", "a.txt"}) << QList<int>{3, 0};
        QTest::newRow("no copies") << Names({"Report (final).pdf", "copyright.txt"}) << QList<int>{0, 0};
    }
    void ranks()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, ranks);
        const std::vector<int> Got = CopyNameRanks(names);
        // Ranks come back in the order of the names. The vector is turned into a QList to match
        // the type of the expected column.
        QCOMPARE(QList<int>(Got.begin(), Got.end()), ranks);
    }
};

QTEST_GUILESS_MAIN(TestCopyNames)
#include "tst_copynames.moc"

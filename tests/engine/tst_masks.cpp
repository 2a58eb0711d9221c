/*
 * Runs file names against masks through TMaskMatcher and compares each answer with the expected
 * one. The table in matches_data feeds matches one row at a time, with a matcher built from that
 * single mask, and listOfMasks covers a matcher with several masks and one with none. Many rows
 * sit next to a near miss, so that a rule is pinned from both sides.
 */
#include "utsMasks.h"

#include <QTest>

// File-name masks: whole-name matching, wildcards, sets, case of a to z only, and masks
// that would stall or break a naive matcher.
class TestMasks : public QObject
{
    Q_OBJECT
private slots:
    void matches_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        // The mask is decoded as UTF-8, which the rows with non-ASCII letters rely on.
        auto Row = [](const char *Tag, const char *Mask, const QString &Name, bool Expected) {
            QTest::newRow(Tag) << QString::fromUtf8(Mask) << Name << Expected;
        };
        Row("star ext", "*.jpg", QStringLiteral("A.JPG"), true);
        Row("star ext other", "*.jpg", QStringLiteral("c.jpeg"), false);
        Row("whole name only", "*.jpg", QStringLiteral("a.jpg.txt"), false);
        Row("star dot star needs a dot", "*.*", QStringLiteral("README"), false);
        Row("star dot star", "*.*", QStringLiteral("a.b"), true);
        Row("star alone", "*", QStringLiteral(""), true);
        Row("question one char", "?.txt", QStringLiteral("a.txt"), true);
        Row("question not zero", "?.txt", QStringLiteral(".txt"), false);
        // A question mark directly after a star may match nothing, but a second one needs a real
        // character. So ".txt" passes here and fails in the next row.
        Row("question after star adds nothing", "*?.txt", QStringLiteral(".txt"), true);
        Row("second question counts", "*??.txt", QStringLiteral(".txt"), false);
        // Folding of case applies inside a set too: B is found among a, b and c.
        Row("set", "[abc]x", QStringLiteral("Bx"), true);
        Row("set miss", "[abc]x", QStringLiteral("dx"), false);
        Row("range", "file[0-9].log", QStringLiteral("file7.log"), true);
        Row("complement", "[!0-9]*", QStringLiteral("7up"), false);
        Row("complement hit", "[!0-9]*", QStringLiteral("up7"), true);
        Row("unclosed bracket is literal", "a[b", QStringLiteral("a[b"), true);
        Row("unclosed bracket no wildcard", "a[b", QStringLiteral("ab"), false);
        Row("non-ascii exact", "ä*.txt", QStringLiteral("ä1.txt"), true);
        Row("non-ascii not folded", "ä*.txt", QStringLiteral("Ä1.txt"), false);
        // This character takes two QChars in a QString, and a single question mark must consume
        // both.
        Row("astral char is one char", "?.png", QString::fromUtf8("\xF0\x9F\x98\x80.png"), true);
        Row("middle segments leftmost", "a*b*c", QStringLiteral("aXbYbZc"), true);
        Row("anchored end", "a*b*c", QStringLiteral("abcX"), false);
        // The parts before and after the star may not share characters: "aba" has only one b for
        // both, so the shortest match is "abba".
        Row("overlap of start and end", "ab*ba", QStringLiteral("aba"), false);
        Row("overlap ok", "ab*ba", QStringLiteral("abba"), true);
        // No b exists in the name, so the match must fail. A matcher that tried every way to
        // spread the a's of the mask over 200 letters would practically never return.
        Row("many stars", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b",
            QString(200, QLatin1Char('a')), false);
        Row("many stars hit", "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b",
            QString(200, QLatin1Char('a')) + QLatin1Char('b'), true);
    }
    void matches()
    {
        QFETCH(QString, mask);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(TMaskMatcher(QStringList{mask}).Matches(name), expected);
    }

    void listOfMasks()
    {
        // A name passes if one of the masks fits, whichever place it has in the list.
        const TMaskMatcher M(QStringList{QStringLiteral("*.jpg"), QStringLiteral("*.png")});
        QVERIFY(M.Matches(QStringLiteral("A.JPG")));
        QVERIFY(M.Matches(QStringLiteral("b.png")));
        QVERIFY(!M.Matches(QStringLiteral("c.jpeg")));
        QVERIFY(TMaskMatcher().Matches(QStringLiteral("anything"))); // no masks: every file
    }
};

QTEST_APPLESS_MAIN(TestMasks)
#include "tst_masks.moc"

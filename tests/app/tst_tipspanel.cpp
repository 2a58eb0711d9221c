/*
 * Drives a tips panel inside a small window and compares its text, bold parts, height and
 * visibility with what is expected. The figures live in one static summary that the panel reads
 * through a callback, so a test sets the counters first and then makes the call that rewrites the
 * text. Expected summaries come from a helper that builds the whole sentence from its varying
 * parts. Closing takes time in the event loop, so tests wait for the panel to hide before they
 * check what a later update or refresh does.
 */
#include "srTypes.h"
#include "wTipsPanel.h"

#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <mutex>

// The summary and tips panel under the results tree.
class TestTipsPanel : public QObject
{
    Q_OBJECT

    // The results the panel sums up.
    static inline TResultsSummary Figures;
    // The defaults stand for one group with nothing checked, which matches the defaults of
    // Summary(), so a test can name just files and bytes on both sides.
    static void SetCounters(qint32 Files, qint64 Size, qint64 Groups = 1, qint64 Checked = 0, qint64 Frees = 0)
    {
        // Starting from a fresh value keeps a field that isn't assigned below from carrying over
        // between calls.
        Figures = TResultsSummary();
        Figures.Files = Files;
        Figures.Groups = Groups;
        Figures.Bytes = Size;
        Figures.Checked = Checked;
        Figures.Frees.Bytes = Frees;
    }

    // Walks the document block by block and collects the bold fragments in reading order. A
    // fragment is a run of text in one format, so two bold numbers come out as separate entries
    // because plain words stand between them. The panel must contain a QTextEdit, as the pointer
    // is used unchecked.
    static QStringList BoldParts(const TTipsPanel &P)
    {
        QStringList Parts;
        const auto *Doc = P.findChild<QTextEdit *>()->document();
        for (QTextBlock B = Doc->begin(); B.isValid(); B = B.next())
            for (auto It = B.begin(); !It.atEnd(); ++It)
                if (It.fragment().charFormat().fontWeight() >= QFont::Bold)
                    Parts << It.fragment().text();
        return Parts;
    }

    // The panel sits inside a window, as on the results page.
    struct THost
    {
        // Declared before the panel because members are built in this order and the panel needs
        // its parent. The window also owns the panel and deletes it, so the raw pointer needs no
        // cleanup.
        QWidget Window;
        TTipsPanel *P = new TTipsPanel(&Window);
        THost()
        {
            // The lambda copies the static figures each time it is called, so a later SetCounters
            // reaches the panel without setting the source again.
            P->SetSummarySource([] { return Figures; });
            Window.resize(600, 100);
            Window.show();
        }
    };

    // Builds the exact expected text, including the line break and the blank at the end.
    // Summary("1 file", "2 KB") begins "Found 1 file in 1 group (2 KB); no copy is checked yet."
    static QString Summary(const QString &Files, const QString &Size, const QString &Groups = QStringLiteral("1 group"),
                           const QString &Checked = QStringLiteral("no copy is checked yet"))
    {
        return QStringLiteral("Found ") + Files + QStringLiteral(" in ") + Groups + QStringLiteral(" (") + Size
               + QStringLiteral("); ") + Checked
               + QStringLiteral(". Each group represents copies of one file.\nYou can now select and delete "
                                "duplicates in each group. You should leave at least one (main) file per group. ");
    }

private slots:
    // Number grouping follows the locale; without a fixed one, "1,234" would depend on the
    // machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Runs after each test function and each data row, since the static figures would otherwise
    // outlive the test that set them.
    void cleanup() { SetCounters(0, 0); }

    // Counts in words ("1 file", "3 groups"), the bytes held and what the checked copies free.
    void summary_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<qint64>("groups");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("checked");
        QTest::addColumn<qint64>("frees");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("bold");
        QTest::newRow("1234 files in 600 groups, none checked")
            << 1234 << qint64(600) << qint64(2 * 1024 * 1024) << qint64(0) << qint64(0)
            << Summary(QStringLiteral("1,234 files"), QStringLiteral("2 MB"), QStringLiteral("600 groups"))
            << QStringList{QStringLiteral("1,234"), QStringLiteral("600"), QStringLiteral("2 MB")};
        // 1000 * 1024 bytes is still short of 1 MB (1024 * 1024), so the size stays in KB, and it
        // has no thousands separator, unlike the file count. The number of checked copies, 31,
        // doesn't appear in the text; only the bytes they free do.
        QTest::newRow("checked copies free less than they hold")
            << 57 << qint64(26) << qint64(1000 * 1024) << qint64(31) << qint64(300 * 1024)
            << Summary(QStringLiteral("57 files"), QStringLiteral("1000 KB"), QStringLiteral("26 groups"),
                       QStringLiteral("the checked copies free 300 KB"))
            << QStringList{QStringLiteral("57"), QStringLiteral("26"), QStringLiteral("1000 KB"),
                           QStringLiteral("300 KB")};
        // Both counts are bold, so "1" is expected twice: once for the file, once for the group.
        QTest::newRow("one file left in one group")
            << 1 << qint64(1) << qint64(2048) << qint64(0) << qint64(0)
            << Summary(QStringLiteral("1 file"), QStringLiteral("2 KB"))
            << QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2 KB")};
        // With no files the whole sentence is replaced, and nothing in it is bold.
        QTest::newRow("nothing found") << 0 << qint64(0) << qint64(0) << qint64(0) << qint64(0)
                                       << QStringLiteral("No duplicates to show.") << QStringList();
    }
    void summary()
    {
        QFETCH(int, files);
        QFETCH(qint64, groups);
        QFETCH(qint64, size);
        QFETCH(qint64, checked);
        QFETCH(qint64, frees);
        QFETCH(QString, text);
        QFETCH(QStringList, bold);
        SetCounters(files, size, groups, checked, frees);
        THost H;
        TTipsPanel &P = *H.P;
        P.ShowTip();
        QCOMPARE(P.PlainText(), text);
        QCOMPARE(BoldParts(P), bold);
        // Full height is expected as soon as ShowTip returns; opening isn't gradual as closing is.
        QCOMPARE(P.height(), TTipsPanel::FullHeight);
        const auto *Box = P.findChild<QTextEdit *>();
        QVERIFY(Box->isReadOnly());
        QVERIFY(!Box->isEnabled());
    }

    // A change of marks rewrites the summary but never opens a panel the user closed.
    void updateKeepsClosedPanelClosed()
    {
        SetCounters(3, 3072);
        THost H;
        TTipsPanel &P = *H.P;
        P.ShowTip();
        // Two checked copies freeing 2048 bytes change the middle of the sentence to "the checked
        // copies free 2 KB"; the other figures stay the same.
        SetCounters(3, 3072, 1, 2, 2048);
        P.UpdateSummary();
        QCOMPARE(P.PlainText(), Summary(QStringLiteral("3 files"), QStringLiteral("3 KB"), QStringLiteral("1 group"),
                                        QStringLiteral("the checked copies free 2 KB")));
        P.StartClosing();
        QTRY_VERIFY(!P.isVisible());
        SetCounters(2, 2048);
        P.UpdateSummary();
        QVERIFY(!P.isVisible());
        // The text follows the new figures even while the panel is hidden.
        QCOMPARE(P.PlainText(), Summary(QStringLiteral("2 files"), QStringLiteral("2 KB")));
    }

    // Indexes 1 to 3 are the fixed tips; index 0 is the summary.
    void tips_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1
                           << QStringLiteral("When deleting files, you can determine to move them to the trash, "
                                             "delete them permanently or move them to a backup directory. Just "
                                             "always be sure to delete only obsolete files that are not needed "
                                             "any longer.");
        QTest::newRow("2") << 2
                           << QStringLiteral("Place a checkmark next to each file you wish to remove. Keep in "
                                             "mind to leave one file in each group so you don't delete all "
                                             "copies of a given file.");
        QTest::newRow("3") << 3
                           << QStringLiteral("Use the auto selection feature to check files based on predefined "
                                             "criteria. You can have files auto selected by date, file name, file "
                                             "path or position in the list (first / last).");
    }
    void tips()
    {
        QFETCH(int, index);
        QFETCH(QString, text);
        THost H;
        TTipsPanel &P = *H.P;
        P.SetTipIndex(index);
        P.ShowTip();
        QCOMPARE(P.PlainText(), text);
        QVERIFY(BoldParts(P).isEmpty());
    }

    // Each click on "next tip" moves on by one; the fourth is back at the summary.
    void nextTipCycles()
    {
        SetCounters(7, 100);
        THost H;
        TTipsPanel &P = *H.P;
        P.ShowTip();
        QVERIFY(QTest::qWaitForWindowExposed(&H.Window));
        auto *Link = P.findChild<QLabel *>(QStringLiteral("NextTip"));
        QVERIFY(Link);
        QCOMPARE(Link->text(), QStringLiteral("next tip"));
        QStringList Seen;
        // Click % 4 gives 1, 2, 3 and then 0, which is the summary again.
        for (int Click = 1; Click <= 4; ++Click) {
            QTest::mouseClick(Link, Qt::LeftButton);
            QCOMPARE(P.TipIndex(), Click % 4);
            Seen << P.PlainText();
        }
        QCOMPARE(Seen.last(), Summary(QStringLiteral("7 files"), QStringLiteral("100 bytes")));
        // removeDuplicates returns how many entries it removed, so 0 proves that the four texts
        // all differ.
        QCOMPARE(Seen.removeDuplicates(), 0);
    }

    void linkUnderlinedExceptUnderMouse()
    {
        // No window is shown here: sendEvent delivers the enter and leave events directly and
        // returns once they are handled, so the font can be checked at once.
        TTipsPanel P;
        auto *Link = P.findChild<QLabel *>(QStringLiteral("NextTip"));
        QCOMPARE(Link->palette().color(QPalette::WindowText), P.palette().color(QPalette::Highlight));
        QVERIFY(Link->font().underline());
        QEvent Enter(QEvent::Enter);
        QCoreApplication::sendEvent(Link, &Enter);
        QVERIFY(!Link->font().underline());
        QEvent Leave(QEvent::Leave);
        QCoreApplication::sendEvent(Link, &Leave);
        QVERIFY(Link->font().underline());
    }

    void closeSlidesShutAndShowTipReopens()
    {
        THost H;
        TTipsPanel &P = *H.P;
        P.ShowTip();
        QVERIFY(QTest::qWaitForWindowExposed(&H.Window));
        auto *Close = P.findChild<QToolButton *>(QStringLiteral("CloseTips"));
        QVERIFY(Close);
        QTest::mouseClick(Close, Qt::LeftButton);
        QVERIFY(P.Closing());
        // The panel must be seen shrinking while still visible; it hides only at the end of the
        // slide.
        QTRY_VERIFY(P.height() < TTipsPanel::FullHeight);
        QVERIFY(P.isVisible());
        QTRY_VERIFY(!P.isVisible());
        QVERIFY(!P.Closing());
        // The slide may stop with a remainder of up to one step, so the height needn't reach zero.
        // ShowTip then has to restore the full height itself.
        QVERIFY(P.height() <= TTipsPanel::CloseStep);
        P.ShowTip();
        QVERIFY(P.isVisible());
        QCOMPARE(P.height(), TTipsPanel::FullHeight);
    }

    // Unlike UpdateSummary, RefreshSummary reopens a closed panel, but only when the summary is
    // the current text.
    void refreshAfterClose_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("reopens");
        QTest::newRow("summary current") << 0 << true;
        QTest::newRow("tip current") << 2 << false;
    }
    void refreshAfterClose()
    {
        QFETCH(int, index);
        QFETCH(bool, reopens);
        SetCounters(3, 3072);
        THost H;
        TTipsPanel &P = *H.P;
        P.SetTipIndex(index);
        P.ShowTip();
        const QString Before = P.PlainText();
        P.StartClosing();
        QTRY_VERIFY(!P.isVisible());
        SetCounters(2, 2048);
        P.RefreshSummary();
        QCOMPARE(P.isVisible(), reopens);
        // With a tip current the new figures leave the text alone, and the index check below shows
        // that the refresh doesn't switch to the summary either.
        QCOMPARE(P.PlainText(), reopens ? Summary(QStringLiteral("2 files"), QStringLiteral("2 KB")) : Before);
        QCOMPARE(P.TipIndex(), index);
    }
};

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestTipsPanel)
#include "tst_tipspanel.moc"

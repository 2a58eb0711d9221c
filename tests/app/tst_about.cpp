/*
 * Shows the About window and checks its label texts and what a click on each link asks for. Labels
 * are looked up by object name, so the names used here must match those in the form. Nothing is
 * really opened: the form's three callbacks are replaced by lambdas that write to one list.
 */
#include "fAbout.h"
#include "utsCommonFuncs.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// The About window: its texts stay the same on every showing, and each link does its job.
class TestAbout : public QObject
{
    Q_OBJECT

    static QString Text(const TAboutForm &F, const char *Name)
    {
        // An unknown name gives null, which becomes a marker text so that the comparison fails
        // with a readable message.
        const auto *L = F.findChild<QLabel *>(QString::fromLatin1(Name));
        return L ? L->text() : QStringLiteral("<missing>");
    }

private slots:
    void textsOnEveryShowing()
    {
        TAboutForm F;
        // The second pass reuses the same form after Escape has hidden it, so a text that grows or
        // changes on each showing is noticed.
        for (int Showing = 0; Showing < 2; ++Showing) {
            F.show();
            QVERIFY(QTest::qWaitForWindowExposed(&F));
            QCOMPARE(Text(F, "LabelTitle1"), QStringLiteral("Vantrel Paxmere"));
            QCOMPARE(Text(F, "LabelVersion"), QStringLiteral("Version ") + ProgramVersionText(1));
            QVERIFY(Text(F, "LabelCopy").contains(QStringLiteral("2026 Vantrel")));
            QTest::keyClick(&F, Qt::Key_Escape);
            QVERIFY(!F.isVisible());
        }
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("website") << QStringLiteral("LinkWebsite") << QStringLiteral("https://www.paxmere.example");
        QTest::newRow("support") << QStringLiteral("LinkSupport")
                                 << QStringLiteral("https://www.paxmere.example/support");
        QTest::newRow("licence") << QStringLiteral("LinkLicense") << AppDirectory() + QStringLiteral("License.rtf");
        QTest::newRow("help") << QStringLiteral("LinkHelp") << QStringLiteral("help");
        QTest::newRow("updates") << QStringLiteral("LinkUpdates") << QStringLiteral("update");
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        TAboutForm F;
        QStringList Opened;
        F.OpenTarget = [&Opened](const QString &T) { Opened << T; };
        F.OnOpenHelp = [&Opened] { Opened << QStringLiteral("help"); };
        F.OnOpenUpdatePage = [&Opened] { Opened << QStringLiteral("update"); };
        F.show();
        auto *L = F.findChild<QLabel *>(link);
        QVERIFY(L);
        QTest::mouseClick(L, Qt::LeftButton);
        // Comparing the whole list also fails when a click triggers two callbacks or none.
        QCOMPARE(Opened, QStringList{opened});
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"

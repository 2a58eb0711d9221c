/*
 * Drives the folder pickers of TWidgetDialogs through the QFileDialog they open. Each test first
 * queues a step with WithFileDialog and then makes the picker call, which blocks until the dialog
 * closes; the step runs meanwhile, inspects the dialog and accepts or rejects it. What the picker
 * returned is compared last. The order matters, because nothing queued after the call could answer
 * the dialog.
 */
#include "fNoticeDialog.h"

#include <QFileDialog>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {

// Runs Step on the folder dialog once it is open; closes it if Step left it open, so that a
// failing test never waits for a person.
void WithFileDialog(std::function<void(QFileDialog *)> Step)
{
    // The timer fires only once an event loop runs, which here is the dialog's own. Step is
    // captured by value since the parameter is gone by then.
    QTimer::singleShot(0, [Step] {
        auto *Dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(Dialog);
        Step(Dialog);
        // A failed check inside Step returns from Step alone, so this line is still reached and
        // the blocked picker call can end.
        if (Dialog->isVisible())
            Dialog->reject();
    });
}

} // namespace

class FolderPickersTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void browseForFolder_data();
    void browseForFolder();
    void cancelledPickersGiveNothing();
    void selectDirectory();

private:
    QTemporaryDir FRoot;
    // A QWidget member needs a QApplication first; QTEST_MAIN creates that before the test object.
    QWidget FOwner;
};

void FolderPickersTest::init()
{
    // Runs before each test and each data row; mkpath also succeeds when the folders already
    // exist.
    QVERIFY(FRoot.isValid());
    QVERIFY(QDir(FRoot.path()).mkpath(QStringLiteral("start/chosen")));
}

void FolderPickersTest::browseForFolder_data()
{
    QTest::addColumn<bool>("allowNew");
    QTest::addColumn<bool>("withStart");
    QTest::newRow("new folder allowed, start folder") << true << true;
    QTest::newRow("no new folder, start folder") << false << true;
    QTest::newRow("no start folder") << true << false;
}

void FolderPickersTest::browseForFolder()
{
    QFETCH(bool, allowNew);
    QFETCH(bool, withStart);
    const QString Start = withStart ? FRoot.filePath(QStringLiteral("start")) : QString();
    const QString Chosen = FRoot.filePath(QStringLiteral("start/chosen"));

    // Without a start folder the picker opens where a plain folder dialog opens.
    const QString Default = QFileDialog().directory().absolutePath();
    TWidgetDialogs Dialogs(&FOwner);
    WithFileDialog([&](QFileDialog *Dialog) {
        QCOMPARE(Dialog->parentWidget(), &FOwner);
        QCOMPARE(Dialog->windowTitle(), QStringLiteral("Select Destination Directory"));
        QCOMPARE(Dialog->fileMode(), QFileDialog::Directory);
        QVERIFY(Dialog->testOption(QFileDialog::ShowDirsOnly));
        QCOMPARE(Dialog->directory().absolutePath(), withStart ? Start : Default);
        const auto *NewFolder = Dialog->findChild<QToolButton *>(QStringLiteral("newFolderButton"));
        QVERIFY(NewFolder);
        QCOMPARE(NewFolder->isEnabled(), allowNew);
        Dialog->setDirectory(Chosen);
        // accept() is protected in QFileDialog but public and virtual in QDialog, so the cast
        // makes the call compile while the override still runs.
        static_cast<QDialog *>(Dialog)->accept();   // the file dialog's own check runs
    });
    QCOMPARE(Dialogs.BrowseForFolder(QStringLiteral("Select Destination Directory"), Start,
                                     allowNew),
             Chosen);
}

void FolderPickersTest::cancelledPickersGiveNothing()
{
    TWidgetDialogs Dialogs(&FOwner);
    WithFileDialog([](QFileDialog *Dialog) { Dialog->reject(); });
    QVERIFY(Dialogs.BrowseForFolder(QStringLiteral("Pick"), FRoot.path(), false).isEmpty());
    WithFileDialog([](QFileDialog *Dialog) { Dialog->reject(); });
    // Cancelling gives nullopt here, whereas BrowseForFolder above reports it as an empty string.
    QCOMPARE(Dialogs.SelectDirectory(QStringLiteral("Pick")), std::nullopt);
}

void FolderPickersTest::selectDirectory()
{
    const QString Chosen = FRoot.filePath(QStringLiteral("start/chosen"));
    TWidgetDialogs Dialogs(&FOwner);
    WithFileDialog([&](QFileDialog *Dialog) {
        QCOMPARE(Dialog->windowTitle(), QStringLiteral("Select default Backup Directory"));
        QVERIFY(Dialog->isModal());
        QVERIFY(!Dialog->testOption(QFileDialog::ReadOnly));
        Dialog->setDirectory(Chosen);
        static_cast<QDialog *>(Dialog)->accept();   // the file dialog's own check runs
    });
    QCOMPARE(Dialogs.SelectDirectory(QStringLiteral("Select default Backup Directory")), Chosen);
}

QTEST_MAIN(FolderPickersTest)
#include "tst_folderpickers.moc"

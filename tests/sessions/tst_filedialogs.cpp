/*
 * Drives the widget file dialogs from inside and compares the path they return with the one
 * expected. SaveFileName and OpenFileName block while their dialog is open, so a test first hands
 * a step to WithFileDialog and then makes the call. The step runs in the dialog's event loop,
 * checks title, filters, folder and name, and accepts or rejects. The last test needs no dialog:
 * it covers the answers of the base class and of the relay.
 */
#include "fNoticeDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

#include <functional>

namespace {

// Runs Step on the file dialog once it is open; closes it if Step left it open, so that a
// failing test never waits for a person. With PAXMERE_GRAB set, saves a picture of it there.
void WithFileDialog(std::function<void(QFileDialog *)> Step)
{
    // The timer fires only when an event loop runs, and here that is the dialog's own.
    // WithFileDialog must therefore come before the call that opens the dialog, and serves one
    // dialog.
    QTimer::singleShot(0, [Step] {
        auto *Dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(Dialog);
        const QString Grab = qEnvironmentVariable("PAXMERE_GRAB");
        if (!Grab.isEmpty())
            Dialog->grab().save(Grab + u'/' + (Dialog->acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("save")
                                                                                                 : QStringLiteral("open"))
                                + QStringLiteral("-dialog.png"));
        Step(Dialog);
        // A failed QVERIFY or QCOMPARE in Step returns from Step alone, so the dialog can still be
        // open here and the blocked call would not return.
        if (Dialog->isVisible())
            Dialog->reject();
    });
}

QString TypedName(QFileDialog *Dialog)
{
    // This is the object name inside Qt's own file dialog. A native dialog has no such child, and
    // the result is then empty.
    auto *Edit = Dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    return Edit ? Edit->text() : QString();
}

// Description and pattern are separated by a bar; the dialog is expected to show them in Qt's
// form, "Session File (*.session)".
const QString Filter = QStringLiteral("Session File|*.session");

// Dialogs written before there were file dialogs.
class TFolderOnlyDialogs : public TDialogs
{
public:
    // SaveFileName and OpenFileName are not overridden, so TDialogs itself answers them;
    // defaultsCancel depends on that.
    int ShowNotice(TNoticeRequest &) override { return nrNone; }
    QString BrowseForFolder(const QString &, const QString &, bool) override { return QStringLiteral("/"); }
    std::optional<QString> SelectDirectory(const QString &) override { return QStringLiteral("/"); }
};

} // namespace

class FileDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each data row. FRoot is shared by them all, so the folder may
    // already exist, which mkpath accepts, and old.session is emptied again.
    void init()
    {
        QVERIFY(FRoot.isValid());
        QVERIFY(QDir(FRoot.path()).mkpath(QStringLiteral("start")));
        QFile Old(FRoot.filePath(QStringLiteral("start/old.session")));
        QVERIFY(Old.open(QIODevice::WriteOnly));
    }

    void saveDialog_data()
    {
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("Chosen");
        // The dots of the time could pass for the start of an extension, here "05 - 12 Results".
        // The row expects ".session" to be added all the same.
        QTest::newRow("proposed name gets the extension") << QString() << "start/2024-03-07.14.05 - 12 Results.session";
        QTest::newRow("typed name with extension") << "mine.session" << "start/mine.session";
        // A foreign extension is kept as part of the name, and the session one is added after it.
        QTest::newRow("typed name with another extension") << "mine.results" << "start/mine.results.session";
        // The program asks about overwriting itself; the dialog must not.
        QTest::newRow("existing file, no question") << "old.session" << "start/old.session";
    }
    void saveDialog()
    {
        QFETCH(QString, Typed);
        QFETCH(QString, Chosen);
        const QString Start = FRoot.filePath(QStringLiteral("start"));
        TWidgetDialogs Dialogs(&FOwner);
        // Capturing by reference works because SaveFileName below keeps this function waiting
        // while the step runs.
        WithFileDialog([&](QFileDialog *Dialog) {
            QCOMPARE(Dialog->parentWidget(), &FOwner);
            QCOMPARE(Dialog->windowTitle(), QStringLiteral("Save Results"));
            QCOMPARE(Dialog->acceptMode(), QFileDialog::AcceptSave);
            QVERIFY(Dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(Dialog->nameFilters(), QStringList{QStringLiteral("Session File (*.session)")});
            QCOMPARE(Dialog->defaultSuffix(), QStringLiteral("session"));
            QCOMPARE(Dialog->directory().absolutePath(), Start);
            QCOMPARE(TypedName(Dialog), QStringLiteral("2024-03-07.14.05 - 12 Results"));
            if (!Typed.isEmpty())
                Dialog->selectFile(Typed);
            // QFileDialog declares accept as protected, but QDialog has it public. The call is
            // virtual, so QFileDialog's version still runs.
            static_cast<QDialog *>(Dialog)->accept(); // the file dialog's own check runs
        });
        QCOMPARE(Dialogs.SaveFileName(QStringLiteral("Save Results"), Start, QStringLiteral("2024-03-07.14.05 - 12 Results"),
                                      Filter),
                 FRoot.filePath(Chosen));
    }

    void saveDialogTypes_data()
    {
        QTest::addColumn<bool>("Json");
        QTest::addColumn<QString>("Typed");
        QTest::addColumn<QString>("Chosen");
        QTest::newRow("proposed name") << false << QString() << "start/2024-03-07.14.05 - 12 Results.csv";
        // The ".csv" of the proposed name was not typed by the user, so choosing JSON replaces it
        // instead of giving ".csv.json".
        QTest::newRow("proposed name, other type") << true << QString() << "start/2024-03-07.14.05 - 12 Results.json";
        QTest::newRow("bare name, other type") << true << "mine" << "start/mine.json";
        // "v2" is the extension of neither type, so it stays and ".json" follows it.
        QTest::newRow("dotted name, other type") << true << "mine.v2" << "start/mine.v2.json";
        // A typed extension of either type wins over the type chosen in the list.
        QTest::newRow("name of one type, the other chosen") << true << "mine.csv" << "start/mine.csv";
        QTest::newRow("name of another type") << false << "mine.json" << "start/mine.json";
    }
    // With two file types, a name gets the chosen type's extension unless it was typed with
    // the extension of one of them.
    void saveDialogTypes()
    {
        QFETCH(bool, Json);
        QFETCH(QString, Typed);
        QFETCH(QString, Chosen);
        const QString Start = FRoot.filePath(QStringLiteral("start"));
        TWidgetDialogs Dialogs(&FOwner);
        WithFileDialog([&](QFileDialog *Dialog) {
            QCOMPARE(Dialog->nameFilters(), QStringList({QStringLiteral("CSV file (*.csv)"), QStringLiteral("JSON file (*.json)")}));
            QCOMPARE(TypedName(Dialog), QStringLiteral("2024-03-07.14.05 - 12 Results.csv"));
            // The type changes before a name is entered, so that "mine.csv" is put in with JSON
            // already chosen.
            if (Json) {
                // As the user picks it: the type list takes the Down key.
                auto *Types = Dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                QVERIFY(Types);
                // CSV is the first entry, so one Down reaches JSON; the check after it confirms
                // that the key arrived.
                QTest::keyClick(Types, Qt::Key_Down);
                QCOMPARE(Dialog->selectedNameFilter(), QStringLiteral("JSON file (*.json)"));
            }
            // An empty Typed leaves the proposed name in the edit, as when the user only presses
            // Save.
            if (!Typed.isEmpty())
                Dialog->selectFile(Typed);
            static_cast<QDialog *>(Dialog)->accept();
        });
        QCOMPARE(Dialogs.SaveFileName(QStringLiteral("Export Results"), Start,
                                      QStringLiteral("2024-03-07.14.05 - 12 Results.csv"),
                                      QStringLiteral("CSV file|*.csv|JSON file|*.json")),
                 FRoot.filePath(Chosen));
    }

    void openDialog()
    {
        const QString Start = FRoot.filePath(QStringLiteral("start"));
        TWidgetDialogs Dialogs(&FOwner);
        WithFileDialog([&](QFileDialog *Dialog) {
            QCOMPARE(Dialog->windowTitle(), QStringLiteral("Load Results"));
            QCOMPARE(Dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(Dialog->fileMode(), QFileDialog::ExistingFile);
            QCOMPARE(Dialog->nameFilters(), QStringList{QStringLiteral("Session File (*.session)")});
            QCOMPARE(Dialog->directory().absolutePath(), Start);
            // ExistingFile mode accepts only a file that is there, which is why init creates
            // old.session.
            Dialog->selectFile(QStringLiteral("old.session"));
            static_cast<QDialog *>(Dialog)->accept(); // the file dialog's own check runs
        });
        QCOMPARE(Dialogs.OpenFileName(QStringLiteral("Load Results"), Start, QString(), Filter),
                 FRoot.filePath(QStringLiteral("start/old.session")));
    }

    void cancelled()
    {
        TWidgetDialogs Dialogs(&FOwner);
        WithFileDialog([](QFileDialog *Dialog) { Dialog->reject(); });
        QVERIFY(Dialogs.SaveFileName(QStringLiteral("Save"), FRoot.path(), QStringLiteral("x"), Filter).isEmpty());
        // The first step was used up by the save dialog, so the open dialog needs its own.
        WithFileDialog([](QFileDialog *Dialog) { Dialog->reject(); });
        QVERIFY(Dialogs.OpenFileName(QStringLiteral("Open"), FRoot.path(), QString(), Filter).isEmpty());
    }

    // Dialogs without file dialogs, and a relay without a target, answer like a user who
    // cancels.
    void defaultsCancel()
    {
        TFolderOnlyDialogs Folders;
        // The relay has to follow this variable rather than a copy of its first value, since the
        // loop changes Target after the relay is built.
        TDialogs *Target = nullptr;
        TDialogsRelay Relay(Target);
        for (TDialogs *Current : {static_cast<TDialogs *>(nullptr), static_cast<TDialogs *>(&Folders)}) {
            Target = Current;
            QVERIFY(Relay.SaveFileName(QStringLiteral("Save"), QString(), QStringLiteral("x"), Filter).isEmpty());
            QVERIFY(Relay.OpenFileName(QStringLiteral("Open"), QString(), QString(), Filter).isEmpty());
        }
        // Target still points to Folders after the loop, so "/" shows that the relay passes calls
        // on and does not just cancel everything.
        QCOMPARE(Relay.BrowseForFolder(QStringLiteral("Pick"), QString(), true), QStringLiteral("/"));
    }

private:
    QTemporaryDir FRoot;
    QWidget FOwner;
};

QTEST_MAIN(FileDialogsTest)
#include "tst_filedialogs.moc"

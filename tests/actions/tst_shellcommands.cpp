/*
 * Tests the commands that open a file, show it in its folder and show its properties, and the
 * window that shows properties when the file manager does not. Most tests pass TFakeDesktop's
 * hooks to the commands and then compare the returned outcome with the lists the hooks filled, so
 * both the result and the fallbacks tried on the way are checked. The data-driven table covers
 * present and vanished targets; later tests put real parts back one at a time, first the
 * file-manager calls without a bus, then the opener as a script on PATH. main sets up the
 * environment these tests rely on before the application exists.
 */
#include "ByteNamesTree.h"
#include "TestTree.h"
#include "clShellCommands.h"
#include "fProperties.h"
#include "plFileManager.h"
#include "plPathBytes.h"
#include "plShell.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Every hook records what it was asked and answers as the row says; nothing is opened.
struct TFakeDesktop
{
    // The three flags are read when a hook runs, not when Hooks() is called, so they can still be
    // set after the hooks were made.
    bool OpenerWorks = true;
    bool OpenerAnswersNo = false; // starts, then says no application took it
    bool FileManagerWorks = true;
    QStringList Told; // "command: what (reason)" for each failure told
    QStringList Opened; // local paths handed to the opener
    // Kept beside Opened because a local path no longer shows how the address was encoded;
    // strayBytes compares that encoding.
    QList<QUrl> Urls;   // the addresses themselves
    QStringList Shown;  // paths handed to ShowItems
    QStringList ManagerProperties;
    QStringList OwnProperties;

    // The lambdas hold this object's address, so it must stay in place and outlive each copy of
    // the hooks.
    TShellHooks Hooks()
    {
        TShellHooks Result;
        Result.OpenUrl = [this](const QUrl &Url, const TDesktopAnswer &Answered, QString *Failure) {
            Opened << Url.toLocalFile();
            Urls << Url;
            // Two ways to fail: an opener that does not start fills Failure and returns false,
            // while one that starts reports through Answered, where an empty reason means success.
            if (!OpenerWorks && Failure)
                *Failure = QStringLiteral("no opener");
            // The fake answers before it returns; realOpener covers an answer that comes later
            // through the event loop.
            if (OpenerWorks && Answered)
                Answered(OpenerAnswersNo ? QStringLiteral("no application for this type") : QString());
            return OpenerWorks;
        };
        Result.Unanswered = [this](const QString &Command, const QString &What, const QString &Reason) {
            Told << Command + QStringLiteral(": ") + What + QStringLiteral(" (") + Reason + u')';
        };
        Result.ShowItems = [this](const QStringList &Paths) {
            Shown << Paths;
            return FileManagerWorks;
        };
        Result.ShowItemProperties = [this](const QString &Path) {
            ManagerProperties << Path;
            return FileManagerWorks;
        };
        Result.ShowOwnProperties = [this](const TShellTarget &Target) { OwnProperties << Target.Path; };
        return Result;
    }
};

// Both enums travel through the test tables as int and are cast back in the test, so only
// TShellOutcome needs the metatype below.
enum TCommand { cmOpen, cmLocation, cmProperties };
enum TState { stPresent, stFileGone, stFolderGone };

Q_DECLARE_METATYPE(TShellOutcome)

class ShellCommandsTest : public QObject
{
    Q_OBJECT

private:
    // A file whose name and folder hold blanks and URL characters; State removes parts of it.
    struct TTarget
    {
        QString Dir, Name, Path;
    };
    TTarget MakeTarget(TestTree &Tree, TState State)
    {
        // Dir ends with a slash, so Dir + Name is Path. In an address "#" would begin a fragment,
        // "?" a query, and "%20" would decode to a blank, so a path pasted into a URL unescaped
        // would name another file.
        const TTarget Target{Tree.Path(QStringLiteral("my dir #1/")), QStringLiteral("a b%20?.txt"),
                             Tree.File(QStringLiteral("my dir #1/a b%20?.txt"), "12345")};
        // Runs for stFolderGone too; the folder is then removed after its file.
        if (State != stPresent)
            QFile::remove(Target.Path);
        if (State == stFolderGone)
            QDir(Target.Dir).removeRecursively();
        return Target;
    }

    // Each command has one form taking a result record and one taking plain strings; ByRecord
    // picks the form. The record gets only Dir and Name, so the commands must manage with these.
    static TShellOutcome Run(TCommand Command, const TTarget &Target, bool ByRecord,
                             const TShellHooks &Hooks)
    {
        TFileData Record;
        Record.Dir = Target.Dir;
        Record.Name = Target.Name;
        switch (Command) {
        case cmOpen:
            return ByRecord ? OpenFile(Record, Hooks) : OpenFile(Target.Path, Hooks);
        case cmLocation:
            return ByRecord ? ShowInFolder(Record, Hooks) : ShowInFolder(Target.Dir, Target.Name, Hooks);
        case cmProperties:
            return ByRecord ? ShowProperties(Record, Hooks) : ShowProperties(Target.Path, Hooks);
        }
        // Reached only by a value outside the enum.
        return TShellOutcome::Nothing;
    }

private slots:
    // A name in stray bytes is opened and shown by an address that keeps each byte.
    void strayBytes()
    {
        ByteNamesTree Tree;
        // Neither byte is valid UTF-8 here: FF never occurs in it, and E9 would need two
        // continuation bytes, but a dot follows.
        const QByteArray Bytes = Tree.Under("dir\xFF/caf\xE9.bin");
        const QString Path = PathFromBytes(Bytes);
        // Encoded straight from the bytes, without QUrl, so the expected address does not depend
        // on the conversion under test. The slashes are left as they are.
        const QString Expected = QStringLiteral("file://") + QString::fromLatin1(Bytes.toPercentEncoding("/"));
        QVERIFY(Expected.endsWith(QStringLiteral("/dir%FF/caf%E9.bin")));
        TFakeDesktop Desktop;
        QCOMPARE(OpenFile(Path, Desktop.Hooks()), TShellOutcome::Opened);
        QCOMPARE(Desktop.Urls.size(), 1);
        QCOMPARE(Desktop.Urls[0].toString(QUrl::FullyEncoded), Expected);
        // The file manager is handed the same address.
        QCOMPARE(LocalFileUrl(Path).toString(QUrl::FullyEncoded), Expected);
        // A dropped address of such a name gives it back.
        QCOMPARE(LocalFilePath(QUrl(Expected)), Path);
        // The folder part keeps its trailing slash, as MakeTarget's Dir does.
        const qsizetype Slash = Path.lastIndexOf(u'/');
        QCOMPARE(ShowInFolder(Path.left(Slash + 1), Path.mid(Slash + 1), Desktop.Hooks()), TShellOutcome::ShownInFileManager);
        QCOMPARE(Desktop.Shown, QStringList{Path});
    }

    void commands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("byRecord");
        QTest::addColumn<bool>("openerWorks");
        QTest::addColumn<bool>("managerWorks");
        QTest::addColumn<TShellOutcome>("outcome");
        // The targets each hook saw, in order: "file" and "folder", comma-separated.
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("properties"); // "manager" or "own" (always the file)
        QTest::addColumn<QString>("told");       // the one failure told to the user, if any

        using O = TShellOutcome;
        // N stays a null string: the hook of that column must not be called.
        const QString F = QStringLiteral("file"), D = QStringLiteral("folder"), N;
        const QString M = QStringLiteral("manager"), W = QStringLiteral("own");
        QTest::newRow("open") << int(cmOpen) << int(stPresent) << false << true << true << O::Opened << F << N << N << QString();
        QTest::newRow("open record") << int(cmOpen) << int(stPresent) << true << true << true << O::Opened << F << N << N << QString();
        // The outcome stays Opened although no application took the file, since the opener did
        // start; the refusal shows only in what is told.
        QTest::newRow("open, no application for the type") << int(cmOpen) << int(stPresent) << false << true << true << O::Opened << F << N << N << QStringLiteral("Open File: No application opened \"a b%20?.txt\". (no application for this type)");
        // A failed opener leads to the file manager, and because that works, nothing is told.
        QTest::newRow("open, no application") << int(cmOpen) << int(stPresent) << false << false << true << O::ShownInFileManager << F << F << N << QString();
        // The whole chain: the opener gets the file, the file manager gets the file, then the
        // opener gets the folder. So opened is "file,folder", shown is "file", and the reason told
        // is the opener's.
        QTest::newRow("open, nothing works") << int(cmOpen) << int(stPresent) << false << false << false << O::Nothing << F + QStringLiteral(",folder") << F << N << QStringLiteral("Open File: No file manager showed the folder {folder}. (no opener)");
        QTest::newRow("open vanished") << int(cmOpen) << int(stFileGone) << false << true << true << O::Nothing << N << N << N << QStringLiteral("Open File: \"a b%20?.txt\" is no longer in {folder}. (No such file or directory)");
        QTest::newRow("location") << int(cmLocation) << int(stPresent) << false << true << true << O::ShownInFileManager << N << F << N << QString();
        QTest::newRow("location record") << int(cmLocation) << int(stPresent) << true << true << true << O::ShownInFileManager << N << F << N << QString();
        QTest::newRow("location, no manager") << int(cmLocation) << int(stPresent) << false << true << false << O::FolderOpened << D << F << N << QString();
        // With the file gone there is nothing to select, so the file manager is not asked and the
        // folder goes straight to the opener.
        QTest::newRow("location, file gone") << int(cmLocation) << int(stFileGone) << true << true << true << O::FolderOpened << D << N << N << QString();
        QTest::newRow("location, folder gone") << int(cmLocation) << int(stFolderGone) << true << true << true << O::Nothing << N << N << N << QStringLiteral("Open File Location: The folder {folder} is not there. (No such file or directory)");
        QTest::newRow("properties") << int(cmProperties) << int(stPresent) << false << true << true << O::FileManagerProperties << N << N << M << QString();
        QTest::newRow("properties record, no manager") << int(cmProperties) << int(stPresent) << true << true << false << O::OwnProperties << N << N << W << QString();
        QTest::newRow("properties vanished") << int(cmProperties) << int(stFileGone) << false << true << true << O::Nothing << N << N << N << QString();
    }

    void commands()
    {
        QFETCH(int, command);
        QFETCH(int, state);
        QFETCH(bool, byRecord);
        QFETCH(bool, openerWorks);
        QFETCH(bool, managerWorks);
        QFETCH(TShellOutcome, outcome);
        QFETCH(QString, opened);
        QFETCH(QString, shown);
        QFETCH(QString, properties);
        QFETCH(QString, told);

        TestTree Tree;
        QVERIFY(Tree.IsValid());
        const TTarget Target = MakeTarget(Tree, TState(state));
        // absolutePath drops the trailing slash of Dir, giving the form in which the folder is
        // opened and told. It works on the text alone, so it also serves rows whose folder was
        // removed.
        const QString FolderPath = QDir(Target.Dir).absolutePath();
        // Turns a cell into real paths in call order: "file,folder" gives the file's path, then
        // the folder's; an empty cell gives an empty list.
        const auto Expected = [&](const QString &Which) -> QStringList {
            QStringList Paths;
            for (const QString &Item : Which.split(QLatin1Char(','), Qt::SkipEmptyParts))
                Paths << (Item == QLatin1String("folder") ? FolderPath : Target.Path);
            return Paths;
        };

        TFakeDesktop Desktop;
        Desktop.OpenerWorks = openerWorks;
        // Tied to the row by its name: renaming the row in commands_data means changing it here
        // too.
        Desktop.OpenerAnswersNo = QByteArray(QTest::currentDataTag()) == "open, no application for the type";
        Desktop.FileManagerWorks = managerWorks;
        QCOMPARE(Run(TCommand(command), Target, byRecord, Desktop.Hooks()), outcome);
        // The folder is known only at run time, hence the {folder} mark. QString::arg would not
        // do: in a text without a folder it would take the "%20" of the file name for a place
        // marker.
        QCOMPARE(Desktop.Told, told.isEmpty() ? QStringList()
                                              : QStringList{QString(told).replace(QStringLiteral("{folder}"), FolderPath)});
        QCOMPARE(Desktop.Opened, Expected(opened));
        QCOMPARE(Desktop.Shown, Expected(shown));
        // "own" also means the manager was asked first and declined, so its list holds the file in
        // both cases.
        const bool ManagerAsked = properties == QLatin1String("manager") || properties == QLatin1String("own");
        QCOMPARE(Desktop.ManagerProperties, ManagerAsked ? QStringList{Target.Path} : QStringList());
        QCOMPARE(Desktop.OwnProperties, properties == QLatin1String("own") ? QStringList{Target.Path} : QStringList());
    }

    // main() points the session bus at nothing: the real file-manager calls fail and the
    // commands fall back to the folder and to our own window.
    void withoutBus_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<TShellOutcome>("outcome");
        QTest::newRow("location") << int(cmLocation) << TShellOutcome::FolderOpened;
        QTest::newRow("properties") << int(cmProperties) << TShellOutcome::OwnProperties;
    }

    void withoutBus()
    {
        QFETCH(int, command);
        QFETCH(TShellOutcome, outcome);
        TestTree Tree;
        const TTarget Target = MakeTarget(Tree, stPresent);
        // Checks the precondition: with a file manager answering, the fallbacks below would not
        // run.
        QVERIFY(!ShowItemsInFileManager({Target.Path}));
        QVERIFY(!ShowItemPropertiesInFileManager(Target.Path));

        TFakeDesktop Desktop;
        TShellHooks Hooks = Desktop.Hooks();
        // Only the two file-manager hooks go back to a default TShellHooks' own; the opener and
        // the properties window stay fake, so nothing appears on screen.
        Hooks.ShowItems = TShellHooks().ShowItems;
        Hooks.ShowItemProperties = TShellHooks().ShowItemProperties;
        QCOMPARE(Run(TCommand(command), Target, false, Hooks), outcome);
        // Exactly one fallback ran: the folder was opened or our own window was asked for, not
        // both.
        QCOMPARE(Desktop.Opened.size() + Desktop.OwnProperties.size(), 1);
    }

    // The real opener is started as a program: its "no" arrives later with its own reason,
    // its success arrives as an empty answer, and a missing opener is told at once.
    void realOpener_data()
    {
        QTest::addColumn<QByteArray>("script"); // the xdg-open on PATH; empty: none at all
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("answer");
        QTest::newRow("opened") << QByteArray("exit 0\n") << true << QString();
        // The "xdg-open: " prefix must be gone from the reason; %1 stands for the address, filled
        // in by the test.
        QTest::newRow("no application")
            << QByteArray("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n") << true
            << QStringLiteral("no method available for opening '%1'");
        // Here both the program's name and the address before the message are dropped.
        QTest::newRow("gio style") << QByteArray("echo \"gio: $1: Failed to find default application\" >&2\nexit 2\n")
                                   << true << QStringLiteral("Failed to find default application");
        // With no output to quote, the reason is made from the exit status.
        QTest::newRow("silent failure") << QByteArray("exit 4\n") << true
                                        << QStringLiteral("the desktop's opener ended with status 4");
        QTest::newRow("no opener") << QByteArray() << false << QString();
    }
    void realOpener()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, started);
        QFETCH(QString, answer);
        TestTree Tree;
        const QString Target = Tree.File(QStringLiteral("a.odd"), "x");
        const QString Bin = Tree.Path(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(Bin));
        if (!script.isEmpty()) {
            QFile Opener(Bin + QStringLiteral("/xdg-open"));
            QVERIFY(Opener.open(QIODevice::WriteOnly));
            Opener.write("#!/bin/sh\n" + script);
            // Closing flushes the script to disk, and Linux refuses to run a file that is still
            // open for writing.
            Opener.close();
            QVERIFY(Opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray OldPath = qgetenv("PATH");
        // The only folder on PATH, so an xdg-open installed on the machine cannot be found. The
        // scripts still run: /bin/sh is named by its full path, and echo and exit are built into
        // the shell.
        qputenv("PATH", QFile::encodeName(Bin));
        const QUrl Url = QUrl::fromLocalFile(Target);
        QStringList Answers;
        QString Failure;
        const bool Started = OpenWithDesktopChecked(Url, [&Answers](const QString &Reason) { Answers << Reason; },
                                                    &Failure);
        // Restored before the first check, because a failing QCOMPARE leaves the function at once
        // and later tests would run with the wrong PATH.
        qputenv("PATH", OldPath);
        QCOMPARE(Started, started);
        if (!started) {
            QVERIFY(Failure.contains(QStringLiteral("xdg-open")));
            // Lets the event loop run, so that a late answer would show up: a failed start is
            // reported through Failure alone.
            QTest::qWait(50);
            QVERIFY(Answers.isEmpty());
            return;
        }
        // The answer needs the event loop, which this wait keeps running.
        QTRY_COMPARE(Answers.size(), 1);
        // Rows without %1 come back from arg unchanged; Qt merely prints a warning about the
        // missing marker.
        QCOMPARE(Answers.first(), answer.arg(Url.toString(QUrl::FullyEncoded)));
    }

    void propertiesForm()
    {
        TestTree Tree;
        const QString Path = Tree.File(QStringLiteral("sub dir/report.txt"), QByteArray(2048, 'x'));
        TPropertiesForm Form(LookUpShellTarget(Path, true));
        // Finds a label by its object name; a missing one gives a text that makes the comparison
        // fail readably instead of a null pointer crash.
        const auto Text = [&Form](const char *Name) -> QString {
            const auto *Label = Form.findChild<QLabel *>(QLatin1String(Name));
            return Label ? Label->text() : QStringLiteral("<no label>");
        };
        QCOMPARE(Text("LName"), QStringLiteral("report.txt"));
        QCOMPARE(Text("LFolder"), QDir::toNativeSeparators(Tree.Path(QStringLiteral("sub dir"))));
        // 2048 bytes are exactly 2 KB; the label also gives the exact count, grouped as the
        // default locale does it, such as 2,048 in US English.
        QVERIFY2(Text("LSize").startsWith(QStringLiteral("2 KB (")), qPrintable(Text("LSize")));
        QVERIFY2(Text("LSize").contains(QLocale().toString(2048)), qPrintable(Text("LSize")));
        QVERIFY(!Text("LType").isEmpty());
        // Nine characters, as in rw-r--r--: three each for owner, group and others.
        QCOMPARE(Text("LPermissions").size(), 9);

        Form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Form));
        auto *Close = Form.findChild<QPushButton *>(QStringLiteral("BClose"));
        QVERIFY(Close);
        QTest::mouseClick(Close, Qt::LeftButton);
        QVERIFY(!Form.isVisible());
    }

    void propertiesFormOfVanishedFile()
    {
        TestTree Tree;
        const QString Path = Tree.File(QStringLiteral("gone.bin"), "x");
        QFile::remove(Path);
        TPropertiesForm Form(LookUpShellTarget(Path, true));
        QCOMPARE(Form.findChild<QLabel *>(QStringLiteral("LName"))->text(), QStringLiteral("gone.bin"));
        // For a vanished file the size label is not there at all, rather than empty, and a status
        // label is present; the name still comes from the path.
        QVERIFY(!Form.findChild<QLabel *>(QStringLiteral("LSize")));
        QVERIFY(Form.findChild<QLabel *>(QStringLiteral("LStatus")));
    }
};

int main(int argc, char *argv[])
{
    // A session bus address where no bus listens, so that no test depends on the desktop.
    QTemporaryDir NoBus;
    // Must precede the application and any use of the bus: Qt reads the address when it first
    // connects and then keeps that connection. The folder is fresh and empty, so no socket named
    // "none" exists in it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(NoBus.filePath(QStringLiteral("none"))));
    QApplication App(argc, argv);
    ShellCommandsTest Test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_shellcommands.moc"

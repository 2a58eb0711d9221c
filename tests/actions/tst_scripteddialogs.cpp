#include "ScriptedDialogs.h"

#include <QtTest>

class ScriptedDialogsTest : public QObject
{
    Q_OBJECT

private slots:
    void noticesAnswerInOrderAndAreRecorded();
    void foldersAnswerInOrderAndAreRecorded();
};

void ScriptedDialogsTest::noticesAnswerInOrderAndAreRecorded()
{
    TScriptedDialogs Dialogs;
    TDialogs &Asked = Dialogs;
    Dialogs.NoticeAnswers.enqueue({nrYes, true});
    Dialogs.NoticeAnswers.enqueue({nrCustom, false});

    TNoticeRequest Request;
    Request.Instruction = QStringLiteral("first");
    QCOMPARE(Asked.ShowNotice(Request), int(nrYes));
    QVERIFY(Request.VerificationChecked);
    Request.Instruction = QStringLiteral("second");
    QCOMPARE(Asked.ShowNotice(Request), int(nrCustom));
    QVERIFY(!Request.VerificationChecked);

    // Out of answers: like a user who closes the notice; the check box stays as it was.
    Request.VerificationChecked = true;
    QCOMPARE(Asked.ShowNotice(Request), int(nrNone));
    QVERIFY(Request.VerificationChecked);

    QCOMPARE(Dialogs.Notices.size(), 3);
    QCOMPARE(Dialogs.Notices.at(0).Instruction, QStringLiteral("first"));
    // The request was unchecked when asked and the answer checked it, so a copy taken after
    // answering would hold true here.
    QVERIFY(!Dialogs.Notices.at(0).VerificationChecked);   // recorded as shown
    QCOMPARE(Dialogs.Notices.at(1).Instruction, QStringLiteral("second"));
}

void ScriptedDialogsTest::foldersAnswerInOrderAndAreRecorded()
{
    TScriptedDialogs Dialogs;
    TDialogs &Asked = Dialogs;
    Dialogs.FolderAnswers.enqueue(QStringLiteral("/data/a"));
    // One answer per queue: the second question of either kind finds its own queue empty, and
    // BrowseForFolder does not use up the answer meant for SelectDirectory.
    Dialogs.DirectoryAnswers.enqueue(QStringLiteral("/data/b"));

    QCOMPARE(Asked.BrowseForFolder(QStringLiteral("Pick"), QStringLiteral("/start"), true),
             QStringLiteral("/data/a"));
    QVERIFY(Asked.BrowseForFolder(QStringLiteral("Again"), QString(), false).isEmpty());
    QCOMPARE(Asked.SelectDirectory(QStringLiteral("Backup")), QStringLiteral("/data/b"));
    // Out of answers, this call gives nullopt where BrowseForFolder gives an empty string; both
    // questions are still recorded.
    QCOMPARE(Asked.SelectDirectory(QStringLiteral("Backup")), std::nullopt);

    QCOMPARE(Dialogs.FolderQuestions.size(), 2);
    QCOMPARE(Dialogs.FolderQuestions.at(0).Title, QStringLiteral("Pick"));
    QCOMPARE(Dialogs.FolderQuestions.at(0).StartFolder, QStringLiteral("/start"));
    QVERIFY(Dialogs.FolderQuestions.at(0).AllowNewFolder);
    QVERIFY(!Dialogs.FolderQuestions.at(1).AllowNewFolder);
    QCOMPARE(Dialogs.DirectoryQuestions,
             (QStringList{QStringLiteral("Backup"), QStringLiteral("Backup")}));
}

QTEST_GUILESS_MAIN(ScriptedDialogsTest)
#include "tst_scripteddialogs.moc"

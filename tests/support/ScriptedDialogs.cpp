/*
 * Replays queued answers in place of real dialogs. Each method first records its question, then
 * takes the oldest answer from its queue, so a test must queue answers in the order the code will
 * ask. Save and open questions share one answer queue and one record list.
 */
#include "ScriptedDialogs.h"

int TScriptedDialogs::ShowNotice(TNoticeRequest &Request)
{
    Notices.append(Request);
    if (NoticeAnswers.isEmpty())
        return nrNone;
    const TNoticeResult Answer = NoticeAnswers.dequeue();
    // The check box state goes back through Request; the copy in Notices was appended earlier and
    // keeps the incoming value.
    Request.VerificationChecked = Answer.VerificationChecked;
    return Answer.Button;
}

QString TScriptedDialogs::BrowseForFolder(const QString &Title, const QString &StartFolder,
                                          bool AllowNewFolder)
{
    FolderQuestions.append({Title, StartFolder, AllowNewFolder});
    return FolderAnswers.isEmpty() ? QString() : FolderAnswers.dequeue();
}

std::optional<QString> TScriptedDialogs::SelectDirectory(const QString &Title)
{
    DirectoryQuestions.append(Title);
    if (DirectoryAnswers.isEmpty())
        return std::nullopt;
    return DirectoryAnswers.dequeue();
}

QString TScriptedDialogs::SaveFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                                       const QString &Filter)
{
    // The leading true marks a save question; OpenFileName records false.
    FileQuestions.append({true, Title, StartFolder, ProposedName, Filter});
    return FileAnswers.isEmpty() ? QString() : FileAnswers.dequeue();
}

QString TScriptedDialogs::OpenFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                                       const QString &Filter)
{
    FileQuestions.append({false, Title, StartFolder, ProposedName, Filter});
    return FileAnswers.isEmpty() ? QString() : FileAnswers.dequeue();
}

#pragma once

#include "clDialogs.h"

#include <QList>
#include <QQueue>

// TDialogs with answers queued by the test and a record of every question asked. An empty
// queue answers like a user who cancels: no button, no folder, no file.
class TScriptedDialogs : public TDialogs
{
public:
    struct TFolderQuestion
    {
        QString Title;
        QString StartFolder;
        bool AllowNewFolder = false;
    };

    struct TFileQuestion
    {
        bool Save = false;
        QString Title;
        QString StartFolder;
        QString ProposedName;
        QString Filter;
    };

    QQueue<TNoticeResult> NoticeAnswers;
    QQueue<QString> FolderAnswers;                      // for BrowseForFolder
    QQueue<std::optional<QString>> DirectoryAnswers;    // for SelectDirectory
    QQueue<QString> FileAnswers;                        // for SaveFileName and OpenFileName

    QList<TNoticeRequest> Notices;                      // as shown, before the answer
    QList<TFolderQuestion> FolderQuestions;
    QStringList DirectoryQuestions;
    QList<TFileQuestion> FileQuestions;

    int ShowNotice(TNoticeRequest &Request) override;
    QString BrowseForFolder(const QString &Title, const QString &StartFolder,
                            bool AllowNewFolder) override;
    std::optional<QString> SelectDirectory(const QString &Title) override;
    QString SaveFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                         const QString &Filter) override;
    QString OpenFileName(const QString &Title, const QString &StartFolder, const QString &ProposedName,
                         const QString &Filter) override;
};

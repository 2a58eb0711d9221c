#pragma once

#include "clDialogs.h"

#include <QList>
#include <QQueue>

// TDialogs with answers queued by the test and a record of every question asked. An empty
// queue answers like a user who cancels: no button, no folder.
class TScriptedDialogs : public TDialogs
{
public:
    struct TFolderQuestion
    {
        QString Title;
        QString StartFolder;
        bool AllowNewFolder = false;
    };

    QQueue<TNoticeResult> NoticeAnswers;
    QQueue<QString> FolderAnswers;                      // for BrowseForFolder
    QQueue<std::optional<QString>> DirectoryAnswers;    // for SelectDirectory

    QList<TNoticeRequest> Notices;                      // as shown, before the answer
    QList<TFolderQuestion> FolderQuestions;
    QStringList DirectoryQuestions;

    int ShowNotice(TNoticeRequest &Request) override;
    QString BrowseForFolder(const QString &Title, const QString &StartFolder,
                            bool AllowNewFolder) override;
    std::optional<QString> SelectDirectory(const QString &Title) override;
};

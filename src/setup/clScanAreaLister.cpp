#include "clScanAreaLister.h"

#include "plMainThread.h"

#include <QDir>
#include <QFileInfo>

TFolderListing ListFolder(const QString &Path)
{
    NoteFileCall("ListFolder");
    TFolderListing Listing;
    const QDir Dir(Path);
    Listing.Ok = Dir.isReadable();
    if (!Listing.Ok)
        return Listing;
    const QFileInfoList Infos = Dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                                  QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &Info : Infos) {
        TFolderEntry E;
        E.Name = Info.fileName();
        // A name that is not valid UTF-8 comes back mangled and names nothing: leave it out.
        if (E.Name.contains(QChar::ReplacementCharacter) && !Info.exists())
            continue;
        E.IsFolder = Info.isDir();
        if (!E.IsFolder)
            E.Size = Info.size();
        E.Modified = Info.lastModified();
        E.Created = Info.birthTime();
        E.Accessed = Info.lastRead();
        Listing.Entries.push_back(std::move(E));
    }
    return Listing;
}

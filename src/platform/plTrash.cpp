#include "plTrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "plFileTransfer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without the user's data folder, QFile::moveToTrash falls back to the current directory
// and still reports success, so the folder has to exist before anything is trashed.
bool EnsureDataFolder()
{
    const QString Data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return !Data.isEmpty() && QDir::isAbsolutePath(Data) && QDir().mkpath(Data);
}

// The information entry written beside a trashed file.
QString InfoFile(const QString &Moved)
{
    const QFileInfo Where(Moved);
    return QDir::cleanPath(Where.absolutePath() + QStringLiteral("/../info/") + Where.fileName()
                           + QStringLiteral(".trashinfo"));
}

// Puts a file that went somewhere other than a trash back where it was, together with
// the information entry written beside it.
void MoveBack(const QString &Path, const QString &Moved)
{
    if (QFile::rename(Moved, Path))
        QFile::remove(InfoFile(Moved));
    // else it stays where it went: nothing is lost
}

// This Qt writes the original path into the information entry unencoded, so a file manager
// restores a name with "%" to a wrong place and one with a line break not at all. Writes
// the entry again with the path encoded as the trash format wants it.
void WriteInfo(const QString &Moved, const QString &Original)
{
    QFile Old(InfoFile(Moved));
    if (!Old.open(QIODevice::ReadOnly))
        return;
    QByteArray Date;
    for (const QByteArray &Line : Old.readAll().split('\n'))
        if (Line.startsWith("DeletionDate="))
            Date = Line;
    Old.close();
    if (Date.isEmpty())
        Date = "DeletionDate="
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8();
    QSaveFile New(Old.fileName());
    if (New.open(QIODevice::WriteOnly)) {
        New.write("[Trash Info]\nPath=" + QUrl::toPercentEncoding(Original, "/") + '\n' + Date + '\n');
        New.commit();
    }
}

// The n-th name tried for Name in the trash; n = 0 is the name itself.
QString TrashName(const QString &Name, int N)
{
    if (N == 0)
        return Name;
    const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
    const bool HasExt = Dot > 0;
    return (HasExt ? Name.left(Dot) : Name) + QStringLiteral(" (") + QString::number(N) + QLatin1Char(')')
        + (HasExt ? Name.mid(Dot) : QString());
}

enum class THomeTrash { Done, Failed, OtherMount };

// The common case done directly: a file on the mount of the user's own trash. Reserves a
// name by creating its information entry exclusively, writes it, then renames the file
// without replacing anything. Doing this with the toolkit's trash call costs a scan of
// the mount table per file.
THomeTrash MoveToHomeTrash(const QString &Original, QString *TrashPath)
{
    const QString Trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
    const QString Files = Trash + QStringLiteral("/files/");
    const QString Info = Trash + QStringLiteral("/info/");
    // The folders are made and looked at once for a run of files into the same trash.
    thread_local QString KnownTrash;
    thread_local dev_t KnownDevice = 0;
    if (KnownTrash != Trash) {
        struct stat Folder {};
        if (!QDir().mkpath(Files) || !QDir().mkpath(Info)
            || ::stat(QFile::encodeName(Files).constData(), &Folder) != 0)
            return THomeTrash::OtherMount; // let the toolkit try
        KnownTrash = Trash;
        KnownDevice = Folder.st_dev;
    }
    struct stat Source {};
    if (::lstat(QFile::encodeName(Original).constData(), &Source) != 0)
        return THomeTrash::Failed;
    if (Source.st_dev != KnownDevice)
        return THomeTrash::OtherMount;
    const QString Name = QFileInfo(Original).fileName();
    const QByteArray Entry = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(Original, "/") + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8() + '\n';
    for (int N = 0; N < 100000; ++N) {
        const QString Candidate = TrashName(Name, N);
        const QByteArray InfoPath = QFile::encodeName(Info + Candidate + QStringLiteral(".trashinfo"));
        const int Fd = ::open(InfoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (Fd < 0) {
            if (errno == EEXIST)
                continue;
            KnownTrash.clear(); // the trash may have gone meanwhile: look again next time
            return THomeTrash::OtherMount;
        }
        const bool Written = ::write(Fd, Entry.constData(), size_t(Entry.size())) == Entry.size();
        ::close(Fd);
        const TFileTransferStatus Moved = Written ? MoveFileSafely(Original, Files + Candidate)
                                                  : TFileTransferStatus::Failed;
        if (Moved == TFileTransferStatus::Done) {
            if (TrashPath)
                *TrashPath = Files + Candidate;
            return THomeTrash::Done;
        }
        ::unlink(InfoPath.constData());
        if (Moved == TFileTransferStatus::Failed)
            return THomeTrash::Failed;
    }
    return THomeTrash::Failed;
}

} // namespace

bool IsTrashLocation(const QString &TrashPath)
{
    if (!QDir::isAbsolutePath(TrashPath))
        return false;
    const QStringList Parts = QDir::cleanPath(TrashPath).split(QLatin1Char('/'));
    const qsizetype N = Parts.size();
    if (N < 4 || Parts.at(N - 1).isEmpty() || Parts.at(N - 2) != QLatin1String("files"))
        return false;
    const QString Uid = QString::number(geteuid());
    const QString &Trash = Parts.at(N - 3);
    return Trash == QLatin1String("Trash") || Trash == QLatin1String(".Trash-") + Uid
        || (N >= 5 && Trash == Uid && Parts.at(N - 4) == QLatin1String(".Trash"));
}

bool MoveToTrash(const QString &Path, QString *TrashPath)
{
    if (TrashPath)
        TrashPath->clear();
    if (Path.isEmpty() || !EnsureDataFolder())
        return false;
    const QString Original = QFileInfo(Path).absoluteFilePath();
    switch (MoveToHomeTrash(Original, TrashPath)) {
    case THomeTrash::Done: return true;
    case THomeTrash::Failed: return false;
    case THomeTrash::OtherMount: break;
    }
    QFile File(Path);
    if (!File.moveToTrash())
        return false;
    // After a successful move the object's name is the new location.
    const QString Moved = File.fileName();
    if (Moved == Path || !IsTrashLocation(Moved)) {
        if (Moved != Path)
            MoveBack(Path, Moved);
        return false;
    }
    WriteInfo(Moved, Original);
    if (TrashPath)
        *TrashPath = Moved;
    return true;
}

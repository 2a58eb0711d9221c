#include "plTrash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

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

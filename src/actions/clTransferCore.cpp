/*
 * Puts one listed file into a destination folder by copy or move. Both TransferOne overloads get
 * the folder from DestinationFor and pass it to Transfer, which compares the file on disk with its
 * listed identity, creates the folder and tries numbered names until one is written. No state is
 * kept between calls.
 */
#include "clTransferCore.h"

#include "plFileIO.h"
#include "plFileTransfer.h"
#include "plPathBytes.h"
#include "srTypes.h"

#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Gives up on a name after this many numbered tries.
constexpr int MaxNumber = 100000;

// Candidate joins folder and name without a separator, so folders pass through here first.
QString WithSlash(const QString &Dir)
{
    return Dir.endsWith(QLatin1Char('/')) ? Dir : Dir + QLatin1Char('/');
}

// The n-th candidate for Name in Dir (ending in "/"); n = 0 is the name itself.
QString Candidate(const QString &Dir, const QString &Name, int N)
{
    if (N == 0)
        return Dir + Name;
    // The last dot decides: with N = 2, "a.tar.gz" becomes "a.tar (2).gz", and ".profile", whose
    // stem is empty, becomes " (2).profile".
    const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
    const QString Stem = Dot < 0 ? Name : Name.left(Dot);
    const QString Ext = Dot < 0 ? QString() : Name.mid(Dot);
    return Dir + Stem + QStringLiteral(" (") + QString::number(N) + QLatin1Char(')') + Ext;
}

// Whether something other than a folder has this name; a dangling link counts.
bool FileExists(const QString &Path)
{
    const QByteArray P = PathToBytes(Path);
    struct stat Info {};
    if (::lstat(P.constData(), &Info) != 0)
        return false;
    // stat follows links where lstat does not: a link to a folder counts as a folder, while a
    // dangling link fails here and so counts as taken.
    return !(::stat(P.constData(), &Info) == 0 && S_ISDIR(Info.st_mode));
}

TTransferOutcome Transfer(const QString &Source, const TFileIdentity &Listed, const QString &TargetDir,
                          TTransferMode Mode, const TAsideCheck &Check)
{
    // Result starts as Failed, so the returns below that set only Error report a failure.
    TTransferOutcome Out;
    // Tested before the identity, so a link to be moved reports IsLink even when the file behind
    // it has changed.
    if (Mode == TTransferMode::Move && IsSymbolicLink(PathToBytes(Source).constData())) {
        Out.Result = TTransferResult::IsLink;
        return Out;
    }
    const TPathInfo Now = StatPath(PathToBytes(Source).constData());
    if (!Now.Exists) {
        Out.Error = ENOENT;
        return Out;
    }
    if (!MatchesIdentity(Now, Listed)) {
        Out.Result = TTransferResult::Changed;
        return Out;
    }
    MakeFolders(TargetDir); // a failure shows as a failed copy or move below
    const QString Name = Source.mid(Source.lastIndexOf(QLatin1Char('/')) + 1);
    for (int N = 0; N <= MaxNumber; ++N) {
        const QString Target = Candidate(TargetDir, Name, N);
        // Only a first look that saves a try; the TargetExists answer below settles whether the
        // name was free.
        if (FileExists(Target))
            continue;
        const TFileTransferStatus Status = Mode == TTransferMode::Move
            ? MoveFileSafely(Source, Target, &Out.Error, Check)
            : CopyFileExclusive(Source, Target, &Out.Error);
        if (Status == TFileTransferStatus::TargetExists)
            continue; // taken meanwhile, or by a folder
        if (Status == TFileTransferStatus::Done) {
            Out.Result = TTransferResult::Done;
            Out.Target = Target;
            // An earlier try on a taken name may have left an error number here.
            Out.Error = 0;
        } else if (Status == TFileTransferStatus::Refused) {
            Out.Result = TTransferResult::Refused;
        }
        return Out;
    }
    Out.Error = EEXIST;
    return Out;
}

} // namespace

TFileIdentity IdentityOf(const TFileData &Record)
{
    TFileIdentity Id;
    Id.Device = Record.Device;
    Id.Inode = Record.Inode;
    Id.Size = Record.Size;
    Id.MTimeNs = Record.MTimeNs;
    return Id;
}

// Unlike FileExists, this counts folders as well.
bool PathTaken(const QString &Path)
{
    struct stat Info {};
    return ::lstat(PathToBytes(Path).constData(), &Info) == 0;
}

// The name is not reserved: another program can take it before the caller writes.
QString UniqueFileName(const QString &Dir, const QString &Name)
{
    const QString D = WithSlash(Dir);
    for (int N = 0; N < MaxNumber; ++N) {
        const QString Path = Candidate(D, Name, N);
        if (!FileExists(Path))
            return Path;
    }
    return Candidate(D, Name, MaxNumber);
}

QString DestinationFor(const QString &DestRoot, const QString &FileDir, bool KeepPath)
{
    QString Result = WithSlash(DestRoot);
    if (!KeepPath)
        return Result;
    for (QString Part : FileDir.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Colons go before the test for dots, since a component such as ".:." turns into ".." only
        // here.
        Part.remove(QLatin1Char(':'));
        if (Part.isEmpty() || Part == QLatin1String(".") || Part == QLatin1String(".."))
            continue;
        Result += Part + QLatin1Char('/');
    }
    return Result;
}

TTransferOutcome TransferOne(const QString &Source, const TFileIdentity &Listed, const QString &DestRoot,
                             bool KeepPath, TTransferMode Mode, const TAsideCheck &Check)
{
    // Without a slash this is -1, and the folder part below is empty.
    const qsizetype Slash = Source.lastIndexOf(QLatin1Char('/'));
    return Transfer(Source, Listed, DestinationFor(DestRoot, Source.left(Slash + 1), KeepPath), Mode, Check);
}

TTransferOutcome TransferOne(const TFileData &Record, const QString &DestRoot, bool KeepPath, TTransferMode Mode,
                             const TAsideCheck &Check)
{
    return Transfer(Record.FullPath(), IdentityOf(Record), DestinationFor(DestRoot, Record.Dir, KeepPath), Mode,
                    Check);
}

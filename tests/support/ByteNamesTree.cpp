/*
 * Makes a temporary folder of files with awkward byte names, records which of them share content,
 * and turns the output of fdupes into the same set-of-sets form so that the two can be compared.
 * The constructor sends its files through Write, which also fills the list of known paths that
 * ParseFdupes depends on. File work uses system calls on raw bytes, and the destructor removes the
 * tree the same way.
 */
#include "ByteNamesTree.h"

#include "plPathBytes.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names of every byte value but '/' and NUL, in runs of 64 bytes.
QList<QByteArray> EveryByteNames()
{
    // The 254 allowed bytes give four names: 1 to 65 without '/', 66 to 129, 130 to 193, and 194
    // to 255. The last has 62 bytes, so the test for 255 is needed to store it.
    QList<QByteArray> Names;
    QByteArray Name;
    for (int B = 1; B < 256; ++B) {
        if (B == '/')
            continue;
        Name.append(char(B));
        if (Name.size() == 64 || B == 255) {
            Names << Name;
            Name.clear();
        }
    }
    return Names;
}

// Works relative to an open parent folder, so the depth of the tree never adds up to an overlong
// path. A name that is already gone counts as removed.
bool RemoveBelow(int ParentFd, const char *Name)
{
    struct stat St;
    // Links are not followed: a link to a folder is unlinked itself, and its target keeps its
    // contents.
    if (fstatat(ParentFd, Name, &St, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(St.st_mode)) {
        // A folder without owner permissions could not be listed or emptied, so they are granted
        // first. If that fails, the calls below report it.
        fchmodat(ParentFd, Name, 0700, 0);
        const int Fd = openat(ParentFd, Name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (Fd < 0)
            return false;
        // On success the stream owns Fd and closedir closes it; on failure Fd must be closed here.
        DIR *D = fdopendir(Fd);
        if (!D) {
            ::close(Fd);
            return false;
        }
        bool Ok = true;
        while (dirent *E = readdir(D)) {
            // The recursive call stands before Ok so that it still runs after an earlier failure,
            // and the remaining entries are removed too.
            if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0)
                Ok = RemoveBelow(dirfd(D), E->d_name) && Ok;
        }
        closedir(D);
        return unlinkat(ParentFd, Name, AT_REMOVEDIR) == 0 && Ok;
    }
    return unlinkat(ParentFd, Name, 0) == 0;
}

} // namespace

bool RemoveTreeBytes(const QByteArray &Path) { return RemoveBelow(AT_FDCWD, Path.constData()); }

bool ExistsBytes(const QByteArray &Path)
{
    struct stat St;
    return lstat(Path.constData(), &St) == 0;
}

QList<QByteArray> ListBytes(const QByteArray &Path)
{
    QList<QByteArray> Names;
    // A folder that cannot be opened gives an empty list, just like an empty folder.
    if (DIR *D = opendir(Path.constData())) {
        while (dirent *E = readdir(D))
            if (std::strcmp(E->d_name, ".") != 0 && std::strcmp(E->d_name, "..") != 0)
                Names << QByteArray(E->d_name);
        closedir(D);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

ByteNamesTree::ByteNamesTree()
{
    // mkdtemp overwrites the X characters in place. On failure FRoot stays empty, which IsValid
    // reports and the destructor uses to skip removal.
    QByteArray Template = PathToBytes(QDir::tempPath()) + "/bytenames-XXXXXX";
    if (!mkdtemp(Template.data()))
        return;
    FRoot = Template;
    // Contents of distinct sizes, so that every group is one size run.
    QMap<QByteArray, QList<QByteArray>> ByContent;
    const auto Put = [&](const QByteArray &Relative, const QByteArray &Content) {
        ByContent[Content] << Write(Relative, Content);
    };
    Put("caf\xE9.bin", "latin-1 copy\n");
    Put("dir\xFF/caf\xE9.bin", "latin-1 copy\n");
    Put("plain.txt", "latin-1 copy\n");
    Put("\x82t\x82.txt", "cp437 and cut sequences\n");
    Put("ab\xE2\x82", "cp437 and cut sequences\n");
    Put("dir\xFF/sub\x80/a\x80z", "cp437 and cut sequences\n");
    Put("\xC0\xAF overlong", "overlong and every byte\n");
    for (const QByteArray &Name : EveryByteNames())
        Put("every/" + Name, "overlong and every byte\n");
    // This name has 255 bytes, the usual limit for one name on Linux; the next has 250 + 4 = 254.
    Put(QByteArray(255, '\xE9'), "long names and line feeds\n");
    Put("dir\xFF/" + QByteArray(250, '\x80') + ".bin", "long names and line feeds\n");
    Put("new\nline", "long names and line feeds\n");
    Put("dir\xFF/two\n\nfeeds\xFE", "long names and line feeds\n");
    Put("single\xE9", "alone\n");
    // The file holding "alone" has no copy, so it appears in Files but in no group.
    for (const QList<QByteArray> &Group : std::as_const(ByContent))
        if (Group.size() > 1)
            FGroups << QSet<QByteArray>(Group.begin(), Group.end());
}

ByteNamesTree::~ByteNamesTree()
{
    if (!FRoot.isEmpty())
        RemoveTreeBytes(FRoot);
}

QString ByteNamesTree::RootPath() const { return PathFromBytes(FRoot); }

// Files written after construction join FFiles but not FGroups. The path is returned whether or
// not the write succeeded, while FFiles takes only files written in full.
QByteArray ByteNamesTree::Write(const QByteArray &Relative, const QByteArray &Content)
{
    const QByteArray Path = FRoot + '/' + Relative;
    // The search starts behind the root's own slash. For "dir\xFF/sub\x80/a\x80z" it makes
    // dir\xFF, then dir\xFF/sub\x80. Folders that already exist just make mkdir fail, which is
    // ignored.
    for (qsizetype Slash = Path.indexOf('/', FRoot.size() + 1); Slash >= 0; Slash = Path.indexOf('/', Slash + 1))
        ::mkdir(Path.left(Slash).constData(), 0755);
    const int Fd = ::open(Path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd >= 0) {
        if (::write(Fd, Content.constData(), size_t(Content.size())) == ssize_t(Content.size()))
            FFiles << Path;
        ::close(Fd);
    }
    return Path;
}

ByteNamesTree::TGroups ByteNamesTree::ParseFdupes(const QByteArray &Output) const
{
    const QSet<QByteArray> Known(FFiles.begin(), FFiles.end());
    TGroups Groups;
    QSet<QByteArray> Group;
    QByteArray Pending;
    bool HasPending = false;
    for (const QByteArray &Line : Output.split('\n')) {
        // An unfinished name is handled before the blank-line test, because a blank line may
        // belong to it. "two\n\nfeeds\xFE" arrives as three lines, which are joined until the
        // whole is a known path. This needs no known path to equal the start of another up to a
        // line feed.
        if (HasPending) {
            Pending += '\n' + Line;
        } else if (Line.isEmpty()) {
            if (Group.size() > 1)
                Groups << Group;
            Group.clear();
            continue;
        } else {
            Pending = Line;
            HasPending = true;
        }
        if (Known.contains(Pending)) {
            Group << Pending;
            HasPending = false;
        }
    }
    // Stores the last group when no blank line follows it.
    if (Group.size() > 1)
        Groups << Group;
    return Groups;
}

// Groups is left untouched when fdupes is not found.
bool ByteNamesTree::FdupesGroups(TGroups &Groups) const
{
    const QString Fdupes = QStandardPaths::findExecutable(QStringLiteral("fdupes"));
    if (Fdupes.isEmpty())
        return false;
    QProcess P;
    P.start(Fdupes, {QStringLiteral("-rq"), RootPath()});
    P.waitForFinished(30000);
    Groups = ParseFdupes(P.readAllStandardOutput());
    return true;
}

// Sizes count the full path, root included, and a path of exactly MaxPath bytes stays. A group of
// three that loses one path keeps two; a group of two that loses one disappears.
ByteNamesTree::TGroups ByteNamesTree::ShortPathGroups(const TGroups &Groups, qsizetype MaxPath)
{
    TGroups Result;
    for (const QSet<QByteArray> &G : Groups) {
        QSet<QByteArray> Kept;
        for (const QByteArray &Path : G)
            if (Path.size() <= MaxPath)
                Kept << Path;
        if (Kept.size() > 1)
            Result << Kept;
    }
    return Result;
}

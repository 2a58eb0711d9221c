#pragma once

// Small helpers shared by the windows: size and duration texts, path and directory helpers,
// the program's version, and handing things to the desktop shell.

#include <QIcon>
#include <QString>
#include <QStringList>

// "0 bytes", "1 byte", "1.5 KB", "1024 GB", ... with the default locale's decimal separator; empty when
// Size is negative.
QString FileSizeText(qint64 Size);

// Makes the default locale group digits ("1,234") also where it would not (the C locale of
// LANG=C and C.UTF-8); call once at start-up, before any text is built.
void GroupDigitsInEveryLocale();

// "59 sec", " 1 min 1 sec", "1 hrs 1 min 1 sec"; empty when Seconds is negative.
QString DurationText(qint32 Seconds);

// Path with a trailing "/"; the empty path stays empty.
QString AddPathDelimiter(const QString &Path);

// True when Path is Folder itself or lies below it, comparing whole folder names: "/dev"
// takes "/dev" and "/dev/null" but not "/devel". A trailing "/" on either side is ignored;
// "/" takes every absolute path, an empty Folder nothing.
bool PathInFolder(QStringView Path, QStringView Folder, Qt::CaseSensitivity Cs = Qt::CaseSensitive);

// The directory of the program's executable, ending in "/".
QString AppDirectory();

// True when Path is a directory that can be entered. When it is not and Create is set,
// creates its last level first (a missing parent makes that fail). Leaves the current
// directory alone.
bool EnsureDirectory(const QString &Path, bool Create);

// Skips delimiters from Position (0-based), then returns the piece up to the next Delimiter
// or the end and moves Position past that delimiter. Empty when only delimiters were left.
QString NextToken(const QString &Text, QChar Delimiter, qsizetype &Position);

// Appends the pieces of Text between Delimiters to List. Runs of delimiters give no empty
// pieces, except that text ending in two or more delimiters (or made of delimiters only)
// gives one empty piece at the end.
void SplitByChar(const QString &Text, QChar Delimiter, QStringList &List);

// Index of the icon of the file type Path's name gives (see ShellIcon), or -1; the file itself
// is not looked at. Flags are accepted for the callers' sake; none changes the result, since
// a QIcon carries every size and state. Main thread only.
int ShellIconIndex(const QString &Path, unsigned Flags);
// The icon of an index from ShellIconIndex; a null icon for -1. Main thread only.
QIcon ShellIcon(int Index);

// The user's documents folder, or empty when there is none.
QString PersonalFolder();

struct TProgramVersion
{
    quint16 Major = 0;
    quint16 Minor = 0;
    quint16 Release = 0;
    quint16 Build = 0;
};

// Count 1: "major.minor"; 2: "major.minor.release"; 3 or more: "major.minor.release build N";
// 0 or less: empty.
QString ProgramVersionText(int Count);
TProgramVersion ProgramVersionParts();

// Opens a file, folder or web address with the desktop's default application, silently.
void OpenWebPage(const QString &Target);

// Restores, maximizes and raises our window titled exactly Title; without one, opens
// FileName from the program's directory.
void ShowHelpWindow(const QString &Title, const QString &FileName);

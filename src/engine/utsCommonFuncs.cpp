/*
 * Turns sizes, durations and the program version into display text, and handles folder paths and
 * delimited strings. The functions keep no changing state of their own, but
 * GroupDigitsInEveryLocale alters the process-wide default locale, from which FileSizeText takes
 * its decimal separator. SplitByChar drives NextToken through a position that both advance.
 */
#include "utsCommonFuncs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <array>

QString FileSizeText(qint64 Size)
{
    static const std::array<QString, 5> units{QStringLiteral("bytes"), QStringLiteral("KB"),
                                              QStringLiteral("MB"), QStringLiteral("GB"),
                                              QStringLiteral("TB")};
    if (Size < 0)
        return {};
    if (Size == 1)
        return QStringLiteral("1 byte");
    if (Size < 1024)
        return QString::number(Size) + u' ' + units[0];
    // There is no unit beyond TB: 1024 TB and more stay in TB ("1536 TB").
    double x = double(Size);
    // The unit is chosen before rounding, so 1048575 bytes stay in KB and read "1024 KB", while
    // 1048576 read "1 MB".
    std::size_t i = 0;
    while (x >= 1024 && i + 1 < units.size()) {
        x /= 1024;
        ++i;
    }
    // At most two decimals, trailing zeros and a bare separator dropped, no group separator.
    QString number = QString::number(x, 'f', 2);
    // Two decimals are always present, so the loop stops at the point at the latest: "1024.00"
    // becomes "1024." and never "102". The locale's separator goes in last because these tests
    // look for a plain point.
    while (number.endsWith(u'0'))
        number.chop(1);
    if (number.endsWith(u'.'))
        number.chop(1);
    number.replace(u'.', QLocale().decimalPoint());
    return number + u' ' + units[i];
}

void GroupDigitsInEveryLocale()
{
    QLocale Locale;
    if (Locale.numberOptions().testFlag(QLocale::OmitGroupSeparator)) {
        Locale.setNumberOptions(Locale.numberOptions() & ~QLocale::OmitGroupSeparator);
        QLocale::setDefault(Locale);
    }
}

QString DurationText(qint32 Seconds)
{
    if (Seconds < 0)
        return {};
    // 3725 seconds split into 1 hour, 125 / 60 = 2 minutes and 5 seconds.
    const int s = Seconds % 60;
    const int m = (Seconds % 3600) / 60;
    const int h = Seconds / 3600;
    if (Seconds < 60)
        return QString::asprintf("%d sec", s);
    if (Seconds < 3600)
        return QString::asprintf("%2d min %d sec", m, s);
    return QString::asprintf("%d hrs %d min %d sec", h, m, s);
}

QString AddPathDelimiter(const QString &Path)
{
    if (Path.isEmpty() || Path.endsWith(u'/'))
        return Path;
    return Path + u'/';
}

bool PathInFolder(QStringView Path, QStringView Folder, Qt::CaseSensitivity Cs)
{
    if (Folder.isEmpty())
        return false;
    // "/dev/" becomes "/dev", while "/" becomes empty, which the next test takes as the root.
    while (Folder.endsWith(u'/'))
        Folder.chop(1);
    if (Folder.isEmpty())
        return Path.startsWith(u'/'); // the root holds every absolute path
    if (!Path.startsWith(Folder, Cs))
        return false;
    // The prefix must end at a folder boundary: for "/devel" in "/dev" the character at index 4 is
    // "e", so it fails. The size is compared first because at() must not read past the end.
    return Path.size() == Folder.size() || Path.at(Folder.size()) == u'/';
}

QString AppDirectory()
{
    return AddPathDelimiter(QCoreApplication::applicationDirPath());
}

namespace {

// What changing into the directory needs: it exists and we may search it.
bool CanEnter(const QString &Path)
{
    const QFileInfo info(Path);
    return info.isDir() && info.isExecutable();
}

} // namespace

bool EnsureDirectory(const QString &Path, bool Create)
{
    if (Path.isEmpty())
        return false;
    if (CanEnter(Path))
        return true;
    if (!Create)
        return false;
    // mkdir creates one level only. The second check is needed because a new directory may still
    // lack the permission to enter it.
    return QDir().mkdir(Path) && CanEnter(Path);
}

QString NextToken(const QString &Text, QChar Delimiter, qsizetype &Position)
{
    // With ",,ab,c" from 0, the skip stops at 2, the delimiter is found at 4, "ab" is returned and
    // Position becomes 5.
    while (Position < Text.size() && Text.at(Position) == Delimiter)
        ++Position;
    if (Position >= Text.size())
        return {};
    const qsizetype start = Position;
    const qsizetype end = Text.indexOf(Delimiter, start);
    if (end < 0) {
        Position = Text.size();
        return Text.mid(start);
    }
    Position = end + 1;
    return Text.mid(start, end - start);
}

void SplitByChar(const QString &Text, QChar Delimiter, QStringList &List)
{
    qsizetype position = 0;
    // "a," ends after one piece, as Position is already at the end. "a,," leaves one delimiter
    // over, so another round runs and appends an empty piece.
    while (position < Text.size())
        List.append(NextToken(Text, Delimiter, position));
}

// TProgramVersion holds each part in a quint16, so a larger number stops the build here.
static_assert(PAXMERE_VERSION_MAJOR >= 0 && PAXMERE_VERSION_MAJOR <= 0xFFFF
                  && PAXMERE_VERSION_MINOR >= 0 && PAXMERE_VERSION_MINOR <= 0xFFFF
                  && PAXMERE_VERSION_PATCH >= 0 && PAXMERE_VERSION_PATCH <= 0xFFFF
                  && PAXMERE_VERSION_TWEAK >= 0 && PAXMERE_VERSION_TWEAK <= 0xFFFF,
              "each part of the program version must fit in 16 bits");

TProgramVersion ProgramVersionParts()
{
    return {PAXMERE_VERSION_MAJOR, PAXMERE_VERSION_MINOR, PAXMERE_VERSION_PATCH,
            PAXMERE_VERSION_TWEAK};
}

QString ProgramVersionText(int Count)
{
    if (Count <= 0)
        return {};
    const TProgramVersion version = ProgramVersionParts();
    QString text = QString::number(version.Major) + u'.' + QString::number(version.Minor);
    if (Count >= 2)
        text += u'.' + QString::number(version.Release);
    if (Count >= 3)
        text += QStringLiteral(" build ") + QString::number(version.Build);
    return text;
}

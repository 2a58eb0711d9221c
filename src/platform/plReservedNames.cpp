/*
 * Makes hidden names for temporary files, recognises them again, and tells whether a path runs
 * through a trash folder. Making and recognising share the prefix, but the suffix comes from the
 * caller, so a new one must also join the list here or its files go unrecognised. The trash check
 * tries the user's own trash folder first, then the name of each folder on the path.
 */
#include "plReservedNames.h"

#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

const QByteArrayView Prefix(".paxmere-");
const QByteArrayView Suffixes[] = {".part", ".swap", ".del"};

} // namespace

QByteArray OwnTemporaryName(const char *Suffix)
{
    // Nothing here looks whether the name is taken, so the caller has to cope with a clash.
    return Prefix.toByteArray() + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '.' + Suffix;
}

bool IsOwnTemporaryName(QByteArrayView Name)
{
    if (!Name.startsWith(Prefix))
        return false;
    // The size test demands at least one random character: ".paxmere-.del" has 13 characters, just
    // 9 + 4, and fails.
    for (const QByteArrayView Suffix : Suffixes)
        if (Name.size() > Prefix.size() + Suffix.size() && Name.endsWith(Suffix)) {
            // The random part is base 36: digits and lower-case letters only.
            for (const char C : Name.sliced(Prefix.size(), Name.size() - Prefix.size() - Suffix.size()))
                if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'z')))
                    return false;
            return true;
        }
    return false;
}

namespace {

// ".Trash", or ".Trash-" and digits, for a name as bytes or as text.
template <typename TChar>
bool TrashFolderName(const TChar *Name, qsizetype Size)
{
    const char Trash[] = ".Trash";
    if (Size < 6)
        return false;
    for (qsizetype I = 0; I < 6; ++I)
        if (Name[I] != TChar(Trash[I]))
            return false;
    if (Size == 6)
        return true;
    // ".Trash-1000" passes; ".Trash-" without digits and ".Trashes" do not.
    if (Size == 7 || Name[6] != TChar('-'))
        return false;
    for (qsizetype I = 7; I < Size; ++I)
        if (Name[I] < TChar('0') || Name[I] > TChar('9'))
            return false;
    return true;
}

} // namespace

bool IsTrashFolderName(QByteArrayView Name) { return TrashFolderName(Name.data(), Name.size()); }

bool IsTrashFolderName(QStringView Name) { return TrashFolderName(Name.utf16(), Name.size()); }

QString HomeTrashFolder()
{
    const QString Data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return Data.isEmpty() ? QString() : Data + QStringLiteral("/Trash");
}

bool InTrashFolder(const QString &Path)
{
    const QString Home = HomeTrashFolder();
    // Without the test for empty, Home plus the slash would match every absolute path. The slash
    // keeps a sibling such as "Trash2" out.
    if (!Home.isEmpty() && Path.startsWith(Home + QLatin1Char('/')))
        return true;
    // Every folder of the path (the last component is the file itself).
    qsizetype Start = 0;
    for (qsizetype Slash = Path.indexOf(u'/'); Slash >= 0; Slash = Path.indexOf(u'/', Start)) {
        if (IsTrashFolderName(QStringView(Path).sliced(Start, Slash - Start)))
            return true;
        Start = Slash + 1;
    }
    return false;
}

#include "plReservedNames.h"

#include <QRandomGenerator>
#include <QStandardPaths>

namespace {

const QByteArrayView Prefix(".paxmere-");
const QByteArrayView Suffixes[] = {".part", ".swap", ".del"};

} // namespace

QByteArray OwnTemporaryName(const char *Suffix)
{
    return Prefix.toByteArray() + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + '.' + Suffix;
}

bool IsOwnTemporaryName(QByteArrayView Name)
{
    if (!Name.startsWith(Prefix))
        return false;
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

bool IsTrashFolderName(QByteArrayView Name)
{
    if (Name == QByteArrayView(".Trash"))
        return true;
    const QByteArrayView Dash(".Trash-");
    if (!Name.startsWith(Dash) || Name.size() == Dash.size())
        return false;
    for (const char C : Name.sliced(Dash.size()))
        if (C < '0' || C > '9')
            return false;
    return true;
}

QString HomeTrashFolder()
{
    const QString Data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return Data.isEmpty() ? QString() : Data + QStringLiteral("/Trash");
}

bool InTrashFolder(const QString &Path)
{
    const QString Home = HomeTrashFolder();
    if (!Home.isEmpty() && Path.startsWith(Home + QLatin1Char('/')))
        return true;
    const QByteArray Bytes = Path.toUtf8();
    // Every folder of the path (the last component is the file itself).
    qsizetype Start = 0;
    for (qsizetype Slash = Bytes.indexOf('/'); Slash >= 0; Slash = Bytes.indexOf('/', Start)) {
        if (IsTrashFolderName(QByteArrayView(Bytes).sliced(Start, Slash - Start)))
            return true;
        Start = Slash + 1;
    }
    return false;
}

/*
 * Puts together the address of the update page: the program's four version numbers and a short
 * system description become the query fields V1 to V4 and OS. BuildUpdateAddress gets the system
 * text from OsDescription, which reads the facts from the machine and leaves the formatting to
 * OsDescriptionFrom, whose result depends on its arguments alone. Field values pass through
 * EncodeQueryValue before they are joined. The code only builds text and opens no connection.
 */
#include "utsUpdateAddress.h"

#include "utsCommonFuncs.h"
#include "utsProductInfo.h"

#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {

// Root, or a member of one of the groups that may administer the system.
bool UserIsAdmin()
{
    if (::geteuid() == 0)
        return true;
    // With size 0 the call only counts the supplementary groups; the second call fills the buffer.
    // Should that one fail, Got is -1 and the loop does not run.
    const int Count = ::getgroups(0, nullptr);
    if (Count <= 0)
        return false;
    std::vector<gid_t> Groups(static_cast<size_t>(Count));
    const int Got = ::getgroups(Count, Groups.data());
    for (int I = 0; I < Got; ++I) {
        const group *G = ::getgrgid(Groups[static_cast<size_t>(I)]);
        if (G && (qstrcmp(G->gr_name, "sudo") == 0 || qstrcmp(G->gr_name, "wheel") == 0))
            return true;
    }
    return false;
}

} // namespace

QString OsDescriptionFrom(bool Is64Bit, const QString &KernelRelease, bool IsAdmin)
{
    // "6.1.0-13-amd64" gives 6, 1 and 0.
    const QRegularExpressionMatch M =
        QRegularExpression(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?")).match(KernelRelease);
    QStringList Parts;
    // A number the release lacks is captured as empty text and becomes 0: "6.1" on x64 without
    // admin rights gives "osUnknown.x64.6.1.0.0.0.S".
    for (int I = 1; I <= 3; ++I)
        Parts << QString::number(M.captured(I).toInt());
    return QStringLiteral("osUnknown") + (Is64Bit ? QStringLiteral(".x64") : QStringLiteral(".x86"))
        + QLatin1Char('.') + Parts.join(QLatin1Char('.')) + QStringLiteral(".0.0.")
        + (IsAdmin ? QLatin1Char('A') : QLatin1Char('S'));
}

QString OsDescription()
{
    const QString Arch = QSysInfo::currentCpuArchitecture();
    const bool Is64 = Arch.contains(QLatin1String("64"));
    return OsDescriptionFrom(Is64, QSysInfo::kernelVersion(), UserIsAdmin());
}

QString EncodeQueryValue(const QString &Value)
{
    static const QByteArray Keep("!$'()*-._@");
    QString Out;
    for (const char C : Value.toUtf8()) {
        const auto U = static_cast<unsigned char>(C);
        // Works on bytes, not characters: "é" becomes "%c3%a9". A real plus sign becomes "%2b", so
        // it cannot be mistaken for a blank.
        if ((U >= 'a' && U <= 'z') || (U >= 'A' && U <= 'Z') || (U >= '0' && U <= '9') || Keep.contains(C))
            Out += QLatin1Char(C);
        else if (C == ' ')
            Out += QLatin1Char('+');
        else
            Out += QLatin1Char('%') + QString::number(U, 16).rightJustified(2, QLatin1Char('0'));
    }
    return Out;
}

QString BuildUpdateAddress()
{
    const TProgramVersion V = ProgramVersionParts();
    auto Field = [](const char *Name, const QString &Value) -> QString {
        return QLatin1String(Name) + QLatin1Char('=') + EncodeQueryValue(Value);
    };
    return ProductWebSite() + QStringLiteral("/update/update/?") + Field("V1", QString::number(V.Major))
        + QLatin1Char('&') + Field("V2", QString::number(V.Minor)) + QLatin1Char('&')
        + Field("V3", QString::number(V.Release)) + QLatin1Char('&') + Field("V4", QString::number(V.Build))
        + QLatin1Char('&') + Field("OS", OsDescription());
}

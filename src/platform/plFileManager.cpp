/*
 * Asks the desktop's file manager over the session bus to show items or their properties. Both
 * public functions go through CallFileManager, which turns paths into URLs, checks that the
 * service runs or can be started, and waits for the reply.
 */
#include "plFileManager.h"

#include "plShell.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QUrl>

namespace {

// Applies to each blocking call made with it, so one request can use it up twice.
const int CallTimeoutMs = 3000; // covers starting the file manager, not a hung one

QString ServiceName()
{
    return QStringLiteral("org.freedesktop.FileManager1");
}

// True when the service runs or the bus can start it.
bool ServiceAvailable(const QDBusConnection &Bus)
{
    QDBusConnectionInterface *Daemon = Bus.interface();
    if (!Daemon)
        return false;
    const QDBusReply<bool> Running = Daemon->isServiceRegistered(ServiceName());
    // An invalid reply is no final answer: it falls through to the question about startable
    // services.
    if (Running.isValid() && Running.value())
        return true;
    const QDBusMessage Ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
    const QDBusMessage Reply = Bus.call(Ask, QDBus::Block, CallTimeoutMs);
    // The type and the argument count are tested first because constFirst needs a non-empty list.
    return Reply.type() == QDBusMessage::ReplyMessage && !Reply.arguments().isEmpty()
           && Reply.arguments().constFirst().toStringList().contains(ServiceName());
}

// Calls Method(as uris, s startup_id) with the paths as file URLs.
bool CallFileManager(const QString &Method, const QStringList &Paths)
{
    if (Paths.isEmpty())
        return false;
    QStringList Uris;
    for (const QString &Path : Paths) {
        // One empty path rejects the whole request; absoluteFilePath would have nothing to
        // resolve.
        if (Path.isEmpty())
            return false;
        // The file manager has its own current folder, so relative paths are made absolute here.
        // Full encoding sends a space as %20.
        Uris << LocalFileUrl(QFileInfo(Path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    }
    const QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected() || !ServiceAvailable(Bus))
        return false;
    QDBusMessage Call = QDBusMessage::createMethodCall(
        ServiceName(), QStringLiteral("/org/freedesktop/FileManager1"), ServiceName(), Method);
    Call << Uris << QString();
    const QDBusMessage Reply = Bus.call(Call, QDBus::Block, CallTimeoutMs);
    // An error reply, which is also what a timeout yields, counts as failure.
    return Reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace

bool ShowItemsInFileManager(const QStringList &Paths)
{
    return CallFileManager(QStringLiteral("ShowItems"), Paths);
}

bool ShowItemPropertiesInFileManager(const QString &Path)
{
    // An empty Path still makes a list of one, so the check on each path rejects it.
    return CallFileManager(QStringLiteral("ShowItemProperties"), {Path});
}

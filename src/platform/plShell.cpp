#include "plShell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QUrl ShellTargetUrl(const QString &Target)
{
    if (Target.isEmpty())
        return {};
    const QFileInfo info(Target);
    if (info.isAbsolute() || info.exists())
        return QUrl::fromLocalFile(info.absoluteFilePath());
    return QUrl::fromUserInput(Target);
}

void OpenWithDesktop(const QString &Target)
{
    const QUrl url = ShellTargetUrl(Target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

bool RaiseWindowByTitle(const QString &Title)
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->title() != Title)
            continue;
        window->showNormal();
        window->showMaximized();
        window->raise();
        window->requestActivate();
        return true;
    }
    return false;
}

namespace {

struct TIconCache
{
    QHash<QString, int> IndexByType; // MIME type name -> index, -1 when the type has no icon
    QList<QIcon> Icons;
};

TIconCache &IconCache()
{
    static TIconCache cache;
    return cache;
}

bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The theme's icon for the type, else its generic icon, else the plain file or folder icon.
QIcon IconForType(const QMimeType &Type)
{
    const QString standard = Type.inherits(QStringLiteral("inode/directory"))
                                 ? QStringLiteral("folder")
                                 : QStringLiteral("text-x-generic");
    for (const QString &name : {Type.iconName(), Type.genericIconName(), standard}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

} // namespace

int FileTypeIconIndex(const QString &Path)
{
    Q_ASSERT(OnMainThread());
    if (Path.isEmpty())
        return -1;
    const QFileInfo info(Path);
    if (!info.exists())
        return -1;
    // By name only: painting a row must not read the file's content.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    TIconCache &cache = IconCache();
    const auto found = cache.IndexByType.constFind(type.name());
    if (found != cache.IndexByType.constEnd())
        return found.value();
    const QIcon icon = IconForType(type);
    int index = -1;
    if (!icon.isNull()) {
        index = int(cache.Icons.size());
        cache.Icons.append(icon);
    }
    cache.IndexByType.insert(type.name(), index);
    return index;
}

QIcon FileTypeIcon(int Index)
{
    Q_ASSERT(OnMainThread());
    const QList<QIcon> &icons = IconCache().Icons;
    return Index >= 0 && Index < icons.size() ? icons.at(Index) : QIcon();
}

#include "plShell.h"

#include "plFileIO.h"
#include "plPathBytes.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QList>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <memory>
#include <QWindow>

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QUrl LocalFileUrl(const QString &Path)
{
    if (!PathHasStrayBytes(Path))
        return QUrl::fromLocalFile(Path);
    // The name's bytes as the system knows them, each one that is not plain percent-encoded.
    return QUrl(QStringLiteral("file://") + QString::fromLatin1(PathToBytes(Path).toPercentEncoding("/")),
                QUrl::StrictMode);
}

QString LocalFilePath(const QUrl &Url)
{
    if (!Url.isLocalFile())
        return QString();
    return PathFromBytes(QByteArray::fromPercentEncoding(Url.path(QUrl::FullyEncoded).toLatin1()));
}

QUrl ShellTargetUrl(const QString &Target)
{
    if (Target.isEmpty())
        return {};
    const QFileInfo info(Target);
    if (info.isAbsolute() || StatPath(Target).Exists)
        return LocalFileUrl(info.absoluteFilePath());
    return QUrl::fromUserInput(Target);
}

void OpenWithDesktop(const QString &Target)
{
    const QUrl url = ShellTargetUrl(Target);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

namespace {

// The opener's message without its own name and the address it repeats
// ("gio: file:///a.xyz: No application ..." gives "No application ...").
QString OpenerReason(const QByteArray &Output, const QUrl &Url, int ExitCode)
{
    QString Text = QString::fromLocal8Bit(Output).trimmed();
    const qsizetype LastLine = Text.lastIndexOf(u'\n');
    // Only the last line is kept; the trim above stops a trailing line break from making that line
    // empty.
    if (LastLine >= 0)
        Text = Text.mid(LastLine + 1).trimmed();
    for (const QString &Prefix : {QStringLiteral("gio: "), QStringLiteral("xdg-open: ")})
        if (Text.startsWith(Prefix))
            Text = Text.mid(Prefix.size());
    const QString Address = Url.toString() + QStringLiteral(": ");
    if (Text.startsWith(Address))
        Text = Text.mid(Address.size());
    if (Text.isEmpty())
        Text = QStringLiteral("the desktop's opener ended with status %1").arg(ExitCode);
    return Text;
}

} // namespace

bool OpenWithDesktopChecked(const QUrl &Url, const std::function<void(const QString &Reason)> &Answered,
                            QString *Failure)
{
    if (!Url.isValid()) {
        if (Failure)
            *Failure = QStringLiteral("the address is not valid");
        return false;
    }
    QString Program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QStringList Arguments{Url.toString(QUrl::FullyEncoded)};
    if (Program.isEmpty()) {
        Program = QStandardPaths::findExecutable(QStringLiteral("gio"));
        Arguments.prepend(QStringLiteral("open"));
    }
    if (Program.isEmpty()) {
        if (Failure)
            *Failure = QStringLiteral("no program that opens files was found (xdg-open or gio)");
        return false;
    }
    auto *Opener = new QProcess;
    Opener->setProgram(Program);
    Opener->setArguments(Arguments);
    Opener->setStandardInputFile(QProcess::nullDevice());
    // Standard error stays a pipe, since the finish handler takes the failure text from it.
    Opener->setStandardOutputFile(QProcess::nullDevice());
    // Shared by the finish handler, the timer and the failed start, because the first two can run
    // after this function has returned. Once it is set, Answered is not called any more.
    auto Told = std::make_shared<bool>(false);
    const auto Tell = [Told, Answered](const QString &Reason) {
        if (*Told)
            return;
        *Told = true;
        if (Answered)
            Answered(Reason);
    };
    // Connected before the start so that a quick exit is not missed. The process object has no
    // parent and is freed here, deferred because its own signal is still being delivered.
    QObject::connect(Opener, &QProcess::finished, Opener, [Opener, Url, Tell](int ExitCode, QProcess::ExitStatus Status) {
        if (Status == QProcess::NormalExit && ExitCode == 0)
            Tell(QString());
        else
            Tell(OpenerReason(Opener->readAllStandardError(), Url, ExitCode));
        Opener->deleteLater();
    });
    // This only silences the answer: the opener runs on and the finish handler still frees it.
    // With Opener as context, the timer lapses if the object is deleted sooner.
    QTimer::singleShot(15000, Opener, [Told] { *Told = true; });
    Opener->start(QIODevice::ReadOnly);
    // Blocks for up to 5 s until the program has started, not until it ends.
    if (!Opener->waitForStarted(5000)) {
        if (Failure)
            *Failure = Opener->errorString();
        *Told = true;
        Opener->deleteLater();
        return false;
    }
    return true;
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
    QHash<QString, int> IndexByName; // name key (see NameKey) -> index, a few thousand at most
    QList<QIcon> Icons;
};

// Names that end alike are taken to be of one type, so that the type is looked up once per
// ending and not for each painted row: the key of "photo.tar.gz" is "*.tar.gz"; a name without
// a dot past its first character is its own key.
QString NameKey(const QString &Path)
{
    const qsizetype Slash = Path.lastIndexOf(u'/');
    const QStringView Name = QStringView(Path).mid(Slash + 1);
    const qsizetype Dot = Name.indexOf(u'.', 1);
    return Dot > 0 ? QStringLiteral("*") + Name.mid(Dot) : Name.toString();
}

constexpr qsizetype NamedKeys = 4096;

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

int TypeIconIndex(TIconCache &cache, const QMimeType &type)
{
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

} // namespace

int FileTypeIconIndex(const QString &Path)
{
    Q_ASSERT(OnMainThread());
    if (Path.isEmpty())
        return -1;
    TIconCache &cache = IconCache();
    const QString key = NameKey(Path);
    const auto named = cache.IndexByName.constFind(key);
    if (named != cache.IndexByName.constEnd())
        return named.value();
    if (cache.IndexByName.size() >= NamedKeys)
        cache.IndexByName.clear();
    // By name only, through the overload that takes a name: the one that takes a QFileInfo
    // stats the file, and painting a row must not touch a disk that may not answer.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Path, QMimeDatabase::MatchExtension);
    const int index = TypeIconIndex(cache, type);
    cache.IndexByName.insert(key, index);
    return index;
}

QIcon FileTypeIcon(int Index)
{
    Q_ASSERT(OnMainThread());
    const QList<QIcon> &icons = IconCache().Icons;
    return Index >= 0 && Index < icons.size() ? icons.at(Index) : QIcon();
}

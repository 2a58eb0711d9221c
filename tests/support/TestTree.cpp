/*
 * Builds files and folders under a temporary directory, resolving relative paths against Root()
 * and aborting through qFatal when a file write or time change fails.
 */
#include "TestTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

TestTree::TestTree() = default;

QString TestTree::Root() const { return FDir.path() + QLatin1Char('/'); }

QString TestTree::File(const QString &Relative, const QByteArray &Content)
{
    const QString Full = Path(Relative);
    QDir().mkpath(QFileInfo(Full).absolutePath());
    QFile F(Full);
    // A short write counts as failure too; F's destructor closes the file before the caller gets
    // the path.
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate) || F.write(Content) != Content.size())
        qFatal("cannot write test file");
    return Full;
}

QString TestTree::Folder(const QString &Relative)
{
    const QString Full = Path(Relative);
    QDir().mkpath(Full);
    return Full;
}

void TestTree::SetMTime(const QString &Relative, qint64 Seconds)
{
    const QByteArray P = QFile::encodeName(Path(Relative));
    struct utimbuf T;
    // utime sets both times together, so the access time gets the same value.
    T.actime = static_cast<time_t>(Seconds);
    T.modtime = static_cast<time_t>(Seconds);
    if (utime(P.constData(), &T) != 0)
        qFatal("cannot set the time of a test file");
}

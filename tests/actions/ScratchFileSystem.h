#pragma once

// A small file system of a given kind (xfs with reflinks, btrfs or ext4) made in a sparse image and
// loop-mounted for the length of a test. It needs root and the kind's mkfs tool; Reason says
// why there is none. The destructor unmounts it, also when the test failed.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

class TScratchFileSystem
{
public:
    explicit TScratchFileSystem(const QString &Kind)
    {
        const QString Mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.") + Kind,
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (::geteuid() != 0) {
            FReason = QStringLiteral("loop-mounting a file system needs root");
            return;
        }
        if (Mkfs.isEmpty()) {
            FReason = QStringLiteral("mkfs.") + Kind + QStringLiteral(" is not installed");
            return;
        }
        if (!FWork.isValid()) {
            FReason = QStringLiteral("no temporary folder");
            return;
        }
        const QString Image = FWork.filePath(QStringLiteral("image"));
        FMount = FWork.filePath(QStringLiteral("mnt"));
        QFile File(Image);
        // XFS wants at least 300 MB; the image is sparse, so it costs what is written.
        if (!File.open(QIODevice::WriteOnly) || !File.resize(320LL << 20) || !QDir().mkpath(FMount)) {
            FReason = QStringLiteral("cannot make the image");
            return;
        }
        File.close();
        const QStringList MkfsArgs = Kind == QLatin1String("xfs")
            ? QStringList{QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("-m"), QStringLiteral("reflink=1"), Image}
            : Kind == QLatin1String("ext4") ? QStringList{QStringLiteral("-q"), QStringLiteral("-F"), Image}
                                             : QStringList{QStringLiteral("-q"), QStringLiteral("-f"), Image};
        if (!Run(Mkfs, MkfsArgs)) {
            FReason = QStringLiteral("mkfs.") + Kind + QStringLiteral(" failed: ") + FOutput;
            return;
        }
        if (!Run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), Image, FMount})) {
            FReason = QStringLiteral("mount failed: ") + FOutput;
            return;
        }
        FMounted = true;
    }
    ~TScratchFileSystem()
    {
        if (FMounted && !Run(QStringLiteral("umount"), {FMount}))
            Run(QStringLiteral("umount"), {QStringLiteral("-l"), FMount});
    }
    TScratchFileSystem(const TScratchFileSystem &) = delete;
    TScratchFileSystem &operator=(const TScratchFileSystem &) = delete;

    bool Valid() const { return FMounted; }
    QString Reason() const { return FReason; }
    QString Path() const { return FMount; }

private:
    bool Run(const QString &Program, const QStringList &Arguments)
    {
        QProcess Process;
        Process.setProcessChannelMode(QProcess::MergedChannels);
        Process.start(Program, Arguments);
        const bool Ok = Process.waitForFinished(60000) && Process.exitStatus() == QProcess::NormalExit
            && Process.exitCode() == 0;
        FOutput = QString::fromLocal8Bit(Process.readAll()).trimmed();
        return Ok;
    }

    QTemporaryDir FWork{QDir::tempPath() + QStringLiteral("/paxmere-fs-XXXXXX")};
    QString FMount, FReason, FOutput;
    bool FMounted = false;
};

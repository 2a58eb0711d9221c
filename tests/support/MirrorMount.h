#pragma once

// A folder shown again at another place for the length of a test: by bindfs (FUSE, with other
// device and inode numbers for the same files) or by a bind mount. It needs root (and bindfs);
// Reason says why there is none. Unmounted at the end, whatever the test did.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <unistd.h>

// Runs a program to its end; true when it exited with 0. Output receives what it printed.
inline bool RunToEnd(const QString &Program, const QStringList &Arguments, QString *Output = nullptr)
{
    QProcess Process;
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.start(Program, Arguments);
    const bool Ok = Process.waitForFinished(30000) && Process.exitStatus() == QProcess::NormalExit
        && Process.exitCode() == 0;
    if (Output)
        *Output = QString::fromLocal8Bit(Process.readAll()).trimmed();
    return Ok;
}

// The mount of Source at Target.
class TMirror
{
public:
    TMirror(const QString &Source, const QString &Target, bool Fuse) : FTarget(Target)
    {
        QDir().mkpath(Target);
        if (::geteuid() != 0) {
            FReason = QStringLiteral("mounting needs root");
            return;
        }
        const QString Program = Fuse ? QStandardPaths::findExecutable(QStringLiteral("bindfs")) : QStringLiteral("mount");
        if (Program.isEmpty()) {
            FReason = QStringLiteral("bindfs is not installed");
            return;
        }
        QString Output;
        FMounted = Fuse ? RunToEnd(Program, {Source, Target}, &Output)
                        : RunToEnd(Program, {QStringLiteral("--bind"), Source, Target}, &Output);
        if (!FMounted)
            FReason = QStringLiteral("cannot mount: ") + Output;
    }
    ~TMirror()
    {
        if (FMounted && !RunToEnd(QStringLiteral("umount"), {FTarget}))
            RunToEnd(QStringLiteral("umount"), {QStringLiteral("-l"), FTarget});
    }
    bool Valid() const { return FMounted; }
    QString Reason() const { return FReason; }

private:
    QString FTarget, FReason;
    bool FMounted = false;
};


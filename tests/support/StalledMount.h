#pragma once

// A folder shown again by bindfs (FUSE) whose process can be stopped, so that every call
// that touches the mount blocks in the kernel as on a server that went away. The mount is
// made in the test's own mount namespace (see PrivateMounts), so that nothing else on the
// machine sees it; bindfs is killed if the test dies, and the destructor resumes it and
// unmounts lazily whatever the test did. A call stuck on the stopped mount cannot be
// interrupted: a test resumes the mount before it ends, and the stuck call then finishes.

#include "MirrorMount.h"
#include "plPathBytes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

// Gives the process a mount namespace of its own, private below "/": call it first in
// main(), as root. False (with Why) when that cannot be done.
inline bool PrivateMounts(QString *Why)
{
    if (::geteuid() != 0) {
        *Why = QStringLiteral("mounting needs root");
        return false;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *Why = QStringLiteral("no mount namespace of our own: ") + QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    return true;
}

class TStalledMount
{
public:
    TStalledMount(const QString &Source, const QString &Target) : FTarget(Target)
    {
        QDir().mkpath(Target);
        const QString Program = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (::geteuid() != 0 || Program.isEmpty()) {
            FReason = Program.isEmpty() ? QStringLiteral("bindfs is not installed") : QStringLiteral("mounting needs root");
            return;
        }
        // In the foreground, so that the process stopped is the one serving the mount.
        FDaemon.setProgram(Program);
        FDaemon.setArguments({QStringLiteral("-f"), Source, Target});
        FDaemon.setProcessChannelMode(QProcess::ForwardedChannels);
        FDaemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        FDaemon.start();
        if (!FDaemon.waitForStarted(10000)) {
            FReason = QStringLiteral("bindfs did not start");
            return;
        }
        QElapsedTimer Waited;
        Waited.start();
        while (!Mounted() && Waited.elapsed() < 10000 && FDaemon.state() == QProcess::Running)
            QThread::msleep(20);
        FMounted = Mounted();
        if (!FMounted)
            FReason = QStringLiteral("bindfs did not mount");
    }
    ~TStalledMount()
    {
        Resume();
        if (FMounted)
            RunToEnd(QStringLiteral("umount"), {QStringLiteral("-l"), FTarget});
        if (FDaemon.state() != QProcess::NotRunning) {
            FDaemon.terminate();
            if (!FDaemon.waitForFinished(5000)) {
                FDaemon.kill();
                FDaemon.waitForFinished(5000);
            }
        }
    }
    TStalledMount(const TStalledMount &) = delete;
    TStalledMount &operator=(const TStalledMount &) = delete;

    bool Valid() const { return FMounted; }
    QString Reason() const { return FReason; }

    // Every call on the mount waits from now on, until Resume.
    void Stop()
    {
        if (FMounted && !FStopped && Daemon() > 0 && ::kill(Daemon(), SIGSTOP) == 0)
            FStopped = true;
    }
    void Resume()
    {
        if (FStopped && Daemon() > 0 && ::kill(Daemon(), SIGCONT) == 0)
            FStopped = false;
    }
    bool Stopped() const { return FStopped; }

private:
    // Never 0, which would name this whole process group.
    pid_t Daemon() const { return FDaemon.state() == QProcess::Running ? pid_t(FDaemon.processId()) : 0; }

    // Read from the kernel's table: looking at the mount itself could block.
    bool Mounted() const
    {
        QFile Table(QStringLiteral("/proc/self/mountinfo"));
        if (!Table.open(QIODevice::ReadOnly))
            return false;
        const QByteArray Wanted = ' ' + PathToBytes(QDir::cleanPath(FTarget)) + ' ';
        return Table.readAll().contains(Wanted);
    }

    QString FTarget, FReason;
    QProcess FDaemon;
    bool FMounted = false;
    bool FStopped = false;
};

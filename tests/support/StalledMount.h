#pragma once

// A folder shown again by bindfs, whose process a test can stop (SIGSTOP) so that every call
// on the mount blocks in the kernel, as on a drive that stopped answering. It needs root and
// bindfs; Reason says why there is none. At the end, whatever the test did, the process is
// resumed and the mount unmounted lazily; a guard process does the same should the test
// process die first. A call stuck on the stopped mount cannot be interrupted: a test resumes
// the mount before it ends, and the stuck call then finishes.

#include "plPathBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives the process a mount namespace of its own, private below "/", so that nothing else on
// the machine sees the test's mounts: call it first in main(), as root. False (with Why) when
// that cannot be done.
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
    TStalledMount(const QString &Source, const QString &Target) : FTarget(QDir::cleanPath(Target))
    {
        QDir().mkpath(FTarget);
        const QString Bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        const QString Umount = QStandardPaths::findExecutable(QStringLiteral("umount"));
        if (::geteuid() != 0) {
            FReason = QStringLiteral("mounting needs root");
            return;
        }
        if (Bindfs.isEmpty() || Umount.isEmpty()) {
            FReason = QStringLiteral("bindfs is not installed");
            return;
        }
        FUmount = Umount;
        // In the foreground, so that its process is known and can be stopped.
        FBindfs.setProcessChannelMode(QProcess::MergedChannels);
        FBindfs.start(Bindfs, {QStringLiteral("-f"), Source, FTarget});
        if (!FBindfs.waitForStarted(5000)) {
            FReason = QStringLiteral("bindfs did not start");
            return;
        }
        QElapsedTimer Wait;
        Wait.start();
        while (!Mounted() && Wait.elapsed() < 10000 && FBindfs.state() == QProcess::Running)
            QThread::msleep(20);
        if (!Mounted()) {
            FReason = QStringLiteral("cannot mount: ") + QString::fromLocal8Bit(FBindfs.readAll());
            FBindfs.kill();
            FBindfs.waitForFinished(5000);
            return;
        }
        StartGuard();
    }
    ~TStalledMount() { Release(); }
    TStalledMount(const TStalledMount &) = delete;
    TStalledMount &operator=(const TStalledMount &) = delete;

    bool Valid() const { return FGuard > 0; }
    QString Reason() const { return FReason; }
    QString Path() const { return FTarget; }

    // Every call on the mount from now on waits until Resume.
    void Stop()
    {
        if (Valid())
            ::kill(pid_t(FBindfs.processId()), SIGSTOP);
    }
    void Resume()
    {
        if (Valid())
            ::kill(pid_t(FBindfs.processId()), SIGCONT);
    }

    // Resumed and unmounted; safe to call more than once.
    void Release()
    {
        if (!Valid())
            return;
        Resume();
        QProcess::execute(FUmount, {QStringLiteral("-l"), FTarget});
        FBindfs.waitForFinished(5000);
        if (FBindfs.state() != QProcess::NotRunning) {
            FBindfs.kill();
            FBindfs.waitForFinished(5000);
        }
        // The guard is told that nothing is left to do.
        const char Done = 'd';
        if (::write(FGuardPipe, &Done, 1) != 1)
            qWarning("the mount's guard was not told");
        ::close(FGuardPipe);
        ::waitpid(FGuard, nullptr, 0);
        FGuard = -1;
    }

private:
    bool Mounted() const
    {
        QFile Mounts(QStringLiteral("/proc/self/mountinfo"));
        if (!Mounts.open(QIODevice::ReadOnly))
            return false;
        const QByteArray Wanted = ' ' + PathToBytes(FTarget) + ' ';
        return Mounts.readAll().contains(Wanted);
    }

    // A child that waits for the end of this process (its end of a pipe closes), then resumes
    // bindfs and unmounts lazily: a test that crashes must not leave a mount that blocks
    // every program touching it. It calls only what is safe after a fork.
    void StartGuard()
    {
        int Pipe[2];
        if (::pipe2(Pipe, O_CLOEXEC) != 0) {
            FReason = QStringLiteral("no pipe for the guard");
            return;
        }
        const pid_t Bindfs = pid_t(FBindfs.processId());
        const std::string Umount = PathToBytes(FUmount).toStdString();
        const std::string Target = PathToBytes(FTarget).toStdString();
        const pid_t Guard = ::fork();
        if (Guard == 0) {
            ::close(Pipe[1]);
            char Byte;
            ssize_t Got;
            while ((Got = ::read(Pipe[0], &Byte, 1)) < 0 && errno == EINTR) {
            }
            if (Got == 1)
                ::_exit(0); // released by the test itself
            ::kill(Bindfs, SIGCONT);
            const char *Argv[] = {Umount.c_str(), "-l", Target.c_str(), nullptr};
            ::execv(Umount.c_str(), const_cast<char *const *>(Argv));
            ::_exit(1);
        }
        ::close(Pipe[0]);
        if (Guard < 0) {
            ::close(Pipe[1]);
            FReason = QStringLiteral("no guard process");
            return;
        }
        FGuard = Guard;
        FGuardPipe = Pipe[1];
    }

    QString FTarget, FReason, FUmount;
    QProcess FBindfs;
    pid_t FGuard = -1;
    int FGuardPipe = -1;
};

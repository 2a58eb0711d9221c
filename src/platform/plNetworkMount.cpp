/*
 * Checks an address, runs gio on it as a child process and turns the way that process ends into
 * one result signal. A single process object serves one mount at a time. Refusals before the
 * launch are returned at once with an error text, while everything later arrives by signal, which
 * needs a running event loop.
 */
#include "plNetworkMount.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

QString GioProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("gio"));
}

bool IsNetworkAddress(const QString &Address, QString *Why)
{
    const QString Text = Address.trimmed();
    const QUrl Url(Text, QUrl::TolerantMode);
    QString Reason;
    // The first failing test supplies the reason. Why is written on success too, which empties it.
    if (Text.isEmpty())
        Reason = QStringLiteral("Type the address of a network folder.");
    else if (!Url.isValid() || Url.scheme().isEmpty() || !Text.contains(QLatin1String("://")))
        Reason = QStringLiteral("\"%1\" is not an address such as smb://server/share.").arg(Text);
    else if (Url.isLocalFile() || Url.scheme() == QLatin1String("file"))
        Reason = QStringLiteral("\"%1\" is a folder of this computer: tick it in the folder tree.").arg(Text);
    else if (Url.host().isEmpty())
        Reason = QStringLiteral("\"%1\" names no server.").arg(Text);
    if (Why)
        *Why = Reason;
    return Reason.isEmpty();
}

TNetworkMount::TNetworkMount(QObject *Parent) : QObject(Parent)
{
    FProcess = new QProcess(this);
    connect(FProcess, &QProcess::finished, this, &TNetworkMount::ProcessEnded);
    connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError E) {
        // QProcess sends no finished signal when the start fails, so the result is sent here.
        // Other errors are left to ProcessEnded, as a crash would otherwise be reported twice.
        if (E == QProcess::FailedToStart)
            emit Finished(false, QStringLiteral("gio could not be started: %1").arg(FProcess->errorString()));
    });
}

TNetworkMount::~TNetworkMount()
{
    if (FProcess->state() != QProcess::NotRunning) {
        FProcess->kill();
        FProcess->waitForFinished(1000);
    }
}

bool TNetworkMount::Running() const
{
    return FProcess->state() != QProcess::NotRunning;
}

bool TNetworkMount::Start(const QString &Address)
{
    FError.clear();
    if (Running()) {
        FError = QStringLiteral("A network folder is being mounted already.");
        return false;
    }
    if (!IsNetworkAddress(Address, &FError))
        return false;
    const QString Gio = GioProgram();
    if (Gio.isEmpty()) {
        FError = QStringLiteral("The gio program is not installed.");
        return false;
    }
    // A flag left from an earlier Cancel would make this run end as "Cancelled."
    FCancelled = false;
    // The address is one argument; a shell never sees it. gio asks for a password on its
    // input: that input is closed, so it fails with its message instead of waiting.
    FProcess->setProgram(Gio);
    FProcess->setArguments({QStringLiteral("mount"), Address.trimmed()});
    FProcess->setProcessChannelMode(QProcess::SeparateChannels);
    FProcess->start();
    FProcess->closeWriteChannel();
    // True means only that a launch was tried; even a failed start is reported through Finished.
    return true;
}

void TNetworkMount::Cancel()
{
    if (!Running())
        return;
    // Set before the kill, so that ProcessEnded can tell a cancelled run from a crash.
    FCancelled = true;
    FProcess->kill();
}

void TNetworkMount::ProcessEnded()
{
    const QString Err = QString::fromLocal8Bit(FProcess->readAllStandardError()).trimmed();
    const QString Out = QString::fromLocal8Bit(FProcess->readAllStandardOutput()).trimmed();
    // Tested first, since a killed process also counts as a crash and its output no longer
    // matters.
    if (FCancelled) {
        emit Finished(false, QStringLiteral("Cancelled."));
        return;
    }
    if (FProcess->exitStatus() == QProcess::NormalExit && FProcess->exitCode() == 0) {
        emit Finished(true, QString());
        return;
    }
    // Standard error is preferred, then standard output; if both are blank, the text is built from
    // the exit state, for example "gio mount ended with code 2."
    QString Message = !Err.isEmpty() ? Err : Out;
    if (Message.isEmpty())
        Message = FProcess->exitStatus() == QProcess::NormalExit
                      ? QStringLiteral("gio mount ended with code %1.").arg(FProcess->exitCode())
                      : QStringLiteral("gio mount stopped unexpectedly.");
    emit Finished(false, Message);
}

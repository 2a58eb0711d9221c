#pragma once

// Mounting a network place (smb://server/share, sftp://user@host/path, dav://host/path, ...)
// with the desktop's "gio mount", started with an argument list and never waited for: the
// answer comes as a signal. A mounted place shows in the user's runtime folder, where the
// scan area's Network finds it.

#include <QObject>
#include <QString>

class QProcess;

// The gio program found on PATH; empty when it is not installed.
QString GioProgram();

// Whether Address names a network place gio can mount: a scheme other than "file", "://" and
// a host. Why gets the reason when it does not.
bool IsNetworkAddress(const QString &Address, QString *Why = nullptr);

class TNetworkMount : public QObject
{
    Q_OBJECT

public:
    explicit TNetworkMount(QObject *Parent = nullptr);
    ~TNetworkMount() override;

    // Starts mounting Address; false (and Finished is not sent) when a mount is already
    // under way, the address is not a network place or gio is missing: Error says which.
    bool Start(const QString &Address);
    // Stops a mount under way; Finished follows with a failure.
    void Cancel();
    bool Running() const;
    QString Error() const { return FError; }

signals:
    // Ok when gio mounted it; Message holds what gio said about a failure.
    void Finished(bool Ok, const QString &Message);

private:
    void ProcessEnded();

    QProcess *FProcess = nullptr;
    QString FError;
    bool FCancelled = false;
};

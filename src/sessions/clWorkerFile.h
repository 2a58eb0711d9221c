#pragma once

// A file whose opening, reading, writing, syncing and renaming run on the file worker with a
// bounded wait, so that a disk that stops answering never holds the window. A file opened
// for writing is written under a hidden temporary name beside its target (journalled before
// it exists) and takes the target's name only once it is complete and synced; until then an
// existing file of that name stays as it was.

#include <QIODevice>
#include <QString>

#include <memory>

class TWorkerFile : public QIODevice
{
public:
    explicit TWorkerFile(const QString &Path);
    // What is still open is let go on the worker.
    ~TWorkerFile() override;

    // ReadOnly: a regular file (never waits on a FIFO). WriteOnly: the temporary file beside
    // the target. Always unbuffered.
    bool open(OpenMode Mode) override;
    void close() override;
    bool isSequential() const override { return false; }
    bool seek(qint64 Position) override;

    // Writing: syncs the temporary file and puts it in the target's place. False with
    // errorString() when it could not; the temporary file is then removed.
    bool Commit();
    // Writing: the temporary file is removed; nothing else changes.
    void Discard();

    // A call on the worker did not answer within the limit or soon after the user stopped.
    bool NoAnswer() const { return FNoAnswer; }
    QString Path() const { return FPath; }

    // The text of errorString() after NoAnswer().
    static QString NoAnswerText();

protected:
    qint64 readData(char *Data, qint64 MaxSize) override;
    qint64 writeData(const char *Data, qint64 Size) override;

private:
    struct TState;
    void Failed(int Code);
    void NotAnswered();

    QString FPath;
    std::shared_ptr<TState> FState;
    qint64 FOffset = 0; // where the next read or write starts
    bool FNoAnswer = false;
};

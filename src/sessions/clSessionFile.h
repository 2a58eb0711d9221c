#pragma once

// The session file: the results tree as a flat run of 280-byte little-endian records, a group
// record (kind 4) followed by the records of its files, with no header. A file record names
// its file by a path of at most 255 bytes in the locale's encoding (UTF-8).

#include "clResultsModel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QFile;
class QIODevice;

constexpr int SessionRecordSize = 280;
constexpr int SessionPathMax = 255;

// One record as it stands in the file.
struct TSessionRecord
{
    QByteArray Path; // at most SessionPathMax bytes
    int64_t Size = 0;
    int32_t Kind = 0;
    int32_t Age = 0;
    int32_t GroupID = 0;
    uint8_t Checked = 0;
};

// Out must hold SessionRecordSize bytes; unused path bytes and the padding are written as 0.
void EncodeSessionRecord(const TSessionRecord &Record, char *Out);
TSessionRecord DecodeSessionRecord(const char *In);

// Path in the locale's encoding, cut to at most 255 bytes without splitting a character.
QByteArray SessionPathBytes(const QString &Path);

// Writes all Length bytes of Data to Out. A short write is followed by another, which
// reports why the device stopped. The device's error, empty when everything was written.
QString WriteFully(QIODevice &Out, const char *Data, qint64 Length);

struct TSessionWriteHooks
{
    // After every record: the number of file records so far and whether this was one.
    std::function<void(int Files, bool FileRecord)> AfterRecord;
};

struct TSessionWriteResult
{
    int Files = 0;          // file records handed to Out
    int TooLong = 0;        // file entries left out: their paths do not fit in a record
    bool Cancelled = false; // ScanStatus.CancelProcess stopped the writing
    QString Error;          // the device's error; empty when every write succeeded
};

// Writes the tree in pre-order: each group, then its files. Stops before the next record
// once ScanStatus.CancelProcess is set. Entries without a record are left out, and so are
// entries whose path is longer than a record holds (a cut path would name another file).
TSessionWriteResult WriteSessionFile(QIODevice &Out, const TResultsModel &Model,
                                     const TSessionWriteHooks &Hooks = {});

struct TSessionReadHooks
{
    // After every record of both passes (to keep the window alive).
    std::function<void()> AfterRecord;
    // Between the passes, with the number of file records found.
    std::function<void(int Items)> Counted;
    // After each restored file entry: restored so far and the item count.
    std::function<void(int Restored, int Items)> AfterRestore;
    // Runs Work, which looks at the files a batch of records names (stopping once Between
    // answers false), and tells whether it answered in time. Unset, Work runs here. Work owns
    // what it uses, so that it may be left behind.
    std::function<bool(const std::function<void(const std::function<bool()> &Between)> &Work)> RunProbe;
};

struct TSessionCounts
{
    int Items = 0;          // file records counted
    int Missing = 0;        // file records not restored: their file is not there, or one of the two below
    int Repeated = 0;       // of those: naming a file already in their group (device and inode)
    int Changed = 0;        // of those: naming a file whose size is not the recorded one
    int Restored = 0;       // file entries added
    bool Rebuilt = false;   // the building pass ran: the previous results are gone
    bool Cancelled = false;
    QString Error;          // a read error; empty when none
    QString Unanswered;     // the listed file whose disk did not answer: the building pass stopped there
};

// Counts the file records of In, then (unless cancelled or failed, when the results stay as
// they were) clears the results and their counters and rebuilds them from In, seeking back
// to its start: a group entry per group record (expanded), a file entry per file record that
// names an existing regular file of the recorded size by an absolute path, and is not a file
// already in its group under another name (or the same). The folder part of each path is
// normalised by its text: "." and repeated "/" dropped, ".." resolved against the component
// before it (never above "/"), so "/p/x/../keep/a" is taken as "/p/keep/a". Each entry takes
// the identity the file at that path has now. File records before the first group record get
// a group of their own. ScanStatus.CancelProcess stops either pass before its next record; a
// trailing partial record is ignored.
TSessionCounts ReadSessionFile(QIODevice &In, TResultsModel &Model, const TSessionReadHooks &Hooks = {});

// Opens Path for reading without blocking on a FIFO, and only when it is a regular file.
// On failure returns false with a readable reason in Error.
bool OpenSessionFile(const QString &Path, QFile &File, QString &Error);
// The same as a descriptor (Path as bytes); -1 with Error on failure.
int OpenSessionFd(const QByteArray &Path, QString &Error);

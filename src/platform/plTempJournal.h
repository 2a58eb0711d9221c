#pragma once

// A record of the temporary names the program makes beside the user's files, written before
// each name exists and cleared when its step is over, so that a start after a kill can put
// every file back where it belongs and remove what is left over. The record lives in
// $XDG_STATE_HOME/paxmere (by default ~/.local/state/paxmere); it is written with plain
// appends, which a killed process cannot lose (the kernel keeps them).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// What a start does with a temporary name that is still recorded.
enum class TTempKind : char {
    Remove = 'r',  // a leftover copy or link: removed
    Restore = 'p', // the user's file moved aside: renamed back to Original when that name is free
    FromTrash = 't', // the user's file moved into a trash (Temporary, a full path, Folder empty)
                     // before its last look: moved back to Original (a full path), its
                     // information entry removed
    SwapBack = 'x' // a swap of the user's file (inode Inode) and its copy: when the user's file is
                   // under the temporary name it is swapped back; the copy is removed
};

namespace TempJournal {

// Where the record is kept.
QString FilePath();

// Records that Folder/Temporary is about to be made (Original: the user's file's name in the
// same folder, for Restore and SwapBack). Returns a key for Done; 0 when the record
// could not be written (the caller then does not make the name).
uint64_t Add(TTempKind Kind, const QByteArray &Folder, const QByteArray &Temporary,
             const QByteArray &Original = QByteArray(), uint64_t Inode = 0);
// The step of the temporary name is over; nothing is left to do for it. Gone: the name no
// longer exists (removed or renamed), or was never made; false when something else has it (a
// name taken by another file).
void Done(uint64_t Key, bool Gone = true);

// What a recovery did, for one notice.
struct TRecovery
{
    int Removed = 0;
    QStringList Restored; // full paths given back their files, as shown (stray bytes as \xHH)
    QStringList Left;     // the same for files left under a temporary name, with the reason
    bool Empty() const { return Removed == 0 && Restored.isEmpty() && Left.isEmpty(); }
};

// Handles every name a killed run left, then empties the record. Names still in use by this
// process are not touched. Runs on a worker: it touches the file system.
TRecovery Recover();

} // namespace TempJournal

/*
 * Finds duplicates by comparing files in pairs, and marks the records of the list as it goes. The
 * list is cut into runs of equal Key, the file size; within a run each file is opened once and
 * compared with the later ones still marked fkCandidate. A match changes the mark, which is also
 * what keeps a file from being compared again for another group.
 */
#include "ReferenceCompare.h"

#include <QFile>

#include <memory>
#include <set>

namespace {

constexpr qint64 kBlock = 262144;

// The files of a run stay open and are read again for each pair, so every block sets its own
// position.
bool ReadExactly(QFile &F, qint64 Offset, char *Buffer, qint64 Length)
{
    return F.seek(Offset) && F.read(Buffer, Length) == Length;
}

// 1 equal, -1 different; a short read is a difference.
int CompareFiles(QFile &A, QFile &B, qint64 Size, std::vector<char> &BufA, std::vector<char> &BufB)
{
    // A size of 600000 is read as 262144, 262144 and 75712 bytes. With size 0 nothing is read and
    // the files count as equal.
    for (qint64 Offset = 0; Offset < Size; Offset += kBlock) {
        const qint64 Length = std::min(kBlock, Size - Offset);
        if (!ReadExactly(A, Offset, BufA.data(), Length) || !ReadExactly(B, Offset, BufB.data(), Length)
            || std::memcmp(BufA.data(), BufB.data(), size_t(Length)) != 0)
            return -1;
    }
    return 1;
}

} // namespace

TReferenceResult ReferenceCompare(TIDSortedList &List)
{
    TReferenceResult R;
    std::vector<char> BufA(kBlock), BufB(kBlock);
    int32_t Group = 0;
    int32_t RunStart = 0;
    for (int32_t I = 0; I < List.Count(); ++I) {
        // Equal keys must be neighbours in the list. Keys 5, 5, 9 close a run at index 1 and
        // another at index 2.
        if (I + 1 < List.Count() && List.Items(I + 1).Key == List.Items(I).Key) {
            continue;
        }
        const int32_t First = RunStart, Last = I;
        RunStart = I + 1;
        // A run of one file is counted too, although it is never opened.
        R.FilesRead += Last - First + 1;
        if (First == Last)
            continue;
        std::vector<std::unique_ptr<QFile>> Files;
        std::set<std::pair<uint64_t, uint64_t>> Seen;
        for (int32_t K = First; K <= Last; ++K) {
            TFileData *Rec = List.GetItem(K);
            auto F = std::make_unique<QFile>(Rec->FullPath());
            // A second record with the same device and inode is the same file under another path,
            // so it is left out. Inode 0 is not used as an identity.
            const bool Twice = Rec->Inode != 0 && !Seen.insert({Rec->Device, Rec->Inode}).second;
            if (Twice || !F->open(QIODevice::ReadOnly)) {
                Rec->kind = fkNotOpened;
                F.reset();
            }
            // The empty pointer is stored as well, so that index K - First stays right; its
            // record's mark keeps it from being used.
            Files.push_back(std::move(F));
        }
        const qint64 Size = List.Items(First).Key;
        for (int32_t A = First; A <= Last; ++A) {
            TFileData *RA = List.GetItem(A);
            if (RA->kind != fkCandidate)
                continue;
            bool Any = false;
            for (int32_t B = A + 1; B <= Last; ++B) {
                TFileData *RB = List.GetItem(B);
                if (RB->kind != fkCandidate)
                    continue;
                if (CompareFiles(*Files[size_t(A - First)], *Files[size_t(B - First)], Size, BufA, BufB) == 1) {
                    RB->kind = fkDuplicate;
                    RB->gID = Group;
                    ++R.FilesFound;
                    R.DuplicateSize += RB->Size;
                    Any = true;
                }
            }
            if (Any) {
                // The first file is counted once, after its matches: three equal files of 10 bytes
                // give 3 files and 30 bytes.
                ++R.FilesFound;
                R.DuplicateSize += RA->Size;
                RA->kind = fkDuplicate;
                // The number moves on only when a group was found, so groups are numbered from 0
                // without gaps.
                RA->gID = Group++;
            }
        }
    }
    return R;
}

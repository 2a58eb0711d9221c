#pragma once

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

// A folder or file a search could not open or read, and why (the system's words for the error).
struct TUnreadPlace
{
    QString Path;
    QString Reason;
};

// The places a search could not open or read: every one counted, the first ones kept with
// their reasons. Any walking or comparing thread may add to it.
class TUnreadPlaces
{
public:
    static constexpr size_t kKept = 1000;

    // Path as the program carries it (a folder without its trailing delimiter); Error an errno value.
    void Add(const QString &Path, int Error);
    void Clear();
    int64_t Count() const;
    // The places kept, ordered by path, so that the same tree reads the same whichever thread met what.
    std::vector<TUnreadPlace> Kept() const;

private:
    mutable std::mutex FLock;
    int64_t FCount = 0;
    std::vector<TUnreadPlace> FKept;
};

// The system's text for an errno value ("Permission denied").
QString ErrorText(int Error);

// "1 folder or file could not be read" / "3 folders or files could not be read".
QString UnreadCountText(int64_t Count);
// The first Shown places, one a line as "path — reason" (paths as they are shown), and a last
// line "and N more." when Count goes beyond them.
QString UnreadListText(const std::vector<TUnreadPlace> &Places, int64_t Count, size_t Shown = 20);

#pragma once
// Writes the files of players who left on a thread of its own, so the game loop never waits on the disk for them.
// A leaving pawn's files are taken as bytes where it is torn down (PlayerFilesOf) and queued here; the saver writes
// them in the order they came, each file flushed once, and then flushes the players' folders. Until a player's files
// are in place IsSaving answers true, and the host lets that player join again only after: the join then reads what
// the last visit left. Finish writes whatever is still queued and ends the thread; the game's end calls it, so no
// leave is lost.
//
// Threads: the thread that tears pawns down (the main thread) queues and finishes; any thread may ask IsSaving; the
// saver's own thread writes. m_lock guards the queue, the counts of saves per player and the busy mark.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/worker_thread.h"
#include "player/user_files.h"

namespace Actors {

class CPlayerPawn;

class CPlayerFileSaver {
public:
    CPlayerFileSaver() = default;
    ~CPlayerFileSaver();
    CPlayerFileSaver(const CPlayerFileSaver&) = delete;
    CPlayerFileSaver& operator=(const CPlayerFileSaver&) = delete;

    // The files to write for the player; the saver's thread starts with the first of them.
    void Queue(uint32_t playerId, std::vector<UserFileSave> files);
    // A hook for the registry's pawns: the leaving pawn's files, queued.
    std::function<void(CPlayerPawn&)> SaveHook();
    // Whether a save of the player's files is queued or being written.
    bool IsSaving(uint32_t playerId) const;
    // Saves queued or being written.
    size_t Pending() const;
    // Writes everything queued, folders flushed, then ends the thread (a later Queue starts it again).
    void Finish();

private:
    struct Job {
        uint32_t m_playerId = 0;
        std::vector<UserFileSave> m_files;
    };

    // While no save arrives the thread looks at its running flag this often.
    static constexpr std::chrono::milliseconds kIdleWait{50};

    void ThreadMain(std::promise<void> finished);
    void Write(const Job& job);

    mutable std::mutex m_lock;
    std::condition_variable m_arrival;
    std::deque<Job> m_jobs;
    std::unordered_map<uint32_t, uint32_t> m_saving;  // player id -> its saves queued or being written
    CWorkerThread m_thread;
};

}  // namespace Actors

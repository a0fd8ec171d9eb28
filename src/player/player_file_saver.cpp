/*
 * Takes save jobs from the game's side and works them off in order on the worker thread. Queue and
 * the hook only push to m_jobs and raise the player's count in m_saving; ThreadMain pops one job
 * at a time, and Write puts it on disk and lowers the count. m_lock covers both containers but is
 * not held while files are written.
 */
#include "player/player_file_saver.h"

#include "player/player_file.h"
#include "player/player_pawn.h"

namespace Actors {

CPlayerFileSaver::~CPlayerFileSaver() { Finish(); }

void CPlayerFileSaver::Queue(uint32_t playerId, std::vector<UserFileSave> files)
{
    {
        std::scoped_lock lock(m_lock);
        m_jobs.push_back(Job{playerId, std::move(files)});
        // Counted under the same lock as the push, so IsSaving cannot miss a job already queued.
        // Two visits in quick succession make 2, and the player stays busy until both are written.
        ++m_saving[playerId];
    }
    m_arrival.notify_one();
    StartWorkerThread(m_thread, [this](std::promise<void> finished) { ThreadMain(std::move(finished)); });
}

std::function<void(CPlayerPawn&)> CPlayerFileSaver::SaveHook()
{
    return [this](CPlayerPawn& pawn) { Queue(pawn.GetId(), PlayerFilesOf(pawn)); };
}

bool CPlayerFileSaver::IsSaving(uint32_t playerId) const
{
    std::scoped_lock lock(m_lock);
    return m_saving.count(playerId) != 0;
}

size_t CPlayerFileSaver::Pending() const
{
    std::scoped_lock lock(m_lock);
    size_t pending = 0;
    for (const auto& [id, count] : m_saving) {
        pending += count;
    }
    return pending;
}

void CPlayerFileSaver::Finish()
{
    m_arrival.notify_one();
    // The thread writes what is queued before it leaves.
    m_thread.Stop();
}

void CPlayerFileSaver::ThreadMain(std::promise<void> finished)
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_lock);
            m_arrival.wait_for(lock, kIdleWait, [&] { return !m_jobs.empty() || !m_thread.IsRunning(); });
            // The queue is looked at before the running flag, so a stop drains the jobs first.
            if (m_jobs.empty()) {
                if (!m_thread.IsRunning()) {
                    break;
                }
                continue;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Write(job);
    }
    finished.set_value();
}

void CPlayerFileSaver::Write(const Job& job)
{
    for (const UserFileSave& file : job.m_files) {
        WriteUserFile(file, Util::FolderSync::kByCaller);
    }
    // The files are in place: the player may come back while the folders' entries are flushed behind them.
    {
        std::scoped_lock lock(m_lock);
        auto found = m_saving.find(job.m_playerId);
        if (found != m_saving.end() && --found->second == 0) {
            m_saving.erase(found);
        }
    }
    SyncFoldersOf(job.m_files);
}

}  // namespace Actors

/*
 * Fronts the world's job pool with submit, wait and progress operations on one shared instance.
 * Jobs submitted between BeginCounting and EndCounting raise a pending count that falls as they
 * finish, and LoadingPercent sets it against the total fixed at the end.
 */
#include "world/game_loader.h"

namespace App {

CGameLoader& CGameLoader::Get()
{
    static CGameLoader s_loader;
    return s_loader;
}

void CGameLoader::Init() { m_pool.Init(); }

int32_t CGameLoader::ReleasePool()
{
    // The flag goes down before the pool stops, so that a thread in WaitForJob can give up.
    m_running.store(0);
    m_pool.Release();
    m_counting.store(0);
    m_pending.store(0);
    return m_total.exchange(0);
}

void CGameLoader::EnterGame()
{
    m_running.store(1);
    m_pool.StartThreads();
}

void CGameLoader::LeaveGame()
{
    m_running.store(0);
    m_pool.StopThreads();
    m_counting.store(0);
    m_pending.store(0);
    m_total.store(0);
}

std::future<void> CGameLoader::SubmitJob(std::function<void()> job)
{
    return m_pool.m_chunkThread.Submit(Counted(std::move(job)));
}

std::future<void> CGameLoader::SubmitPriorityJob(int priority, Multiverse::CUWorker::Job job,
                                                   std::optional<Math::VectorInt3> chunk)
{
    return m_pool.Submit(priority, Counted(std::move(job)), chunk);
}

bool CGameLoader::WaitForJob(const std::future<void>& future) const
{
    // Readiness is tested before the flag, so a finished job still answers true after leaving; an
    // invalid future answers false at once.
    while (future.valid()) {
        if (future.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) {
            return true;
        }
        if (m_running.load() == 0) {
            return false;
        }
    }
    return false;
}

void CGameLoader::BeginCounting()
{
    m_counting.store(1);
    m_total.store(0);
    m_pending.store(0);
    m_submitted.store(0);
}

bool CGameLoader::CountWait()
{
    if (m_counting.load() == 0) {
        return false;
    }
    m_pending.fetch_add(1);
    m_submitted.fetch_add(1);
    return true;
}

void CGameLoader::EndCounting()
{
    m_total.store(m_submitted.load());
    m_counting.store(0);
}

float CGameLoader::LoadingPercent() const
{
    const int32_t total = m_total.load();
    if (total == 0) {
        return 0.0f;
    }
    // With 40 counted and 10 pending: (1 - 10 / 40) * 100 = 75.
    return (1.0f - static_cast<float>(m_pending.load()) / static_cast<float>(total)) * 100.0f;
}

}  // namespace App

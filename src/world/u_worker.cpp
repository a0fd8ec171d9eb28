/*
 * Runs the world's background jobs on polling worker threads fed by one queue per priority, and on
 * a separate chunk thread with a ring of its own. A pool job is counted and queued in one step,
 * picked by TryPop under the scheduler mutex, run without it, and taken off the count by
 * FinishJob. The scheduling rests on one difference: a priority's pending count less its queue
 * length is the number of its jobs now running. Init makes the thread records that StartThreads
 * launches, so it has to come first.
 */
#include "world/u_worker.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "graphics/graphics_builder.h"
#include "platform/service_locator.h"

namespace Multiverse {

// Each queue keeps the address of its own wake record. The records are declared ahead of the
// queues, so they are built before them and destroyed after them.
CUWorker::CUWorker()
    : m_queues{CLockedQueue<PoolJob>(&m_queueWake[0]), CLockedQueue<PoolJob>(&m_queueWake[1]),
               CLockedQueue<PoolJob>(&m_queueWake[2]), CLockedQueue<PoolJob>(&m_queueWake[3])}
{
}

CUWorker::~CUWorker() { Release(); }

Graphics::CGraphicsBuilder* CUWorker::NewBuilder()
{
    if (App::CServiceLocator::Get().m_graphics == nullptr) {
        return nullptr;
    }
    Graphics::CGraphicsBuilder* pBuilder = Graphics::CGraphicsBuilder::Allocate();
    pBuilder->Init();
    return pBuilder;
}

void CUWorker::Init()
{
    m_chunkThread.m_builder = NewBuilder();
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // worker. With 4 hardware threads the default of 4 falls to 2, with 12 it stays 4. The upper
    // bound of 255 fits the 8-bit count.
    const uint32_t hardware = m_hardwareThreads != 0 ? m_hardwareThreads : std::thread::hardware_concurrency();
    const uint32_t limit = std::clamp<uint32_t>(hardware / 2, 1, 255);
    m_threadCount = static_cast<uint8_t>(std::min<uint32_t>(m_threadCount, limit));
    m_threads = std::make_unique<CThread[]>(m_threadCount);
    m_threadRecords = m_threadCount;
    for (uint32_t i = 0; i < m_threadRecords; ++i) {
        CThread& thread = m_threads[i];
        thread.m_index = i;
        thread.m_owner = this;
        thread.m_builder = NewBuilder();
    }
}

// Each thread is stopped before its builder goes, since a running job holds that pointer. The
// records are freed last because the thread functions refer to them.
void CUWorker::Release()
{
    DropQueued();
    for (uint32_t i = 0; i < m_threadRecords; ++i) {
        CThread& thread = m_threads[i];
        thread.m_handle.Stop();
        if (thread.m_builder != nullptr) {
            thread.m_builder->Release();
            thread.m_builder = nullptr;
        }
    }
    m_chunkThread.Clear();
    m_chunkThread.m_handle.Stop();
    if (m_chunkThread.m_builder != nullptr) {
        m_chunkThread.m_builder->Release();
        m_chunkThread.m_builder = nullptr;
    }
    m_threads.reset();
    m_threadRecords = 0;
}

namespace {

// Whether the 3 x 3 chunk columns around two priority-1 jobs' chunks meet.
bool ReachesMeet(const std::optional<Math::VectorInt3>& a, const std::optional<Math::VectorInt3>& b)
{
    // Centres at x 0 and 2 share column 1 and so meet; at 0 and 3 they cover -1 to 1 and 2 to 4
    // and are apart. Height plays no part.
    return !a || !b || (std::abs(a->x - b->x) <= 2 && std::abs(a->z - b->z) <= 2);
}

// Against an empty list the answer is no, even for a job that names no chunk, so such a job can
// start once nothing it would meet is running or ahead of it.
bool MeetsAny(const std::optional<Math::VectorInt3>& chunk, const std::vector<std::optional<Math::VectorInt3>>& others)
{
    return std::any_of(others.begin(), others.end(),
                       [&](const std::optional<Math::VectorInt3>& other) { return ReachesMeet(chunk, other); });
}

}  // namespace

std::future<void> CUWorker::Submit(int priority, Job job, std::optional<Math::VectorInt3> chunk)
{
    PoolJob entry;
    entry.m_function = std::move(job);
    entry.m_chunk = chunk;
    std::future<void> future = entry.m_promise.get_future();
    // The count and the queue change under one hold of the mutex; otherwise TryPop could take a
    // job still being queued for a running one.
    std::scoped_lock lock(m_schedulerMutex);
    m_pending[priority].fetch_add(1);
    m_queues[priority].Push(std::move(entry));
    return future;
}

// The caller holds m_schedulerMutex, so no job is queued or taken between the checks and the pop.
bool CUWorker::TryPop(int priority, PoolJob& out)
{
    for (int i = 0; i < kPriorityCount; ++i) {
        if (i == priority) {
            continue;
        }
        const uint32_t pending = m_pending[i].load();
        // A lower number waiting or running holds back every later phase; a job of any other priority that has
        // left its queue is running.
        if (i < priority && pending != 0) {
            return false;
        }
        // With 3 pending and 2 in the queue, one job is running and this priority has to wait.
        // Jobs of a higher number may wait in their queue without holding it back.
        if (pending != m_queues[i].Count()) {
            return false;
        }
    }
    if (priority != kReachingPriority) {
        return m_queues[priority].TryPop(out);
    }
    // The oldest waiting job whose columns meet neither a running job's nor those of a job waiting before it.
    std::vector<std::optional<Math::VectorInt3>> earlier;
    int looked = 0;
    // With a job running at x 0 and others waiting at x 2, 4 and 10 (same z), the first meets the
    // running one and the second meets the first, so both are noted in earlier; the third is
    // taken. Noting the skipped jobs keeps a later one from overtaking a job it meets.
    const auto free = [&](const PoolJob& job) {
        if (looked++ >= kReachLookahead) {
            return false;
        }
        if (MeetsAny(job.m_chunk, m_reaching) || MeetsAny(job.m_chunk, earlier)) {
            earlier.push_back(job.m_chunk);
            return false;
        }
        return true;
    };
    if (!m_queues[priority].TryPopFirst(free, out)) {
        return false;
    }
    m_reaching.push_back(out.m_chunk);
    return true;
}

void CUWorker::FinishJob(int priority, const std::optional<Math::VectorInt3>& chunk)
{
    // Two running jobs never hold equal entries, since equal chunks meet, so the search finds the
    // right one.
    if (priority == kReachingPriority) {
        std::scoped_lock lock(m_schedulerMutex);
        const auto running = std::find(m_reaching.begin(), m_reaching.end(), chunk);
        if (running != m_reaching.end()) {
            m_reaching.erase(running);
        }
    }
    m_pending[priority].fetch_sub(1);
}

void CUWorker::StartThreads()
{
    StartWorkerThread(m_chunkThread.m_handle,
                      [this](std::promise<void> finished) { m_chunkThread.Run(std::move(finished)); });
    for (uint32_t i = 0; i < m_threadRecords; ++i) {
        CThread& thread = m_threads[i];
        StartWorkerThread(thread.m_handle, [&thread](std::promise<void> finished) { thread.Run(std::move(finished)); });
    }
}

void CUWorker::StopThreads()
{
    StopWorkers();
    m_chunkThread.m_handle.Stop();
    DropQueued();
    m_chunkThread.Clear();
    // Dropped jobs never reach FinishJob and are still counted. Left so, the counts would no
    // longer match the empty queues and TryPop would refuse the other priorities in the next game.
    for (std::atomic<uint32_t>& pending : m_pending) {
        pending.store(0);
    }
    std::scoped_lock lock(m_schedulerMutex);
    m_reaching.clear();
}

void CUWorker::StopWorkers()
{
    for (uint32_t i = 0; i < m_threadRecords; ++i) {
        m_threads[i].m_handle.Stop();
    }
}

void CUWorker::DropQueued()
{
    // What a dropped job captured is destroyed under this mutex, so its destructors must not call
    // Submit, which takes the same one.
    std::scoped_lock lock(m_schedulerMutex);
    for (CLockedQueue<PoolJob>& queue : m_queues) {
        PoolJob dropped;
        while (queue.TryPop(dropped)) {
        }
    }
}

void CUWorker::CThread::Run(std::promise<void> finished)
{
    while (m_handle.IsRunning()) {
        bool ran = false;
        for (int priority = 0; priority < kPriorityCount && !ran; ++priority) {
            PoolJob job;
            {
                std::scoped_lock lock(m_owner->m_schedulerMutex);
                if (!m_owner->TryPop(priority, job)) {
                    continue;
                }
            }
            // The mutex is free here, so a job may submit further jobs.
            job.m_function(m_builder);
            // The future is ready before the count falls: a waiter that wakes at once may still
            // see this job in Pending.
            job.m_promise.set_value();
            m_owner->FinishJob(priority, job.m_chunk);
            ran = true;
        }
        if (ran) {
            std::this_thread::yield();
        } else {
            // Idle workers poll, so a new job may lie for about kIdleSleep before one looks.
            std::this_thread::sleep_until(std::chrono::steady_clock::now() + kIdleSleep);
        }
    }
    finished.set_value();
}

std::future<void> CUWorker::CChunkThread::Push(ChunkJob job)
{
    std::future<void> future = job.m_promise.get_future();
    m_ring.Push(std::move(job));
    return future;
}

std::future<void> CUWorker::CChunkThread::Submit(std::function<void()> job)
{
    ChunkJob entry;
    entry.m_plain = std::move(job);
    return Push(std::move(entry));
}

std::future<void> CUWorker::CChunkThread::SubmitBuild(Job job)
{
    ChunkJob entry;
    entry.m_build = std::move(job);
    return Push(std::move(entry));
}

void CUWorker::CChunkThread::Run(std::promise<void> finished)
{
    while (m_handle.IsRunning()) {
        // The wait is bounded so that the loop looks at IsRunning again even when no job comes.
        if (!m_ring.WaitForItems(kIdleSleep)) {
            continue;
        }
        ChunkJob job;
        // Release clears the ring while this thread may still run, so an item just seen can be
        // gone.
        if (!m_ring.TryPop(job)) {
            continue;
        }
        // Submit fills m_plain and SubmitBuild fills m_build; the one that is set decides the
        // call. With neither set the promise is still kept.
        if (job.m_build) {
            job.m_build(m_builder);
        } else if (job.m_plain) {
            job.m_plain();
        }
        job.m_promise.set_value();
    }
    finished.set_value();
}

void CUWorker::CChunkThread::Clear()
{
    ChunkJob dropped;
    while (m_ring.TryPop(dropped)) {
    }
}

}  // namespace Multiverse

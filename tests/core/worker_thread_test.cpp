/*
 * Tests the start and stop contract of a worker thread handle with a job that spins until
 * IsRunning turns false. Counters captured by reference show how many threads entered the job and
 * whether one is still looping. Each test stops the handle before it returns, since the job uses
 * locals of the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/worker_thread.h"

namespace {

// A job whose loop counts passes until its handle is cleared.
std::function<void(std::promise<void>)> CountingJob(CWorkerThread& handle, std::atomic<int>& starts,
                                                     std::atomic<int>& passes)
{
    return [&handle, &starts, &passes](std::promise<void> done) {
        ++starts;
        while (handle.IsRunning()) {
            ++passes;
            std::this_thread::yield();
        }
        // Fulfilled only after the loop, so the promise marks the point where the job has finished
        // with the shared counters.
        done.set_value();
    };
}

TEST(WorkerThread, StartingARunningHandleAgainStartsNoSecondThread)
{
    CWorkerThread handle;
    std::atomic<int> starts{0};
    std::atomic<int> passes{0};
    StartWorkerThread(handle, CountingJob(handle, starts, passes));
    StartWorkerThread(handle, CountingJob(handle, starts, passes));
    // Waiting for a first pass makes sure the job is in its loop before Stop is called.
    while (passes.load() == 0) {
        std::this_thread::yield();
    }
    handle.Stop();
    EXPECT_EQ(starts.load(), 1);
    EXPECT_FALSE(handle.IsRunning());
}

TEST(WorkerThread, AStoppedThreadHasLeftItsLoopAndCanStartAgain)
{
    CWorkerThread handle;
    std::atomic<int> starts{0};
    std::atomic<int> passes{0};
    StartWorkerThread(handle, CountingJob(handle, starts, passes));
    // Stop follows at once here, perhaps before the loop made a pass; the final count of 2 shows
    // that both jobs still ran.
    handle.Stop();
    const int after = passes.load();
    std::this_thread::yield();
    EXPECT_EQ(passes.load(), after);

    StartWorkerThread(handle, CountingJob(handle, starts, passes));
    handle.Stop();
    EXPECT_EQ(starts.load(), 2);
}

TEST(WorkerThread, StoppingAHandleThatNeverRanReturns)
{
    CWorkerThread handle;
    handle.Stop();
    EXPECT_FALSE(handle.IsRunning());
}

}  // namespace

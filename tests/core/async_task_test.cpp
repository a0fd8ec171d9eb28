/*
 * Checks that a task's Poll answers 0 while its future is pending, 1 on the first call after it is
 * ready, and 2 from then on.
 */
#include <gtest/gtest.h>

#include <future>

#include "core/async_task.h"

namespace {

TEST(AsyncTask, PollAnswersPendingThenJustReadyOnceThenWasReady)
{
    std::promise<int> promise;
    CAsyncTask<int> task(promise.get_future());
    EXPECT_EQ(task.Poll(), 0);
    EXPECT_EQ(task.Poll(), 0);
    promise.set_value(7);
    EXPECT_EQ(task.Poll(), 1);
    EXPECT_EQ(task.Take(), 7);
    EXPECT_EQ(task.Poll(), 2);
    EXPECT_EQ(task.Poll(), 2);
    task.Reset();
    EXPECT_EQ(task.Poll(), 0);
}

TEST(AsyncTask, WorksWithAsyncLaunchedJobs)
{
    CAsyncTask<int> task(std::async(std::launch::async, [] { return 3; }));
    int answer = 0;
    // The 1 comes only once, so the loop keeps the answer for the check below.
    while ((answer = task.Poll()) == 0) {
        std::this_thread::yield();
    }
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(task.Take(), 3);
}

}  // namespace

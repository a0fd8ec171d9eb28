/*
 * Tests the containers that carry work between threads: a growing ring, a locked queue built on a
 * wake record, and a locked map. The ring tests run on one thread and look at order, growth and
 * the release of popped values. The queue tests use real producer threads, joined before the test
 * ends because they hold the queue by reference.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/locked_map.h"
#include "core/locked_queue.h"
#include "core/ring_queue.h"

namespace {

// Empties the ring through Pop, oldest first, so that a test can compare its whole content and
// order at once.
std::vector<int> Drain(CRingQueue<int>& ring)
{
    std::vector<int> out;
    int value = 0;
    while (ring.Pop(value)) {
        out.push_back(value);
    }
    return out;
}

TEST(RingQueue, HoldsThreeInFourSlotsThenDoublesKeepingOrder)
{
    CRingQueue<int> ring;
    EXPECT_EQ(ring.Capacity(), 4u);
    for (int i = 1; i <= 3; ++i) {
        ring.Push(i);
    }
    // One slot stays free, so four slots are full at three items; the growth to eight happens in
    // the next Push, not here.
    EXPECT_TRUE(ring.IsFull());
    EXPECT_EQ(ring.Capacity(), 4u);
    ring.Push(4);
    EXPECT_EQ(ring.Capacity(), 8u);
    EXPECT_EQ(Drain(ring), (std::vector<int>{1, 2, 3, 4}));
}

TEST(RingQueue, GrowthWhileWrappedKeepsOrder)
{
    CRingQueue<int> ring;
    ring.Push(1);
    ring.Push(2);
    int out = 0;
    ring.Pop(out);
    ring.Pop(out);
    // Head and tail now sit at slot 2: the next three wrap around the end.
    for (int i = 3; i <= 7; ++i) {
        // 3, 4 and 5 fill slots 2, 3 and 0, and pushing 6 then has to grow a ring whose content is
        // in two parts. A plain copy of the slots would break the order.
        ring.Push(i);
    }
    EXPECT_EQ(Drain(ring), (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST(RingQueue, PopFirstTakesTheOldestAcceptedAndTheRestKeepTheirOrder)
{
    CRingQueue<int> ring;
    for (int i = 1; i <= 4; ++i) {
        ring.Push(i);
    }
    int out = 0;
    ring.Pop(out);
    ring.Pop(out);
    for (int i = 5; i <= 7; ++i) {
        ring.Push(i);  // wraps around the end of the eight slots
    }
    std::vector<int> asked;
    EXPECT_TRUE(ring.PopFirst(
        [&](int value) {
            // Recording each value offered shows that the search goes from oldest to newest and
            // stops at the first match: 4 is even but not above 4, so 6 is taken and 7 is never
            // asked about.
            asked.push_back(value);
            return value % 2 == 0 && value > 4;
        },
        out));
    EXPECT_EQ(out, 6);
    EXPECT_EQ(asked, (std::vector<int>{3, 4, 5, 6}));
    EXPECT_FALSE(ring.PopFirst([](int value) { return value > 9; }, out));
    // One more push after the removal from the middle shows that the gap was closed and the tail
    // still stands right behind 7.
    ring.Push(8);
    EXPECT_EQ(Drain(ring), (std::vector<int>{3, 4, 5, 7, 8}));
}

TEST(RingQueue, PopLetsGoOfSharedObjects)
{
    CRingQueue<std::shared_ptr<int>> ring;
    auto shared = std::make_shared<int>(5);
    ring.Push(shared);
    std::shared_ptr<int> out;
    ring.Pop(out);
    // With this reference dropped, a count of 1 proves that the popped slot no longer holds a
    // copy.
    out.reset();
    EXPECT_EQ(shared.use_count(), 1);
}

TEST(LockedQueue, APushWakesTheWaitingConsumer)
{
    CWakeRecord wake;
    CLockedQueue<int> queue(&wake);
    std::thread producer([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queue.Push(42);
    });
    // Generous limit: the test proves the wake-up, it does not time it.
    EXPECT_TRUE(queue.WaitForItems(std::chrono::seconds(30)));
    int value = 0;
    EXPECT_TRUE(queue.TryPop(value));
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(queue.TryPop(value));
    producer.join();
}

TEST(LockedQueue, ManyProducersLoseNothing)
{
    CWakeRecord wake;
    CLockedQueue<int> queue(&wake);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&queue, t] {
            for (int i = 0; i < 1000; ++i) {
                // Each producer has its own range, 0 to 999, 1000 to 1999 and so on, so the 4000
                // values are all different and one flag per value can show a loss.
                queue.Push(t * 1000 + i);
            }
        });
    }
    for (auto& producer : producers) {
        producer.join();
    }
    EXPECT_EQ(queue.Count(), 4000u);
    std::vector<bool> seen(4000);
    int value = 0;
    while (queue.TryPop(value)) {
        seen[static_cast<size_t>(value)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4000);
}

TEST(LockedMap, VisitEraseAndForEach)
{
    CLockedMap<int, std::shared_ptr<int>> map;
    map.Insert(1, std::make_shared<int>(10));
    map.Insert(2, std::make_shared<int>(20));
    EXPECT_TRUE(map.VisitDirect(1, [](std::shared_ptr<int>& value) { *value += 1; }));
    EXPECT_FALSE(map.VisitDirect(3, [](std::shared_ptr<int>&) {}));
    int sum = 0;
    // The visitor above raised 10 to 11 in place, so the sum is 11 + 20 = 31.
    map.ForEach([&sum](int, const std::shared_ptr<int>& value) { sum += *value; });
    EXPECT_EQ(sum, 31);
    std::shared_ptr<int> out;
    EXPECT_EQ(map.Erase(1, out), 1);
    EXPECT_EQ(*out, 11);
    EXPECT_EQ(map.Erase(1, out), 0);
    EXPECT_EQ(map.Size(), 1u);
}

}  // namespace

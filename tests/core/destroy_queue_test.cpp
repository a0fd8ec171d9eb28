/*
 * Checks when a queue of retired objects lets them go. Push stamps an entry with the current
 * frame, AdvanceFrame moves the frame on, and ReleaseAged releases and destroys the entries that
 * are old enough and returns their number. DrainAll does the same without regard to age. The tests
 * read the order from a log shared by the tracked objects.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/aligned_heap.h"
#include "core/destroy_queue.h"

namespace {

// Records the order objects are released and destroyed in.
class CTracked : public IObject {
public:
    CTracked(int id, std::vector<int>& log) : m_id(id), m_log(log) {}
    // Release logs the id and destruction its negative, so one object handled properly leaves the
    // pair 1, -1.
    ~CTracked() override { m_log.push_back(-m_id); }
    void Release() override { m_log.push_back(m_id); }

private:
    int m_id;
    std::vector<int>& m_log;
};

CDestroyQueue::Entry EntryOf(IObject* pObject)
{
    CDestroyQueue::Entry entry;
    entry.m_label = "Test Object: ";
    entry.m_object = pObject;
    return entry;
}

TEST(DestroyQueue, AnEntryIsReleasedOnlyOnceMoreThanTenFramesOld)
{
    std::vector<int> log;
    CDestroyQueue queue;
    for (int i = 0; i < 5; ++i) {
        queue.AdvanceFrame();
    }
    queue.Push(EntryOf(NewAligned<CTracked>(1, log)));  // stamped at frame 5
    // The checks run at frames 6 to 15, where the entry is at most 10 frames old.
    for (int frame = 5; frame < 15; ++frame) {
        queue.AdvanceFrame();
        EXPECT_EQ(queue.ReleaseAged(), 0u) << "at frame " << queue.Frame();
    }
    queue.AdvanceFrame();  // frame 16 = 5 + 11
    EXPECT_EQ(queue.ReleaseAged(), 1u);
    EXPECT_EQ(log, (std::vector<int>{1, -1}));
}

// Everything old enough goes at one look, in push order, however many there are (a player's leave retires dozens);
// what is younger waits.
TEST(DestroyQueue, ReleasesEveryAgedEntryAtOnceInPushOrderAcrossGrowth)
{
    std::vector<int> log;
    CDestroyQueue queue;
    for (int i = 1; i <= 400; ++i) {
        queue.Push(EntryOf(NewAligned<CTracked>(i, log)));
    }
    // An entry without an object is not queued, so the count stays at 400.
    queue.Push(EntryOf(nullptr));
    EXPECT_EQ(queue.Count(), 400u);
    queue.AdvanceFrame();
    // Stamped at frame 1, one later than the others. After ten more frames the queue is at frame
    // 11, so the first 400 are 11 frames old and this one is 10.
    queue.Push(EntryOf(NewAligned<CTracked>(401, log)));
    for (int i = 0; i < 10; ++i) {
        queue.AdvanceFrame();
    }
    EXPECT_EQ(queue.ReleaseAged(), 400u);
    ASSERT_EQ(log.size(), 800u);
    for (int i = 1; i <= 400; ++i) {
        EXPECT_EQ(log[2 * (i - 1)], i);
        EXPECT_EQ(log[2 * (i - 1) + 1], -i);
    }
    EXPECT_EQ(queue.Count(), 1u);
    queue.AdvanceFrame();
    EXPECT_EQ(queue.ReleaseAged(), 1u);
}

TEST(DestroyQueue, TheExitDrainReleasesYoungEntriesToo)
{
    std::vector<int> log;
    CDestroyQueue queue;
    queue.Push(EntryOf(NewAligned<CTracked>(1, log)));
    queue.Push(EntryOf(NewAligned<CTracked>(2, log)));
    queue.DrainAll();
    EXPECT_EQ(log, (std::vector<int>{1, -1, 2, -2}));
    EXPECT_EQ(queue.Count(), 0u);
}

}  // namespace

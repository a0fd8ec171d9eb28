#include <gtest/gtest.h>

#include <vector>

#include "core/aligned_heap.h"
#include "core/destroy_queue.h"

namespace {

// Records the order objects are released and destroyed in.
class CTracked : public IObject {
public:
    CTracked(int id, std::vector<int>& log) : m_id(id), m_log(log) {}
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
    for (int frame = 5; frame < 15; ++frame) {
        queue.AdvanceFrame();
        EXPECT_FALSE(queue.ReleaseOne()) << "at frame " << queue.Frame();
    }
    queue.AdvanceFrame();  // frame 16 = 5 + 11
    EXPECT_TRUE(queue.ReleaseOne());
    EXPECT_EQ(log, (std::vector<int>{1, -1}));
}

TEST(DestroyQueue, ReleasesAtMostOnePerCallInPushOrderAcrossGrowth)
{
    std::vector<int> log;
    CDestroyQueue queue;
    for (int i = 1; i <= 4; ++i) {
        queue.Push(EntryOf(NewAligned<CTracked>(i, log)));
    }
    queue.Push(EntryOf(nullptr));
    EXPECT_EQ(queue.Count(), 4u);
    for (int i = 0; i < 11; ++i) {
        queue.AdvanceFrame();
    }
    for (int i = 1; i <= 4; ++i) {
        EXPECT_TRUE(queue.ReleaseOne());
        EXPECT_EQ(log.back(), -i);
    }
    EXPECT_FALSE(queue.ReleaseOne());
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

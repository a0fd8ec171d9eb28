#include <gtest/gtest.h>

#include "graphics/vk_descriptor_heap.h"
#include "graphics/vk_graphics.h"

namespace {

TEST(DescriptorHeapTest, ObjectsWritingInOrderTakeTheSlotsFromTheTopDown)
{
    Graphics::CVkDescriptorHeap heap;
    for (int object = 0; object < 3; ++object) {
        heap.Reserve();
    }
    EXPECT_EQ(heap.m_reservedCount, 3u);
    ASSERT_TRUE(heap.Create(heap.m_reservedCount, true));
    EXPECT_EQ(heap.Take(), 2u);
    EXPECT_EQ(heap.Take(), 1u);
    EXPECT_EQ(heap.Take(), 0u);
    EXPECT_EQ(heap.m_nextIndex, 0u);
    // An object made after the heaps exist gets no slot rather than another object's.
    EXPECT_EQ(heap.Take(), Graphics::CVkDescriptorHeap::kUnassigned);
    EXPECT_EQ(heap.Slot(Graphics::CVkDescriptorHeap::kUnassigned), nullptr);
    ASSERT_NE(heap.Slot(2), nullptr);
    EXPECT_EQ(heap.Slot(3), nullptr);
}

// Objects made after the heap exists (a test's own targets, a late emitter) reserve and then take: each gets a slot
// of its own, never one an earlier object holds.
TEST(DescriptorHeapTest, AReservationAfterTheHeapExistsAddsASlotOfItsOwn)
{
    Graphics::CVkDescriptorHeap heap;
    heap.Reserve();
    heap.Reserve();
    ASSERT_TRUE(heap.Create(heap.m_reservedCount, true));
    EXPECT_EQ(heap.Take(), 1u);
    heap.Reserve();
    heap.Reserve();
    EXPECT_EQ(heap.Take(), 0u);
    EXPECT_EQ(heap.Take(), 2u);
    EXPECT_EQ(heap.Take(), 3u);
    EXPECT_EQ(heap.Take(), Graphics::CVkDescriptorHeap::kUnassigned);
    EXPECT_NE(heap.Slot(3), nullptr);
    EXPECT_EQ(heap.Slot(4), nullptr);
}

TEST(DescriptorHeapTest, NothingReservedMakesNoHeap)
{
    Graphics::CVkDescriptorHeap heap;
    EXPECT_FALSE(heap.Create(heap.m_reservedCount, true));
    EXPECT_FALSE(heap.Exists());
    EXPECT_EQ(heap.Slot(0), nullptr);
}

TEST(TopologyTest, EngineTopologiesMapToVulkan)
{
    EXPECT_EQ(Graphics::MapTopology(0), VK_PRIMITIVE_TOPOLOGY_POINT_LIST);
    EXPECT_EQ(Graphics::MapTopology(1), VK_PRIMITIVE_TOPOLOGY_LINE_LIST);
    EXPECT_EQ(Graphics::MapTopology(2), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    EXPECT_EQ(Graphics::MapTopology(3), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP);
    EXPECT_EQ(Graphics::MapTopology(7), VK_PRIMITIVE_TOPOLOGY_PATCH_LIST);
    EXPECT_EQ(Graphics::MapTopology(8), VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
}

}  // namespace

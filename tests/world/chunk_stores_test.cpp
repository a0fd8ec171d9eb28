/*
 * Checks the small containers a chunk keeps beside its cells: the byte record of a storage block's
 * slots, the map keyed by cell, and the open-addressing set of cell numbers. The storage tests pin
 * the byte layout and the rules for putting and taking items. The set tests pin exact capacities
 * and counts, since growing, shrinking and probing all depend on how full the table is.
 */
#include <gtest/gtest.h>

#include "world/chunk_stores.h"

namespace {

using Actors::BlockStorageData;
using Actors::InvSlot;
using Physics::COpenHashSet;

TEST(BlockStorageData, SlotsSitRowAfterRowFiveBytesEach)
{
    BlockStorageData data;
    // A slot starts at row * 30 + column * 5, so (5, 5) is at 175 and (1, 0) at 30. The count
    // comes first, then the item id in four bytes with the lowest first; the last slot ends at
    // byte 179.
    ASSERT_TRUE(data.PutExactly(5, 5, 0x01020304, 7));
    EXPECT_EQ(data.m_bytes[175], 7);
    EXPECT_EQ(data.m_bytes[176], 0x04);
    EXPECT_EQ(data.m_bytes[179], 0x01);
    ASSERT_TRUE(data.PutExactly(1, 0, 9, 1));
    EXPECT_EQ(data.m_bytes[30], 1);
    EXPECT_EQ(data.m_bytes[31], 9);
}

TEST(BlockStorageData, PutAndTakeFollowTheStackLimit)
{
    BlockStorageData data;
    ASSERT_TRUE(data.PutExactly(0, 0, 3, 60));
    // 60 + 10 would pass the stack limit of 64, so the exact form refuses and changes nothing. The
    // next line is refused for its different item, though one more would fit.
    EXPECT_FALSE(data.PutExactly(0, 0, 3, 10));
    EXPECT_FALSE(data.PutExactly(0, 0, 4, 1));
    InvSlot slot;
    ASSERT_TRUE(data.ReadSlot(0, 0, slot));
    EXPECT_EQ(slot.m_count, 60);

    uint8_t overflow = 0;
    // The clamped form fills the slot with the 4 that fit and reports the other 6 as overflow.
    ASSERT_TRUE(data.PutClamped(0, 0, 3, 10, overflow));
    EXPECT_EQ(overflow, 6);
    ASSERT_TRUE(data.ReadSlot(0, 0, slot));
    EXPECT_EQ(slot.m_count, 64);

    ASSERT_TRUE(data.PutExactly(2, 2, 8, 4));
    EXPECT_FALSE(data.TakeExactly(2, 2, 10));
    uint8_t missing = 0;
    // Taking from a copy leaves the original's 4 items for the exact take further down. Here 10
    // are asked for and 4 are there, so 6 are missing, and the emptied slot loses its item id as
    // well.
    BlockStorageData copy = data;
    ASSERT_TRUE(copy.TakeUpTo(2, 2, 10, missing));
    EXPECT_EQ(missing, 6);
    ASSERT_TRUE(copy.ReadSlot(2, 2, slot));
    EXPECT_EQ(slot.m_count, 0);
    EXPECT_EQ(slot.m_itemId, 0);

    ASSERT_TRUE(data.TakeExactly(2, 2, 4));
    ASSERT_TRUE(data.ReadSlot(2, 2, slot));
    EXPECT_EQ(slot.m_count, 0);
    EXPECT_EQ(slot.m_itemId, 0);
}

// Rows and columns arrive from peers: anything past 5 is refused before it can index the record.
TEST(BlockStorageData, OutOfRangeSlotsAreRefusedAndTouchNothing)
{
    BlockStorageData data;
    uint8_t scratch = 0;
    InvSlot slot;
    EXPECT_FALSE(data.PutExactly(6, 0, 1, 1));
    // Column 6 needs its own check: 6 * 5 is 30, the offset of row 1, column 0, so the write would
    // land in another slot without leaving the record.
    EXPECT_FALSE(data.PutExactly(0, 6, 1, 1));
    EXPECT_FALSE(data.PutClamped(0xFFFFFFFF, 0, 1, 1, scratch));
    EXPECT_FALSE(data.TakeExactly(7, 7, 1));
    EXPECT_FALSE(data.TakeUpTo(0, 36, 1, scratch));
    EXPECT_FALSE(data.ReadSlot(6, 6, slot));
    for (uint8_t byte : data.m_bytes) {
        EXPECT_EQ(byte, 0);
    }
}

TEST(BlockStorageData, ForEachSlotWalksRowsThenColumns)
{
    BlockStorageData data;
    // Filled in the opposite order to the walk, so the result 6, 5 shows slot order and not
    // insertion order. Empty slots are visited too, hence the test for id 0.
    ASSERT_TRUE(data.PutExactly(2, 2, 5, 1));
    ASSERT_TRUE(data.PutExactly(0, 3, 6, 1));
    std::vector<int32_t> ids;
    data.ForEachSlot([&](const InvSlot& slot) {
        if (slot.m_itemId != 0) {
            ids.push_back(slot.m_itemId);
        }
    });
    EXPECT_EQ(ids, (std::vector<int32_t>{6, 5}));
}

TEST(CellIndexHash, IsFnv1aOverTheTwoBytesLowFirst)
{
    uint64_t expected = 0xcbf29ce484222325ull;
    // The low byte 0x34 goes in first. FNV-1a xors before it multiplies, and swapping the bytes or
    // the steps would give another hash and so other probe positions.
    expected = (expected ^ 0x34) * 0x100000001b3ull;
    expected = (expected ^ 0x12) * 0x100000001b3ull;
    EXPECT_EQ(Physics::HashCellIndex(0x1234), expected);
}

TEST(CCellMap, InsertKeepsAnExistingEntry)
{
    Physics::CCellMap<int> map;
    EXPECT_TRUE(map.Insert(7, 1));
    EXPECT_FALSE(map.Insert(7, 2));
    int seen = 0;
    EXPECT_TRUE(map.Visit(7, [&](int& value) { seen = value; }));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(map.Visit(8, [](int&) {}));
    EXPECT_GE(map.BucketCount(), 8u);
}

// Every two-byte FNV-1a hash is 1 modulo 3, so at capacity 3 all keys probe slots 1 and 2 only: a third key
// finds no free slot and is not stored.
TEST(COpenHashSet, AtCapacityThreeAThirdKeyFindsNoSlot)
{
    COpenHashSet set;
    EXPECT_EQ(set.Capacity(), 3u);
    set.Insert(1);
    set.Insert(2);
    set.Insert(3);
    // The third insert is dropped without an error: the count stays at 2, and looking up the
    // missing key still has to come to an end.
    EXPECT_EQ(set.Count(), 2u);
    EXPECT_FALSE(set.Contains(3));
}

TEST(COpenHashSet, GrowsBeforeAnInsertIntoAFullSet)
{
    COpenHashSet set;
    set.Rehash(4);
    // Runs until seven keys are stored rather than seven tried, because an insert may find no free
    // slot; the limit on key ends the loop if that keeps happening.
    for (uint16_t key = 0; set.Count() < 7 && key < 1000; ++key) {
        set.Insert(key);
    }
    ASSERT_EQ(set.Count(), 7u);
    EXPECT_EQ(set.Capacity(), 7u);
    // The table is full at 7 of 7, so it grows to 13 before the new key is placed.
    set.Insert(5000);
    EXPECT_EQ(set.Capacity(), 13u);
    EXPECT_EQ(set.Count(), 8u);
}

TEST(COpenHashSet, DuplicatesAreNotCountedAlsoBehindADeletedSlot)
{
    COpenHashSet set;
    set.Rehash(5);
    for (uint16_t key = 1; key <= 6; ++key) {
        set.Insert(key);
    }
    EXPECT_EQ(set.Count(), 6u);
    set.Insert(3);
    EXPECT_EQ(set.Count(), 6u);
    // Erasing leaves a deleted slot in the probe path. An insert must look past it for the key
    // before reusing it, or a key stored further along would be entered twice and the count would
    // exceed 6.
    EXPECT_TRUE(set.Erase(2));
    for (uint16_t key = 1; key <= 6; ++key) {
        set.Insert(key);
    }
    EXPECT_EQ(set.Count(), 6u);
    EXPECT_TRUE(set.Contains(2));
    EXPECT_FALSE(set.Erase(100));
}

TEST(COpenHashSet, ShrinksWhenErasedBelowAnEighthButNotBelowSeven)
{
    COpenHashSet set;
    set.Rehash(5);
    ASSERT_EQ(set.Capacity(), 13u);
    set.Insert(10);
    set.Insert(20);
    EXPECT_TRUE(set.Erase(10));
    EXPECT_EQ(set.Capacity(), 13u);  // 1 is not below 13 / 8
    EXPECT_TRUE(set.Erase(20));
    // With the count at 0, below 13 / 8 = 1 in whole numbers, the table shrinks to 7. There the
    // limit 7 / 8 is 0, which no count can be below, so erasing the last key leaves the capacity
    // alone.
    EXPECT_EQ(set.Capacity(), 7u);
    EXPECT_EQ(set.Count(), 0u);
    set.Insert(1);
    EXPECT_TRUE(set.Erase(1));
    EXPECT_EQ(set.Capacity(), 7u);
}

}  // namespace

/*
 * Exercises dropped items in a chunk from creation and restore through ageing, falling, being
 * pushed out of blocks, pickup and expiry. Tests place drops with the fixture's Drop helper, move
 * time on with TickDropsAndRemovals or UpdatePass, then check both the stored drop and the
 * messages the chunk's owner recorded. Clearing the owner's m_host flag switches a chunk to client
 * behaviour. Play time comes from the static s_now, so a test that cares about stamps sets it
 * before it creates or restores a drop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "blocks/item_receiver.h"
#include "chunk_fixture.h"
#include "core/hash_name.h"
#include "world/physical_world.h"
#include "world/played_world.h"

namespace {

using namespace WorldTest;
using namespace Actors;
using Multiverse::PlayTimeStamp;
using Physics::kStateLive;
using SaveData = CItemDrops::SaveData;

// A pawn's containers: stacks of at most 64, topped up before empty slots are used.
class StackReceiver : public IItemReceiver {
public:
    explicit StackReceiver(size_t slots) : m_slots(slots) {}

    // Walks the slots twice: first to top up stacks that already hold the item, then to fill empty
    // slots. Returns the count that found no room. Ten stones offered to a single slot holding 60
    // move 4 in the first walk; the second walk skips the occupied slot, and 6 come back.
    uint8_t AddItems(uint32_t itemId, uint8_t count, uint8_t& firstBarSlot) override
    {
        firstBarSlot = 0;
        for (bool empty : {false, true}) {
            for (Slot& slot : m_slots) {
                // In the first walk the condition skips slots that hold another item or nothing;
                // in the second it skips every occupied slot, including those just topped up.
                if (count == 0 || (empty ? slot.count != 0 : slot.id != itemId || slot.count == 0)) {
                    continue;
                }
                // A matching stack already at 64 gives a move of 0 and changes nothing. This
                // relies on no slot holding more than 64, since the difference would otherwise go
                // negative.
                const auto moved = static_cast<uint8_t>(std::min<int>(count, 64 - slot.count));
                slot.id = itemId;
                slot.count = static_cast<uint8_t>(slot.count + moved);
                count = static_cast<uint8_t>(count - moved);
            }
        }
        return count;
    }
    void AddCredit() override { ++m_credits; }

    // A count of 0 marks the slot as empty whatever its id says, so the id is tested together with
    // the count.
    struct Slot {
        uint32_t id = 0;
        uint8_t count = 0;
    };
    // Public so that tests can preload stacks and read them back; the number of slots is fixed by
    // the constructor.
    std::vector<Slot> m_slots;
    int m_credits = 0;
};

// Adds a controllable play clock to the chunk fixture, plus helpers to make one drop and to read
// back a lone one.
class ItemDropsTest : public ChunkTest {
protected:
    void SetUp() override
    {
        ChunkTest::SetUp();
        // The clock is static and outlives each test, so it goes back to zero here; otherwise the
        // stamps of one test would depend on the one before.
        s_now = {};
        // The lambda reads s_now at each call, so a test moves play time simply by assigning to
        // it.
        Multiverse::GetPlayedWorld().SetPlayTimeSource([] { return s_now; });
    }
    // The played world is shared by the whole process, so the test clock is taken out again and
    // does not leak into later tests.
    void TearDown() override { Multiverse::GetPlayedWorld().SetPlayTimeSource({}); }

    // A drop at a world point of the chunk: no jitter, random values 0.
    static SaveData Drop(TestChunk& t, int32_t itemId, uint8_t count, float x, float y, float z, float age = 0.0f)
    {
        // The zero random source stays on the chunk after this call.
        t.chunk->m_random = [] { return uint64_t{0}; };
        CItemDrops::SpawnRequest request;
        request.m_itemId = itemId;
        request.m_count = count;
        // The cell must agree with the position, and floor keeps that true below zero, where a
        // cast would round the wrong way. For z -30.5 in the chunk with origin -32, floor gives
        // -31 and so lz 1; truncation would give -30 and lz 2.
        const int lx = static_cast<int>(std::floor(x)) - t.chunk->m_origin.x;
        const int lz = static_cast<int>(std::floor(z)) - t.chunk->m_origin.z;
        request.m_cell = MakeCellIndex(lx, static_cast<int>(std::floor(y)), lz);
        request.m_position[0] = x;
        request.m_position[1] = y;
        request.m_position[2] = z;
        // Pickup depends on age: a test that wants to take the drop at once passes 0.25, while the
        // default 0 makes it wait.
        request.m_initialAge = age;
        return t.chunk->m_itemDrops.Create(request);
    }
    // Returns a copy, so later ticks do not alter it and it must be fetched again to see changes.
    // With no drop the expectation fails but a default Data is still returned and the test runs
    // on.
    static CItemDrops::Data Only(const TestChunk& t)
    {
        CItemDrops::Data found;
        int seen = 0;
        t.chunk->m_itemDrops.ForEach([&](const CItemDrops::Key&, const CItemDrops::Data& data) {
            found = data;
            ++seen;
            return true;
        });
        EXPECT_EQ(seen, 1);
        return found;
    }

    static inline PlayTimeStamp s_now;
};

TEST_F(ItemDropsTest, RecordsKeepTheirByteLayout)
{
    SaveData save;
    save.m_valid = 1;
    save.m_count = 7;
    // Each byte of the seconds differs, so a wrong byte order or a shifted field cannot go
    // unnoticed in the comparison below.
    save.m_stamp = {0.5f, 0, 0x0102030405060708ull};
    save.m_itemId = Credits;
    save.m_cell = 0xABCD;
    save.m_position[0] = 1.0f;
    save.m_position[1] = 2.0f;
    save.m_position[2] = -3.0f;
    save.m_key = {-1, 0, 2, 0x1234};
    const Multiverse::ItemDropRecord record = save.ToRecord();
    // Fields follow each other without padding, low byte first: the cell 0xABCD set above appears
    // as 0xCD, 0xAB. Saved and sent records depend on this order, so a change to SaveData must not
    // move it.
    const Multiverse::ItemDropRecord expected = {
        1, 7, 0x00, 0x00, 0x00, 0x3F, 0, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 0x00, 0x00, 0x01, 0x00, 0xCD, 0xAB,
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0xC0,
        0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 2, 0, 0, 0, 0x34, 0x12};
    EXPECT_EQ(record, expected);
    const SaveData back = SaveData::FromRecord(record);
    EXPECT_EQ(back.ToRecord(), record);
    EXPECT_EQ(back.m_key, save.m_key);

    // The key hashes as the chunk key does, continued over the serial's two bytes, each sign-extended.
    uint64_t hash = HashChunkKey({-1, 0, 2});
    // Low byte of the serial first, then the high one, each mixed in by an xor and a
    // multiplication with the 64-bit FNV prime.
    for (uint8_t byte : {uint8_t{0x34}, uint8_t{0x12}}) {
        hash = (hash ^ static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(byte)))) * 0x100000001b3ull;
    }
    EXPECT_EQ(CItemDrops::KeyHash{}(save.m_key), static_cast<size_t>(hash));
    // Both bytes of 0x1234 are below 0x80 and hash the same with or without sign extension. Serial
    // 0x80FF tells the two apart: 0xFF must enter as sixty-four one bits and 0x80 as
    // 0xFFFFFFFFFFFFFF80.
    CItemDrops::Key negative{0, 0, 0, 0x80FF};
    uint64_t high = HashChunkKey({0, 0, 0});
    high = (high ^ 0xFFFFFFFFFFFFFFFFull) * 0x100000001b3ull;
    high = (high ^ 0xFFFFFFFFFFFFFF80ull) * 0x100000001b3ull;
    EXPECT_EQ(CItemDrops::KeyHash{}(negative), static_cast<size_t>(high));
}

TEST_F(ItemDropsTest, CreateTakesSerialKeysAndKeepsAnExistingKey)
{
    TestChunk t({3, 0, -2});
    // Set before the first drop, which takes it as its stamp. The 500 seconds are also the base
    // for the ages in the restore checks below.
    s_now = {0.25f, 0, 500};
    const SaveData first = Drop(t, Stone, 1, 49.5f, 10.0f, -30.5f);
    EXPECT_EQ(first.m_key, (CItemDrops::Key{3, 0, -2, 0}));
    EXPECT_EQ(first.m_stamp, s_now) << "the host stamps a new drop with the play time";
    EXPECT_EQ(first.m_valid, 1);
    EXPECT_EQ(Drop(t, Stone, 1, 49.5f, 10.0f, -30.5f).m_key.m_serial, 1);

    // After 65,536 drops the serial wraps; a key still held keeps its drop, though Create answers the new record.
    t.chunk->m_itemDrops.SetSerial(0xFFFF);
    // This drop uses the last serial, 0xFFFF; the next one wraps to 0, which the first drop still
    // holds.
    EXPECT_EQ(Drop(t, Dirt, 2, 49.5f, 10.0f, -30.5f).m_key.m_serial, 0xFFFF);
    const SaveData wrapped = Drop(t, Sand, 9, 49.5f, 10.0f, -30.5f);
    EXPECT_EQ(wrapped.m_key, first.m_key);
    EXPECT_EQ(wrapped.m_itemId, Sand);
    // Serials 0, 1 and 0xFFFF are stored. The sand drop was answered to the caller but not kept,
    // so a returned record does not prove that the store holds it.
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 3u);
    t.chunk->m_itemDrops.Visit(first.m_key, [](CItemDrops::Data& d) { EXPECT_EQ(d.m_itemId, Stone); });

    // Restore: expired stamps, fading records and damaged positions add nothing.
    SaveData restored = first;
    // A serial not in use, so that each refusal below comes from the record's own fault and not
    // from a key already taken.
    restored.m_key.m_serial = 77;
    restored.m_stamp = {0.25f, 0, 380};  // exactly 120 s old
    t.chunk->m_itemDrops.Restore(restored);
    // One second younger than the limit: the stamp would now be accepted, which leaves m_valid 0
    // as the sole reason for refusal.
    restored.m_stamp = {0.25f, 0, 381};
    restored.m_valid = 0;
    t.chunk->m_itemDrops.Restore(restored);
    restored.m_valid = 1;
    restored.m_position[1] = NAN;
    t.chunk->m_itemDrops.Restore(restored);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 3u);
    restored.m_position[1] = 10.0f;
    // The same record with all three faults mended goes in, which shows that nothing else had kept
    // it out.
    t.chunk->m_itemDrops.Restore(restored);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 4u);

    // A stamp from a play time that was lost (later than now) is kept as a drop made now: it lies its full time.
    restored.m_key.m_serial = 78;
    restored.m_stamp = {0.0f, 0, 90000};
    t.chunk->m_itemDrops.Restore(restored);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 5u);
    t.chunk->m_itemDrops.Visit(restored.m_key, [](CItemDrops::Data& d) { EXPECT_EQ(d.m_stamp, s_now); });

    // The convertor's insert takes a fading record as a live drop.
    CItemDrops::Store store;
    // The same m_valid 0 that made Restore refuse the record is turned into 1 by this path, so the
    // two ways in are not interchangeable.
    restored.m_valid = 0;
    CItemDrops::InsertSaveData(store, restored);
    ASSERT_EQ(store.m_drops.size(), 1u);
    EXPECT_EQ(store.m_drops.begin()->second.m_valid, 1);

    // A client keeps no stamps.
    TestChunk client;
    // Play time still stands at 500 here, so a client that stamped the drop with the current time
    // would fail the comparison with an empty stamp.
    client.owner.m_host = false;
    restored.m_valid = 1;
    client.chunk->m_itemDrops.Restore(restored);
    EXPECT_EQ(Only(client).m_stamp, PlayTimeStamp{});
}

// Covers the 120 second limit and its rounding, then the visible course of an expiry on the host.
TEST_F(ItemDropsTest, ExpiryCountsWholeSecondsOfPlay)
{
    struct Case {
        PlayTimeStamp stamp;
        PlayTimeStamp now;
        bool expired;
    };
    // Whole elapsed seconds decide, with the fractions counted in. From 10.5 to 130.5 is exactly
    // 120 and expires; from 10.5 to 130.4 is 119.9, which counts as 119 and does not.
    const Case cases[] = {
        {{0.5f, 0, 10}, {0.5f, 0, 130}, true},
        {{0.5f, 0, 10}, {0.4f, 0, 130}, false},  // 119 whole seconds
        {{0.5f, 0, 10}, {0.9f, 0, 129}, false},
        // A stamp later than now is no age: the play time it was made on was lost and started again.
        {{0.5f, 0, 11}, {0.5f, 0, 10}, false},
        {{0.5f, 0, 10}, {0.25f, 0, 10}, false},  // later within the second
        {{0.0f, 0, 5000}, {0.0f, 0, 0}, false},
        {{0.0f, 0, 10}, {0.0f, 0, 10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CItemDrops::HasExpired(c.stamp, c.now), c.expired) << c.stamp.m_seconds << " " << c.now.m_seconds;
    }

    // An expired drop fades for one second after telling the clients, then goes.
    TestChunk t;
    t.Set(5, 9, 5, Stone);
    t.chunk->m_state = kStateLive;
    t.chunk->CopyBorderSnapshot();
    // Lies just above the top of the stone at layer 9, so it is already at rest. Its stamp is the
    // zero play time from SetUp.
    const SaveData drop = Drop(t, Stone, 1, 5.5f, 10.00001f, 5.5f);
    s_now = {0.0f, 0, 120};
    // This tick only starts the fade: it sends the removal and clears m_valid, but adds nothing to
    // the fade. The two half-second ticks that follow make up the full second, so the drop is
    // still there after the first of them and gone after the second.
    t.chunk->TickDropsAndRemovals(0.5f);
    ASSERT_EQ(t.owner.m_removals.size(), 1u);
    EXPECT_EQ(t.owner.m_removals[0].fade, 1);
    EXPECT_EQ(t.owner.m_removals[0].key, drop.m_key);
    EXPECT_EQ(t.owner.m_removals[0].mode, Physics::SendToAll);
    EXPECT_EQ(Only(t).m_valid, 0);
    t.chunk->TickDropsAndRemovals(0.5f);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 1u);
    t.chunk->TickDropsAndRemovals(0.5f);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 0u);
    // The end of the fade sends no second message; clients were told once, when it began.
    EXPECT_EQ(t.owner.m_removals.size(), 1u);
}

TEST_F(ItemDropsTest, PickupNeedsTheDropsAgeAndReach)
{
    struct Case {
        const char* name;
        float initialAge;
        int passes;  // of 0.25 s
        float pawn[3];
        bool taken;
    };
    // Drop point (8, 20.125, 8).
    const Case cases[] = {
        {"age -0.5 waits 0.75 s", -0.5f, 2, {8.0f, 20.0f, 8.0f}, false},
        {"age -0.5 after 0.75 s", -0.5f, 3, {8.0f, 20.0f, 8.0f}, true},
        {"age 0 after 0.25 s", 0.0f, 1, {8.0f, 20.0f, 8.0f}, true},
        {"a new drop waits", 0.0f, 0, {8.0f, 20.0f, 8.0f}, false},
        {"reach is inclusive", 0.25f, 0, {6.625f, 19.0f, 8.0f}, true},
        {"beyond the radius", 0.25f, 0, {6.624f, 19.0f, 8.0f}, false},
        {"beyond the height", 0.25f, 0, {8.0f, 18.999f, 8.0f}, false},
        {"above it", 0.25f, 0, {8.0f, 21.25f, 8.0f}, true},
    };
    for (const Case& c : cases) {
        TestChunk t;
        Drop(t, Stone, 3, 8.0f, 20.0f, 8.0f, c.initialAge);
        for (int i = 0; i < c.passes; ++i) {
            t.chunk->m_itemDrops.UpdatePass(0.25f, true, false);
        }
        StackReceiver pawn(1);
        CItemDrops::Pickup pickup;
        EXPECT_EQ(t.chunk->PickUpDrop(pawn, c.pawn, 1.25f, 1.0f, pickup), c.taken) << c.name;
        EXPECT_EQ(pawn.m_slots[0].count, c.taken ? 3 : 0) << c.name;
        EXPECT_EQ(t.owner.m_pickupSounds.size(), c.taken ? 1u : 0u) << c.name;
    }
}

TEST_F(ItemDropsTest, PickupTakesOnlyWhatFitsAndMergesIntoTheStack)
{
    TestChunk t({0, 0, 1});
    // Starts at age 0.25, so it can be taken without running any pass first.
    const SaveData drop = Drop(t, Stone, 10, 4.5f, 30.0f, 20.5f, 0.25f);
    const float at[3] = {4.5f, 30.0f, 20.5f};

    // 60 held: 4 merge into the stack, 6 stay lying, and the picker gets its copy of the rest back.
    StackReceiver pawn(1);
    pawn.m_slots[0] = {Stone, 60};
    CItemDrops::Pickup pickup;
    // Taking and telling are two steps: PickUpDrop changes the stack and the drop and fills in
    // pickup, and AnnouncePickup turns that result into messages for the given player. The
    // announcement therefore has to come second, with the same pickup.
    ASSERT_TRUE(t.chunk->PickUpDrop(pawn, at, 1.25f, 1.0f, pickup));
    t.chunk->AnnouncePickup(7, pickup);
    EXPECT_EQ(pawn.m_slots[0].count, 64);
    EXPECT_EQ(pickup.m_taken.m_count, 4);
    EXPECT_TRUE(pickup.m_remains);
    EXPECT_EQ(Only(t).m_count, 6);
    EXPECT_EQ(Only(t).m_key, drop.m_key);
    ASSERT_EQ(t.owner.m_pickups.size(), 1u);
    EXPECT_EQ(t.owner.m_pickups[0].target, 7);
    EXPECT_EQ(t.owner.m_pickups[0].count, 4);
    EXPECT_EQ(t.owner.m_pickups[0].itemId, Stone);
    EXPECT_EQ(t.owner.m_pickups[0].key, drop.m_key);
    // The remainder of 6 is the one entry, so creating the drop through the store had announced
    // nothing by itself.
    ASSERT_EQ(t.owner.m_drops.size(), 1u);
    EXPECT_EQ(t.owner.m_drops[0].mode, Physics::SendToTarget);
    EXPECT_EQ(t.owner.m_drops[0].target, 7);
    EXPECT_EQ(t.owner.m_drops[0].drop.m_count, 6);
    EXPECT_TRUE(t.owner.m_removals.empty()) << "the others still see the drop";

    // Full: nothing is taken and nothing said.
    EXPECT_FALSE(t.chunk->PickUpDrop(pawn, at, 1.25f, 1.0f, pickup));
    EXPECT_EQ(Only(t).m_count, 6);
    EXPECT_EQ(t.owner.m_pickupSounds.size(), 1u);

    // A fading drop is still taken whole by a pawn with room; the others are told to remove it.
    t.chunk->m_itemDrops.Visit(drop.m_key, [](CItemDrops::Data& d) { d.m_valid = 0; });
    StackReceiver other(2);
    other.m_slots[1] = {Stone, 1};
    ASSERT_TRUE(t.chunk->PickUpDrop(other, at, 1.25f, 1.0f, pickup));
    t.chunk->AnnouncePickup(9, pickup);
    // The 6 join the stone in slot 1 although slot 0 comes first and is empty.
    EXPECT_EQ(other.m_slots[1].count, 7);
    EXPECT_EQ(other.m_slots[0].count, 0);
    EXPECT_FALSE(pickup.m_remains);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 0u);
    ASSERT_EQ(t.owner.m_removals.size(), 1u);
    EXPECT_EQ(t.owner.m_removals[0].fade, 0);
    EXPECT_EQ(t.owner.m_removals[0].mode, Physics::SendToAllButTarget);
    EXPECT_EQ(t.owner.m_removals[0].target, 9);
    EXPECT_FALSE(t.chunk->PickUpDrop(pawn, at, 1.25f, 1.0f, pickup)) << "one pawn of two in reach gets the stack";

    // Credits go to the resources.
    Drop(t, Credits, 1, 4.5f, 30.0f, 20.5f, 0.25f);
    ASSERT_TRUE(t.chunk->PickUpDrop(pawn, at, 1.25f, 1.0f, pickup));
    EXPECT_EQ(pawn.m_credits, 1);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 0u);
}

TEST_F(ItemDropsTest, FallingDropsRestOnBlocksAndFloatOnWater)
{
    // A falling drop never passes 25 units per second and rests 0.00001 above a block top; clients let drops fall.
    TestChunk t;
    t.owner.m_host = false;
    t.Set(3, 10, 3, Stone);
    t.chunk->m_state = kStateLive;
    Drop(t, Dirt, 1, 3.5f, 100.0f, 3.5f);
    float fastest = 0.0f;
    // A hundred ticks of 0.05 s make five seconds, enough for the 89 units down to the stone even
    // with the speed capped. Downward speed is negative, hence std::min to find the fastest.
    for (int i = 0; i < 100; ++i) {
        t.chunk->TickDropsAndRemovals(0.05f);
        fastest = std::min(fastest, Only(t).m_verticalSpeed);
    }
    EXPECT_FLOAT_EQ(fastest, -25.0f);
    EXPECT_FLOAT_EQ(Only(t).m_y, 11.00001f);
    EXPECT_EQ(Only(t).m_verticalSpeed, 0.0f);
    EXPECT_EQ(Only(t).m_layer, 11);
    EXPECT_EQ(Only(t).m_cell, MakeCellIndex(3, 11, 3));

    struct Case {
        const char* name;
        bool waterAbove;
        float startY;
        float expectedY;
        float expectedSpeed;
    };
    // One tick of 0.1 s at 2.5 per second lifts a drop by 0.25, so 10.2 becomes 10.45. From 10.9
    // under open air the drop settles back to the surface at 10.875. With water above, the same
    // rise would reach 11.15 but is held at 11.0.
    const Case cases[] = {
        {"rises at 2.5 per second", false, 10.2f, 10.45f, 2.5f},
        {"stops at the surface of a full cell", false, 10.9f, 10.875f, 0.0f},
        {"a full cell under water is 1.0 deep", true, 10.9f, 11.0f, 0.0f},
    };
    for (const Case& c : cases) {
        TestChunk w;
        w.owner.m_host = false;
        w.Set(3, 9, 3, Stone);
        w.Set(3, 10, 3, Water, 15);
        if (c.waterAbove) {
            w.Set(3, 11, 3, Water, 15);
        }
        w.chunk->m_state = kStateLive;
        Drop(w, Dirt, 1, 3.5f, c.startY, 3.5f);
        w.chunk->TickDropsAndRemovals(0.1f);
        EXPECT_FLOAT_EQ(Only(w).m_y, c.expectedY) << c.name;
        EXPECT_FLOAT_EQ(Only(w).m_verticalSpeed, c.expectedSpeed) << c.name;
    }
}

TEST_F(ItemDropsTest, HostPushesDropsOutOfBlocks)
{
    // Through the -X face at lx 0 into the neighbour's store, key unchanged.
    TestChunk centre;
    TestChunk negX({-1, 0, 0});
    centre.chunk->SetNeighbour(Physics::NeighbourNegX, negX.chunk.get());
    centre.Set(0, 10, 0, Stone);
    // With these two and the block below, +X, +Z and down are closed. The drop at x 0.1 is left
    // with the nearby -X face as its way out.
    for (auto [x, z] : {std::pair{1, 0}, std::pair{0, 1}}) {
        centre.Set(x, 10, z, Stone);
    }
    centre.Set(0, 9, 0, Stone);
    centre.chunk->m_state = kStateLive;
    centre.chunk->CopyBorderSnapshot();
    const SaveData drop = Drop(centre, Dirt, 1, 0.1f, 10.1f, 0.5f);
    // A tick of no length keeps falling and ageing out of the result, so what is checked is the
    // push alone.
    centre.chunk->TickDropsAndRemovals(0.0f);
    EXPECT_EQ(centre.chunk->m_itemDrops.Count(), 0u);
    ASSERT_EQ(negX.chunk->m_itemDrops.Count(), 1u);
    const CItemDrops::Data moved = Only(negX);
    EXPECT_EQ(moved.m_key, drop.m_key);
    // The drop comes to rest 0.125 beyond the face, at x -0.125. That is world cell -1, which is
    // lx 15 in the chunk whose origin is -16.
    EXPECT_EQ(moved.m_cell, MakeCellIndex(15, 10, 0));
    EXPECT_FLOAT_EQ(moved.m_position[0], -0.125f);
    ASSERT_EQ(centre.owner.m_pushes.size(), 1u);
    // The second value is the direction code, 0 for -X. The key still names the chunk where the
    // drop was made, not the one that now stores it.
    EXPECT_EQ(centre.owner.m_pushes[0], (std::pair<CItemDrops::Key, uint8_t>{drop.m_key, 0}));

    // Shut in on every side: onto the top of the cell.
    TestChunk boxed;
    // The drop's own cell and its six neighbours. The cell above is stone too, yet the drop is
    // lifted into it, and no push message goes out for this case.
    for (auto [x, y, z] : {std::array{5, 10, 5}, std::array{4, 10, 5}, std::array{6, 10, 5}, std::array{5, 9, 5},
                           std::array{5, 11, 5}, std::array{5, 10, 4}, std::array{5, 10, 6}}) {
        boxed.Set(x, y, z, Stone);
    }
    boxed.chunk->m_state = kStateLive;
    boxed.chunk->CopyBorderSnapshot();
    Drop(boxed, Dirt, 1, 5.5f, 10.2f, 5.5f);
    boxed.chunk->TickDropsAndRemovals(0.0f);
    EXPECT_FLOAT_EQ(Only(boxed).m_y, 11.00001f);
    EXPECT_EQ(Only(boxed).m_cell, MakeCellIndex(5, 11, 5));
    EXPECT_TRUE(boxed.owner.m_pushes.empty());

    // Clients never push.
    TestChunk client;
    client.owner.m_host = false;
    client.Set(5, 10, 5, Stone);
    client.chunk->m_state = kStateLive;
    client.chunk->CopyBorderSnapshot();
    Drop(client, Dirt, 1, 5.5f, 10.2f, 5.5f);
    client.chunk->TickDropsAndRemovals(0.0f);
    EXPECT_FLOAT_EQ(Only(client).m_y, 10.2f);
}

// Applies push codes on the receiving side. The two chunks are not linked with SetNeighbour, so
// the target can be found only through the physical world, where both must be registered.
TEST_F(ItemDropsTest, ClientReplaysThePushThroughTheBlockStore)
{
    TestChunk centre({40, 0, 40});
    TestChunk posX({41, 0, 40});
    Physics::CPhysicalWorld& store = Physics::GetPhysicalWorld();
    store.Register(centre.chunk->m_key, centre.chunk.get());
    store.Register(posX.chunk->m_key, posX.chunk.get());
    const SaveData drop = Drop(centre, Dirt, 1, 655.8f, 12.3f, 640.5f);  // lx 15

    // Code 3 lifts the drop from 12.3 to just above the top of its cell, at 13, and its cell index
    // moves up one layer with it.
    EXPECT_TRUE(centre.chunk->m_itemDrops.ApplyPush(drop.m_key, 3));
    EXPECT_FLOAT_EQ(Only(centre).m_y, 13.00001f);
    EXPECT_EQ(Only(centre).m_cell, MakeCellIndex(15, 13, 0));
    // Code 1 goes through the +X face at 656 and 0.125 beyond it. That is lx 0 of the next chunk,
    // so the drop changes stores but keeps its key.
    EXPECT_TRUE(centre.chunk->m_itemDrops.ApplyPush(drop.m_key, 1));
    EXPECT_EQ(centre.chunk->m_itemDrops.Count(), 0u);
    EXPECT_FLOAT_EQ(Only(posX).m_position[0], 656.125f);
    EXPECT_EQ(Only(posX).m_cell, MakeCellIndex(0, 13, 0));

    // Into a chunk that is not loaded the drop is gone; an unknown key moves nothing.
    EXPECT_TRUE(posX.chunk->m_itemDrops.ApplyPush(drop.m_key, 4));
    EXPECT_EQ(posX.chunk->m_itemDrops.Count(), 0u);
    EXPECT_FALSE(posX.chunk->m_itemDrops.ApplyPush(drop.m_key, 1));
    // The physical world outlives this test and was given plain pointers, so both chunks are taken
    // out before they are destroyed.
    store.Unregister(centre.chunk->m_key, centre.chunk.get());
    store.Unregister(posX.chunk->m_key, posX.chunk.get());
}

// Two drops at fade 0.9 would both pass 1.0 in a tick of 0.2. Removing the first ends the pass
// before the other is aged, so it takes a later tick to go. Which of the two goes first is left
// open.
TEST_F(ItemDropsTest, PassStopsAfterTheFirstDropItRemoves)
{
    TestChunk t;
    for (float x : {2.5f, 3.5f}) {
        const SaveData drop = Drop(t, Dirt, 1, x, 10.0f, 2.5f);
        t.chunk->m_itemDrops.Visit(drop.m_key, [](CItemDrops::Data& d) {
            d.m_valid = 0;
            d.m_fade = 0.9f;
        });
    }
    t.chunk->TickDropsAndRemovals(0.2f);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 1u);
    // With no time added, a drop that had already been aged to 1.1 would vanish here; that it
    // stays shows its fade was not touched.
    t.chunk->TickDropsAndRemovals(0.0f);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 1u) << "the second is at 0.9 still";
    t.chunk->TickDropsAndRemovals(0.2f);
    EXPECT_EQ(t.chunk->m_itemDrops.Count(), 0u);
}

TEST_F(ItemDropsTest, BlockStoreSpawnsOnlyInLoadedChunksWithinTheLayers)
{
    TestChunk t({50, 0, 50});
    Physics::CPhysicalWorld& store = Physics::GetPhysicalWorld();
    Multiverse::ItemDropRecord record{};
    Math::VectorInt3 key;
    // The chunk with key 50 begins at 800, so this point falls in lx 5, layer 70 and lz 3.
    const float point[3] = {805.5f, 70.0f, 803.25f};
    EXPECT_FALSE(store.SpawnItemDrop(point, Stone, 5, record, key)) << "not registered";
    store.Register(t.chunk->m_key, t.chunk.get());
    EXPECT_FALSE(store.SpawnItemDrop(point, Stone, 5, record, key)) << "not loaded";
    t.chunk->m_state = kStateLive;
    // Above the top layer, 255, in a chunk that is now registered and live, so the height alone
    // causes the refusal.
    const float above[3] = {805.5f, 256.5f, 803.25f};
    EXPECT_FALSE(store.SpawnItemDrop(above, Stone, 5, record, key));
    ASSERT_TRUE(store.SpawnItemDrop(point, Stone, 5, record, key));
    store.Unregister(t.chunk->m_key, t.chunk.get());
    EXPECT_EQ(key, t.chunk->m_key);
    const SaveData drop = SaveData::FromRecord(record);
    EXPECT_EQ(drop.m_count, 5);
    EXPECT_EQ(drop.m_cell, MakeCellIndex(5, 70, 3));
    EXPECT_FLOAT_EQ(drop.m_position[2], 803.25f) << "a player's drop is not jittered";
    // Starting at -0.5, a player's drop needs 0.75 s to reach the pickup age of 0.25, so it is not
    // taken straight back by the player who dropped it.
    EXPECT_FLOAT_EQ(Only(t).m_age, -0.5f);
}

}  // namespace

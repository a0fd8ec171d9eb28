#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <numbers>

#include "blocks/block_tables.h"
#include "blocks/item_id.h"
#include "blocks/item_list.h"
#include "core/frame_context.h"
#include "core/random.h"
#include "network/block_records.h"
#include "network/wire_bytes.h"
#include "player/player_fixture.h"
#include "player/player_interface.h"
#include "world/item_drops.h"

namespace {

using namespace PlayerTest;
using namespace Actors;

constexpr float kPi = std::numbers::pi_v<float>;

class PawnWorldOps : public PlayerTestBase {
protected:
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        m_generator.m_state = 0x9E3779B97F4A7C15ull;
        m_world.m_random = [this] { return m_generator.Next(); };
    }
    static void Kill(CPlayerPawn& pawn) { pawn.Vitals().Die(pawn.Position()); }
    static Physics::BlockRef Hit(uint8_t face, uint16_t id, float x, float y, float z)
    {
        Physics::BlockRef hit;
        hit.m_flags = face;
        hit.m_blockId = id;
        hit.m_data = kDefaultOrientationByte;
        hit.m_position[0] = x;
        hit.m_position[1] = y;
        hit.m_position[2] = z;
        return hit;
    }
    static void Hold(CPlayerPawn& pawn, uint8_t slot, ItemSlot held)
    {
        pawn.Interface().Write([&](PawnItemSlots& slots) {
            slots.m_selected = slot;
            slots.m_bar[slot] = held;
        });
    }
    static ItemSlot Bar(CPlayerPawn& pawn, uint8_t slot)
    {
        ItemSlot held;
        pawn.Interface().Read([&](const PawnItemSlots& slots) { held = slots.m_bar[slot]; });
        return held;
    }
    // Units of each item in the pawn's bar and grid (what its files keep).
    static std::map<int32_t, int> Carried(CPlayerPawn& pawn)
    {
        std::map<int32_t, int> carried;
        pawn.Interface().Read([&](const PawnItemSlots& slots) {
            for (const ItemSlot& slot : slots.m_bar) {
                carried[slot.m_itemId] += slot.m_count;
            }
            for (const ItemSlot& slot : slots.m_grid) {
                carried[slot.m_itemId] += slot.m_count;
            }
        });
        return carried;
    }
    // Units of each item lying in the world; every drop inside the world's layers.
    std::map<int32_t, int> Lying() const
    {
        std::map<int32_t, int> lying;
        for (const auto& chunk : m_blocks.m_chunks) {
            chunk->chunk->m_itemDrops.ForEach([&](const CItemDrops::Key&, const CItemDrops::Data& drop) {
                EXPECT_LT(drop.m_y, 256.0f);
                lying[drop.m_itemId] += drop.m_count;
                return true;
            });
        }
        return lying;
    }
    void ClearDrops()
    {
        for (const auto& chunk : m_blocks.m_chunks) {
            chunk->chunk->m_itemDrops.Clear();
        }
    }

    Math::CXorShift64 m_generator;
    CRecordingHost m_host;
};

// Respawn

TEST_F(PawnWorldOps, ALivingPawnDoesNotRespawn)
{
    auto pawn = MakePawn(&m_host, 1, false, {3.0f, 40.0f, 3.0f, 1.0f});
    Hold(*pawn, 0, {5, Stone});
    const RespawnResult result = pawn->Respawn(false);
    EXPECT_FALSE(result.m_happened);
    EXPECT_FLOAT_EQ(pawn->Position().y, 40.0f);
    EXPECT_EQ(Bar(*pawn, 0), (ItemSlot{5, Stone}));
    EXPECT_EQ(m_host.Count(Network::kMsgReestablish), 0u);
}

TEST_F(PawnWorldOps, WithoutATerminalThePlayerStartsAtTheSpawnWithOneTerminal)
{
    auto pawn = MakePawn(&m_host, 1, false, {3.0f, 40.0f, 3.0f, 1.0f});
    pawn->Interface().Write([&](PawnItemSlots& slots) {
        slots.m_selected = 5;
        slots.m_grid[10] = {9, Dirt};
        slots.m_bar[0] = {3, Stone};
    });
    Kill(*pawn);
    const RespawnResult result = pawn->Respawn(false);
    ASSERT_TRUE(result.m_happened);
    EXPECT_TRUE(pawn->IsAlive());
    EXPECT_FLOAT_EQ(result.m_position.y, 258.0f);
    EXPECT_FLOAT_EQ(pawn->Position().x, 0.0f);
    EXPECT_FLOAT_EQ(pawn->Position().y, 258.0f);
    EXPECT_FLOAT_EQ(pawn->Euler().y, 0.0f);
    // Everything carried fell at the death; the selection stays and one terminal waits in slot 7.
    pawn->Interface().Read([&](const PawnItemSlots& slots) {
        EXPECT_EQ(slots.m_selected, 5);
        EXPECT_EQ(slots.m_bar[7], (ItemSlot{1, Terminal}));
        EXPECT_EQ(slots.m_bar[0], ItemSlot{});
        EXPECT_EQ(slots.m_grid[10], ItemSlot{});
    });
    // The host announces the respawn once, to everyone.
    const auto answers = m_host.Of(Network::kMsgReestablish);
    ASSERT_EQ(answers.size(), 1u);
    PlayerReestablishPacket answer;
    ASSERT_TRUE(answer.Read(answers[0].body));
    EXPECT_EQ(answer.m_playerId, 1);
    EXPECT_FLOAT_EQ(answer.m_position.y, 258.0f);
    EXPECT_EQ(answers[0].mode, Network::kSendAll);
}

TEST_F(PawnWorldOps, ATerminalsTurnPlacesAndFacesThePlayer)
{
    struct Case {
        uint8_t data;
        Math::Vector3 offset;
        float yaw;
    };
    const Case cases[] = {
        {0x20, {0.0f, 0.0f, -1.0f}, 0.0f},       {0x21, {-1.0f, 0.0f, 0.0f}, kPi / 2.0f},
        {0x22, {0.0f, 0.0f, 1.0f}, kPi},         {0x23, {1.0f, 0.0f, 0.0f}, 3.0f * kPi / 2.0f},
    };
    for (const Case& c : cases) {
        auto pawn = MakePawn(&m_host, 1, true, {0.5f, 12.0f, 0.5f, 1.0f});
        const Math::Vector3 terminal{4.5f, 11.5f, 4.5f};
        pawn->SetRespawnPoint(terminal, c.data);
        Kill(*pawn);
        const RespawnResult result = pawn->Respawn(false);
        ASSERT_TRUE(result.m_happened);
        EXPECT_FLOAT_EQ(result.m_position.x, terminal.x + c.offset.x);
        EXPECT_FLOAT_EQ(result.m_position.y, terminal.y + 0.25f);
        EXPECT_FLOAT_EQ(result.m_position.z, terminal.z + c.offset.z);
        EXPECT_FLOAT_EQ(pawn->Euler().y, c.yaw);
        // The facing survives the next movement step (which brings the yaw into [-pi, pi]).
        Step(*pawn, 1);
        EXPECT_NEAR(std::remainder(pawn->Euler().y - c.yaw, 2.0f * kPi), 0.0f, 1e-5f) << static_cast<int>(c.data);
        EXPECT_EQ(Bar(*pawn, 7), ItemSlot{});
    }
}

TEST_F(PawnWorldOps, AnUnknownFacingIsReadFromTheTerminalBlock)
{
    m_blocks.Set(6, 11, 6, Terminal, 0x22);
    auto pawn = MakePawn(&m_host, 1, false, {0.5f, 12.0f, 0.5f, 1.0f});
    pawn->SetRespawnPoint({6.5f, 11.5f, 6.5f});
    Kill(*pawn);
    const RespawnResult result = pawn->Respawn(false);
    EXPECT_FLOAT_EQ(result.m_position.z, 7.5f);
    EXPECT_FLOAT_EQ(result.m_yaw, kPi);
    uint8_t orientation = 0;
    Math::Vector3 point;
    ASSERT_TRUE(pawn->GetRespawnPoint(point, &orientation));
    EXPECT_EQ(orientation, 0x22);
}

TEST_F(PawnWorldOps, AClientAsksTheHostAndThenTakesTheHostsPosition)
{
    auto& client = Keep<CRecordingClient>();
    auto pawn = MakePawn(&client, 2, true, {3.0f, 40.0f, 3.0f, 1.0f});
    pawn->SetRespawnPoint({4.5f, 11.5f, 4.5f}, uint8_t{0x21});
    Kill(*pawn);
    client.Clear();
    EXPECT_FALSE(pawn->Respawn(false).m_happened);
    ASSERT_EQ(client.Count(Network::kMsgReestablish), 1u);
    EXPECT_TRUE(client.Of(Network::kMsgReestablish)[0].body.empty());
    EXPECT_FALSE(pawn->IsAlive());
    EXPECT_FLOAT_EQ(pawn->Position().y, 40.0f);

    const RespawnResult result = pawn->Respawn(true, Math::Vector3{3.5f, 11.75f, 4.5f});
    ASSERT_TRUE(result.m_happened);
    EXPECT_FLOAT_EQ(pawn->Position().x, 3.5f);
    EXPECT_FLOAT_EQ(pawn->Euler().y, kPi / 2.0f);
    // The host's second answer finds the pawn alive and changes nothing.
    EXPECT_FALSE(pawn->Respawn(true, Math::Vector3{0.0f, 0.0f, 0.0f}).m_happened);
    EXPECT_FLOAT_EQ(pawn->Position().x, 3.5f);
}

// Waiting for the ground

// A joining player's loading can end before the ground under the pawn is in (a client stops waiting for chunk data
// the host does not send): the pawn stays where it is, neither moved nor drawn, until the column under it has loaded.
TEST_F(PawnWorldOps, AJoinedPawnWaitsInTheAirUntilTheGroundUnderItIsIn)
{
    WorldTest::TestChunk ground({2, 0, 0});
    m_blocks.m_store.Register(ground.chunk->m_key, ground.chunk.get());
    auto pawn = MakePawn(&m_host, 1, true, {40.5f, 12.5f, 8.5f, 1.0f});
    Step(*pawn, 60);
    EXPECT_FLOAT_EQ(pawn->Position().y, 12.5f);

    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            for (int y = 0; y < CBlockWorld::kFloorTop; ++y) {
                ground.Set(x, y, z, Stone);
            }
        }
    }
    ground.chunk->m_state = Physics::kStateLive;
    Step(*pawn, 60);
    EXPECT_NEAR(pawn->Position().y, CBlockWorld::kFloorTop + 0.975f, 0.01f);
    pawn->Deregister();
    m_blocks.m_store.Unregister(ground.chunk->m_key, ground.chunk.get());
}

// The wait reads a slot of the chunk under the respawn position. Once the ground is in, that chunk may unload and
// its memory serve another chunk still waiting for data, or go with the game: the wait is over for good then.
TEST_F(PawnWorldOps, AWaitForTheGroundEndsForGoodOnceTheGroundIsInAndWithTheGame)
{
    auto pawn = MakePawn(&m_host, 1, true, {4.5f, 12.5f, 4.5f, 1.0f});
    int polls = 0;
    pawn->SetPendingTask([&polls] { return ++polls == 2; });
    Step(*pawn, 1);
    EXPECT_FLOAT_EQ(pawn->Position().y, 12.5f);
    Step(*pawn, 60);
    EXPECT_NEAR(pawn->Position().y, CBlockWorld::kFloorTop + 0.975f, 0.01f);

    pawn->SetPendingTask([] { return false; });
    pawn->Reset();
    EXPECT_TRUE(pawn->PendingDone());
}

// Strikes

TEST_F(PawnWorldOps, AStrikeReachesLessThanEightUnitsFromWhereTheHostHoldsThePawn)
{
    m_blocks.Set(0, 2, 8, Bedrock);
    struct Case {
        const char* name;
        float pawnZ;
        Math::Vector3 target;
        bool accepted;
    };
    const Case cases[] = {
        {"exactly 8", 0.5f, {0.5f, 2.5f, 8.5f}, false},       {"7.99", 0.51f, {0.5f, 2.5f, 8.5f}, true},
        {"air", 4.5f, {0.5f, 12.5f, 4.5f}, false},            {"bedrock", 4.5f, {0.5f, 2.5f, 8.5f}, false},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "bedrock") {
            m_blocks.Set(0, 2, 8, Bedrock);
        } else {
            m_blocks.Set(0, 2, 8, Stone);
        }
        auto pawn = MakePawn(&m_host, 1, false, {0.5f, 2.5f, c.pawnZ, 1.0f});
        EXPECT_EQ(pawn->StrikeBlock(c.target), c.accepted) << c.name;
        std::unique_lock lock(pawn->Lock());
        EXPECT_EQ(pawn->Laser().IsStriking(), c.accepted) << c.name;
    }
}

TEST_F(PawnWorldOps, AClientsClaimedPositionDoesNotExtendItsReach)
{
    auto pawn = MakePawn(&m_host, 1, false, {0.5f, 12.0f, -12.5f, 1.0f});
    // The client says it stands next to the target, but moved nowhere.
    RigidTransformPacket forged;
    forged.m_position = {0.5f, 12.0f, 4.5f};
    std::vector<uint8_t> body(RigidTransformPacket::kSize);
    forged.Write(body.data());
    ASSERT_TRUE(pawn->ApplyPacket(kPacketMovement, body));
    EXPECT_FALSE(pawn->StrikeBlock({0.5f, 10.5f, 5.5f}));
}

// Placing

TEST_F(PawnWorldOps, APlacedBlockGoesBesideTheHitFaceTurnedByTheLook)
{
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 12.0f, 0.5f, 1.0f});
    pawn->SetTransform({4.5f, 12.0f, 0.5f, 1.0f}, {0.0f, kPi / 2.0f, 0.0f, 0.0f});
    Hold(*pawn, 3, {2, Stone});
    m_host.Clear();
    pawn->PlaceSelectedBlock(Hit(FacePosY, Stone, 4.5f, 10.5f, 4.5f));
    m_blocks.RunUpdates();
    EXPECT_EQ(m_blocks.At(4, 11, 4), Stone);
    const float forward[3] = {1.0f, 0.0f, 0.0f};
    const uint8_t expected = FindBlockType(Stone)->GetPlacementOrientation(FacePosY, forward);
    EXPECT_EQ(m_blocks.DataAt(4, 11, 4), expected);
    EXPECT_EQ(Bar(*pawn, 3), (ItemSlot{1, Stone}));
    const auto sent = m_host.Of(Network::kMsgBlockPlace);
    ASSERT_EQ(sent.size(), 1u);
    Multiverse::BlockPlacePacket place;
    ASSERT_TRUE(place.Read(sent[0].body));
    EXPECT_EQ(place.m_itemBarSlot, 3);
    EXPECT_EQ(place.m_newId, Stone);
    EXPECT_EQ(place.m_oldId, Stone);
    EXPECT_EQ(place.m_data, expected);
    EXPECT_FLOAT_EQ(place.m_cell.y, 11.5f);
    EXPECT_EQ(sent[0].mode, Network::kSendAll);

    // The last one empties the slot.
    pawn->PlaceSelectedBlock(Hit(FaceNegZ, Stone, 4.5f, 11.5f, 4.5f));
    EXPECT_EQ(Bar(*pawn, 3), ItemSlot{});
}

TEST_F(PawnWorldOps, APlacementTheWorldRefusesGivesTheItemBackAndSendsNothing)
{
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 12.0f, 0.5f, 1.0f});
    struct Case {
        const char* name;
        ItemSlot held;
        Physics::BlockRef hit;
    };
    const Case cases[] = {
        {"into stone", {4, Dirt}, Hit(FacePosY, Stone, 4.5f, 9.5f, 4.5f)},
        {"a beacon on a side", {4, Beacon}, Hit(FacePosX, Stone, 4.5f, 10.5f, 4.5f)},
        {"credits", {4, static_cast<int32_t>(Credits)}, Hit(FacePosY, Stone, 4.5f, 10.5f, 4.5f)},
        {"an empty slot", {0, 0}, Hit(FacePosY, Stone, 4.5f, 10.5f, 4.5f)},
        {"above the world", {4, Dirt}, Hit(FacePosY, Stone, 4.5f, 255.5f, 4.5f)},
    };
    for (const Case& c : cases) {
        m_host.Clear();
        Hold(*pawn, 0, c.held);
        pawn->PlaceSelectedBlock(c.hit);
        EXPECT_EQ(Bar(*pawn, 0), c.held) << c.name;
        EXPECT_EQ(m_host.Count(Network::kMsgBlockPlace), 0u) << c.name;
    }
}

TEST_F(PawnWorldOps, TheHostsOwnTerminalBecomesItsRespawnPoint)
{
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 12.0f, 0.5f, 1.0f});
    Hold(*pawn, 0, {1, Terminal});
    pawn->PlaceSelectedBlock(Hit(FacePosY, Stone, 4.5f, 10.5f, 4.5f));
    Math::Vector3 point;
    uint8_t orientation = 0;
    ASSERT_TRUE(pawn->GetRespawnPoint(point, &orientation));
    EXPECT_FLOAT_EQ(point.y, 11.5f);
    EXPECT_EQ(orientation >> 4, 2);
}

// The host's checks of a client's block changes

TEST_F(PawnWorldOps, APlacementTakesTheItemOnlyWithAnOrientationTheTypeAccepts)
{
    auto pawn = MakePawn(&m_host, 1, false, {4.5f, 12.0f, 0.5f, 1.0f});
    const float cell[3] = {4.5f, 11.5f, 4.5f};
    struct Case {
        uint16_t id;
        uint8_t data;
        bool accepted;
    };
    const Case cases[] = {
        {Stone, 0xFF, false}, {Stone, 0x31, false}, {Stone, 0x24, false}, {Dirt, 0x21, false},
        {Stone, 0x23, true},  {Dirt, 0x20, true},   {StepsStone, 0x31, true},
    };
    for (const Case& c : cases) {
        Hold(*pawn, 1, {5, static_cast<int32_t>(c.id)});
        EXPECT_EQ(pawn->ApproveBlockChange(c.id, c.data, 1, cell), c.accepted) << std::hex << int(c.data);
        EXPECT_EQ(Bar(*pawn, 1).m_count, c.accepted ? 4 : 5);
    }
    // An item the slot does not hold is no placement.
    Hold(*pawn, 1, {5, Dirt});
    EXPECT_FALSE(pawn->ApproveBlockChange(Stone, 0x20, 1, cell));
}

TEST_F(PawnWorldOps, ABreakNeedsTheStruckCellStruckForItsHardness)
{
    m_host.Clear();
    auto pawn = MakePawn(&m_host, 1, false, {4.5f, 12.0f, 4.5f, 1.0f});
    const float cell[3] = {4.5f, 10.5f, 4.5f};
    const float other[3] = {5.5f, 10.5f, 4.5f};
    EXPECT_FALSE(pawn->ApproveBlockChange(0, 0x20, 0, cell));
    ASSERT_TRUE(pawn->StrikeBlock({4.5f, 10.5f, 4.5f}));
    EXPECT_FALSE(pawn->ApproveBlockChange(0, 0x20, 0, other));
    // Stone takes a second; half of it is not enough, three quarters are (the messages' delays).
    SetFrame(0.25f);
    pawn->Update();
    pawn->Update();
    EXPECT_FALSE(pawn->ApproveBlockChange(0, 0x20, 0, cell));
    pawn->Update();
    EXPECT_TRUE(pawn->ApproveBlockChange(0, 0x20, 0, cell));
    std::unique_lock lock(pawn->Lock());
    EXPECT_FALSE(pawn->Laser().IsStriking());
    const auto aborts = m_host.Of(Network::kMsgBlockStrikeAbort);
    ASSERT_EQ(aborts.size(), 1u);
    EXPECT_EQ(aborts[0].mode, Network::kSendAllButTarget);
    EXPECT_EQ(aborts[0].target, 1);
}

// The frame clock's time source for a test that sets the time by hand, in nanoseconds.
std::atomic<int64_t> g_clockNow{0};
int64_t ClockNow() { return g_clockNow.load(); }

TEST_F(PawnWorldOps, ABreakIsCountedByTheClockWhenTheHostsFramesHaveNotCountedItsStrike)
{
    CFrameClock& clock = App::CFrameContext::Get().m_frameClock;
    struct Restore {
        CFrameClock& clock;
        ~Restore() { clock.SetTimeSource(nullptr, nullptr); }
    } restore{clock};
    clock.SetTimeSource(&ClockNow, nullptr);
    g_clockNow.store(1'000'000'000);
    m_host.Clear();
    auto pawn = MakePawn(&m_host, 1, false, {4.5f, 12.0f, 4.5f, 1.0f});
    const float cell[3] = {4.5f, 10.5f, 4.5f};
    ASSERT_TRUE(pawn->StrikeBlock({4.5f, 10.5f, 4.5f}));
    // No frame of the host runs in between (a host slower than the block's hardness): stone's second passes on the
    // clock alone, and half of it is still not enough.
    g_clockNow.store(1'500'000'000);
    EXPECT_FALSE(pawn->ApproveBlockChange(0, 0x20, 0, cell));
    g_clockNow.store(1'800'000'000);
    EXPECT_TRUE(pawn->ApproveBlockChange(0, 0x20, 0, cell));
}

// Death drops

TEST_F(PawnWorldOps, DeathDropsMoveTheItemsIntoTheFreeCellsAround)
{
    // The death point is (x, 12.975, z): the 3 x 3 cells of layer 12 around it, some of them walled.
    struct Case {
        float x;
        float z;
        std::vector<std::pair<int, int>> walls;
    };
    const Case cases[] = {
        {4.5f, 4.5f, {}},
        {4.5f, 4.5f, {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {5, 5}}},
        {-0.2f, -0.7f, {{-1, 0}, {0, -2}, {-2, -1}}},
    };
    for (const Case& c : cases) {
        for (const auto& [x, z] : c.walls) {
            m_blocks.Set(x, 12, z, Stone);
        }
        auto pawn = MakePawn(&m_host, 1, false, {c.x, 11.975f, c.z, 1.0f});
        pawn->Interface().Write([](PawnItemSlots& slots) {
            for (uint32_t s = 0; s < kItemBarSlotCount; ++s) {
                slots.m_bar[s] = {static_cast<uint8_t>(s + 1), Dirt};
            }
            for (uint32_t s = 0; s < kGridSlotCount; s += 3) {
                slots.m_grid[s] = {2, Sand};
            }
        });
        std::vector<Multiverse::ItemDropRecord> drops;
        const Math::VectorInt3 cell = pawn->DropInventoryOnDeath(pawn->Position(), drops);
        EXPECT_EQ(cell.y, 12);
        ASSERT_EQ(drops.size(), kItemBarSlotCount + kGridSlotCount / 3);
        int items = 0;
        for (const auto& record : drops) {
            const CItemDrops::SaveData drop = CItemDrops::SaveData::FromRecord(record);
            items += drop.m_count;
            const int x = static_cast<int>(std::floor(drop.m_position[0]));
            const int z = static_cast<int>(std::floor(drop.m_position[2]));
            EXPECT_LE(std::abs(x - static_cast<int>(std::floor(c.x))), 1);
            EXPECT_LE(std::abs(z - static_cast<int>(std::floor(c.z))), 1);
            EXPECT_EQ(m_blocks.At(x, 12, z), Air) << x << "," << z;
        }
        EXPECT_EQ(items, 36 + 2 * 12);
        // The items are in the world now, not in the slots as well.
        pawn->Interface().Read([](const PawnItemSlots& slots) {
            for (const ItemSlot& slot : slots.m_bar) {
                EXPECT_EQ(slot, ItemSlot{});
            }
            for (const ItemSlot& slot : slots.m_grid) {
                EXPECT_EQ(slot, ItemSlot{});
            }
        });
        for (const auto& [x, z] : c.walls) {
            m_blocks.Set(x, 12, z, Air);
        }
    }
}

TEST_F(PawnWorldOps, AHostsPawnWhoseCountdownRunsOutInItsOwnUpdateDiesAndDropsItsItems)
{
    // The death comes from inside the pawn's update, which holds the pawn's lock, so the drops must not take it.
    auto pawn = MakePawn(&m_host, 0, true, {4.5f, 11.975f, 4.5f, 1.0f});
    Hold(*pawn, 0, {3, Dirt});
    pawn->Vitals().WriteInputs(0.0f, 0.0f);
    auto record = pawn->Vitals().Record();
    Network::PutF32(record.data() + 10, 1.0f);
    pawn->Vitals().ApplyRecord(record);
    for (int frame = 0; frame < 16 * 60 && pawn->IsAlive(); ++frame) {
        pawn->Vitals().WriteInputs(0.0f, 0.0f);
        pawn->Update();
    }
    EXPECT_FALSE(pawn->IsAlive());
    EXPECT_EQ(Bar(*pawn, 0), ItemSlot{});
    EXPECT_EQ(m_host.Count(Network::kMsgVitalsKill), 1u);
}

TEST_F(PawnWorldOps, ADeathDropsWhereverADropCanBeMadeAndKeepsTheRestThroughTheRespawn)
{
    // The loaded chunks span x and z from -16 to 16. At x = 15.5 the scatter reaches past them: those stacks fall
    // at the death point instead. Standing on a block of layer 254, the death point lies above the top layer: the
    // drops go into that layer. At x = 20.5 no drop can be made at all: everything stays with the player, also
    // through the respawn.
    struct Case {
        Math::Vector4 at;
        bool drops;
    };
    const Case cases[] = {
        {{15.5f, 11.975f, 4.5f, 1.0f}, true},
        {{4.5f, 255.0f, 4.5f, 1.0f}, true},
        {{20.5f, 11.975f, 4.5f, 1.0f}, false},
    };
    m_blocks.Set(4, 254, 4, Stone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.x + c.at.y);
        ClearDrops();
        auto pawn = MakePawn(&m_host, 1, false, c.at);
        pawn->Interface().Write([](PawnItemSlots& slots) {
            slots.m_bar[0] = {5, Stone};
            for (uint32_t s = 0; s < kGridSlotCount; ++s) {
                slots.m_grid[s] = {1, Dirt};
            }
            slots.m_grid[3] = {64, WoodLog};
        });
        Kill(*pawn);
        ASSERT_TRUE(pawn->Respawn(false).m_happened);
        std::map<int32_t, int> lying = Lying();
        std::map<int32_t, int> carried = Carried(*pawn);
        std::map<int32_t, int>& kept = c.drops ? lying : carried;
        EXPECT_EQ(kept[Stone], 5);
        EXPECT_EQ(kept[Dirt], 35);
        EXPECT_EQ(kept[WoodLog], 64);
        EXPECT_EQ((c.drops ? carried : lying)[Dirt], 0);
    }
}

TEST_F(PawnWorldOps, APlayerLeavingWithAStackOnTheCursorIsSavedWithItOrLeavesItWhereItStood)
{
    // A joined player's copy on the host, or the host's own player, leaves with the inventory open and a stack on
    // the cursor: the stack goes back as closing the screens returns it before the files are saved, and lies
    // where the player stood when no slot takes it.
    struct Case {
        bool local;
        bool full;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(c.local * 2 + c.full);
        ClearDrops();
        auto pawn = MakePawn(&m_host, c.local ? 0 : 1, c.local, {4.5f, 11.975f, 4.5f, 1.0f});
        auto& items = static_cast<CPlayerInterface&>(pawn->Interface());
        items.Write([](PawnItemSlots& slots) { slots.m_grid[5] = {7, Sand}; });
        ASSERT_EQ(items.OnPrimaryClick({kContainerInventory, 5, 7, Sand}), 1);
        if (c.full) {
            items.Write([](PawnItemSlots& slots) {
                slots.m_bar.fill({64, Stone});
                slots.m_grid.fill({64, Stone});
            });
        }
        std::map<int32_t, int> saved;
        m_world.m_savePlayerFiles = [&](CPlayerPawn& leaving) { saved = Carried(leaving); };
        pawn->Deregister();
        m_world.m_savePlayerFiles = nullptr;
        EXPECT_EQ(saved[Sand], c.full ? 0 : 7);
        EXPECT_EQ(Lying()[Sand], c.full ? 7 : 0);
        EXPECT_EQ(items.Held().m_count, 0);
    }
}

TEST_F(PawnWorldOps, APlayerWhoHasLeftTakesNoDropItStillStandsOn)
{
    // The chunks a leaving player stood in track its pawn until their next late tick, which may come after the
    // player's files were saved: the pickup the chunk runs then finds nothing to put a drop into, so the drop stays
    // in the world rather than vanish into a pawn no file holds any more.
    for (bool local : {false, true}) {
        SCOPED_TRACE(local);
        auto pawn = MakePawn(&m_host, local ? 0 : 1, local, {4.5f, 11.975f, 4.5f, 1.0f});
        EXPECT_NE(pawn->ItemReceiver(), nullptr);
        pawn->Deregister();
        EXPECT_EQ(pawn->ItemReceiver(), nullptr);
    }
}

TEST_F(PawnWorldOps, AClientsCopyOfADeathLosesOnlyTheStacksTheHostDropped)
{
    // The host dropped the held stack and grid slot 2 and kept bar slot 1 (no drop of it could be made): the
    // client's copy walks its stacks in the host's order and empties the ones the drops name, in turn.
    const auto record = [](ItemSlot stack) {
        CItemDrops::SaveData drop;
        drop.m_valid = 1;
        drop.m_count = stack.m_count;
        drop.m_itemId = stack.m_itemId;
        drop.m_position[0] = 40.5f;  // in no chunk this copy holds
        const Multiverse::ItemDropRecord bytes = drop.ToRecord();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    std::vector<uint8_t> bytes;
    for (ItemSlot stack : {ItemSlot{4, Sand}, ItemSlot{5, Stone}}) {
        const std::vector<uint8_t> one = record(stack);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    PlayerVitalsKillPacket kill;
    kill.m_playerId = 1;
    kill.m_dropCount = 2;
    kill.m_drops = bytes;
    auto pawn = MakePawn(&Keep<CRecordingClient>(), 1, true, {4.5f, 11.975f, 4.5f, 1.0f});
    auto& items = static_cast<CPlayerInterface&>(pawn->Interface());
    items.Write([](PawnItemSlots& slots) {
        slots.m_bar = {};
        slots.m_bar[1] = {6, Stone};
        slots.m_grid[0] = {4, Sand};
        slots.m_grid[2] = {5, Stone};
    });
    ASSERT_EQ(items.OnPrimaryClick({kContainerInventory, 0, 4, Sand}), 1);
    pawn->SpawnDropsInChunks(kill);
    EXPECT_EQ(items.Held().m_count, 0);
    EXPECT_EQ(Bar(*pawn, 1), (ItemSlot{6, Stone}));
    pawn->Interface().Read([](const PawnItemSlots& slots) { EXPECT_EQ(slots.m_grid[2], ItemSlot{}); });
}

TEST_F(PawnWorldOps, TheHostsDropsAreRestoredIntoTheClientsLoadedChunks)
{
    auto pawn = MakePawn(&m_host, 1, false, {4.5f, 11.975f, 4.5f, 1.0f});
    pawn->Interface().Write([](PawnItemSlots& slots) { slots.m_bar.fill(ItemSlot{}); });
    Hold(*pawn, 0, {3, Dirt});
    std::vector<Multiverse::ItemDropRecord> drops;
    pawn->DropInventoryOnDeath(pawn->Position(), drops);
    ASSERT_EQ(drops.size(), 1u);
    std::vector<uint8_t> bytes(drops[0].begin(), drops[0].end());
    PlayerVitalsKillPacket kill;
    kill.m_playerId = 1;
    kill.m_dropCount = 1;
    kill.m_drops = bytes;

    CBlockWorld clientBlocks;
    PawnWorld clientWorld;
    clientWorld.m_blockStore = &clientBlocks.m_store;
    CPlayerPawn remote;
    remote.SetWorld(&clientWorld);
    remote.SpawnDropsInChunks(kill);
    EXPECT_EQ(clientBlocks.ChunkOf(4, 4).chunk->m_itemDrops.Count(), 1u);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "blocks/item_id.h"
#include "network/block_change.h"
#include "network/block_records.h"
#include "platform/input_controls.h"
#include "player/loopback_fixture.h"
#include "world/physics_chunk.h"

namespace {

using namespace PlayerTest;
using namespace Actors;

// The highest solid cell of a column, as a side holds it.
float TopOf(GameSide& side, float x, float z)
{
    for (int y = 200; y > 0; --y) {
        const uint16_t id = side.BlockAt({x, static_cast<float>(y) + 0.5f, z});
        if (id != 0 && id != 0xFFFF && id != Water && id != TallGrass && id != Leaves) {
            return static_cast<float>(y) + 0.5f;
        }
    }
    return 0.0f;
}

// Whether the pawn's laser strikes, under its lock (the pawn is looked up first: the registry's lock comes before
// a pawn's).
bool Striking(const Life::PawnPtr& pawn)
{
    std::unique_lock lock(pawn->Lock());
    return pawn->Laser().IsStriking();
}

TEST_F(Loopback, AJoinMakesThePawnOnBothSidesAndTheHostFollowsTheClientsWalk)
{
    LoopbackClient& ann = Join(u"ann");
    GameSide& host = m_game->side;
    const Life::PawnPtr mine = ann.side.life.LocalPawn();
    ASSERT_EQ(mine->GetId(), 1u);
    ASSERT_NE(host.Pawn(1), nullptr);
    EXPECT_FALSE(host.Pawn(1)->IsLocal());
    // The host and the client are introduced: the client holds the host's pawn, the host made ann's active.
    ASSERT_TRUE(PumpUntil([&] { return ann.side.Pawn(0) != nullptr && host.Pawn(1)->IsActive(); }));
    EXPECT_EQ(ann.side.Pawn(0)->GetName(), u"host");
    // Her own pawn carries the name she joined under, as the lines she chats show it.
    EXPECT_EQ(mine->GetName(), u"ann");
    EXPECT_EQ(host.world.FindWorldClient(1) != nullptr, true);

    // Ann falls and walks; the host integrates what she says she moved and holds her where she is.
    ASSERT_TRUE(WalkNorth(ann));
    const Math::Vector4 held = host.Pawn(1)->HostPosition();
    const Math::Vector4 here = mine->Position();
    EXPECT_LT(here.y, GameSide::kSpawn.y - 10.0f);
    EXPECT_GT(here.z, GameSide::kSpawn.z);
    EXPECT_NEAR(held.x, here.x, 1e-3f);
    EXPECT_NEAR(held.z, here.z, 1e-3f);
    // The host draws her where it holds her.
    EXPECT_TRUE(PumpUntil([&] { return std::fabs(host.Pawn(1)->Position().y - here.y) < 0.01f; }));
}

TEST_F(Loopback, AClientsBreakAndPlacementReachEveryPeer)
{
    LoopbackClient& ann = Join(u"ann");
    LoopbackClient& bob = Join(u"bob");
    GameSide& host = m_game->side;
    ASSERT_TRUE(PumpUntil([&] { return bob.side.Pawn(1) != nullptr && ann.side.Pawn(2) != nullptr; }));
    const Life::PawnPtr mine = ann.side.life.LocalPawn();
    ASSERT_TRUE(Settle(ann));

    // Ann strikes the block under her feet, within reach of where the host holds her.
    const Math::Vector4 feet = mine->Position();
    const Math::Vector3 cell{std::floor(feet.x) + 0.5f, std::floor(feet.y - 0.975f - 0.5f) + 0.5f,
                             std::floor(feet.z) + 0.5f};
    const uint16_t struck = host.BlockAt(cell);
    ASSERT_NE(struck, Air);
    ASSERT_EQ(ann.side.BlockAt(cell), struck);
    SetAction(CInputControls::kActionStrike, 1.0f);
    Physics::BlockRef hit;
    const float at[3] = {cell.x, cell.y, cell.z};
    ASSERT_TRUE(ann.side.store.GetBlock(at, hit, true));
    {
        std::unique_lock lock(mine->Lock());
        mine->Laser().StartStrike(hit);
    }
    // Every machine shows the beam; the host and bob each count the strike themselves.
    ASSERT_TRUE(PumpUntil([&] { return Striking(bob.side.Pawn(1)); }));
    ASSERT_TRUE(PumpUntil([&] {
        return host.BlockAt(cell) == Air && bob.side.BlockAt(cell) == Air && ann.side.BlockAt(cell) == Air;
    }));
    SetAction(CInputControls::kActionStrike, 0.0f);
    ASSERT_TRUE(PumpUntil([&] { return !Striking(bob.side.Pawn(1)); }));

    // Ann places sand back into the hole, from her item bar (the host's copy holds the same).
    for (GameSide* side : {&host, &ann.side}) {
        const Life::PawnPtr pawn = side == &host ? host.Pawn(1) : mine;
        pawn->Interface().Write([](PawnItemSlots& slots) {
            slots.m_selected = 2;
            slots.m_bar[2] = {4, Sand};
        });
    }
    Physics::BlockRef below;
    const float underneath[3] = {cell.x, cell.y - 1.0f, cell.z};
    ASSERT_TRUE(ann.side.store.GetBlock(underneath, below, false));
    below.m_flags = FacePosY;
    mine->PlaceSelectedBlock(below);
    ASSERT_TRUE(PumpUntil([&] {
        return host.BlockAt(cell) == Sand && bob.side.BlockAt(cell) == Sand && ann.side.BlockAt(cell) == Sand;
    }));
    host.Pawn(1)->Interface().Read([](const PawnItemSlots& slots) { EXPECT_EQ(slots.m_bar[2], (ItemSlot{3, Sand})); });
}

// The host refuses a placement its pawn of the player agreed to (here a block it alone holds in the cell): the
// player gets the block back, on the host as on the client, so the two agree and the saved inventory loses nothing,
// and the client's cell becomes what the host holds there.
TEST_F(Loopback, APlacementTheHostRefusesKeepsTheBlockOnBothSides)
{
    LoopbackClient& ann = Join(u"ann");
    GameSide& host = m_game->side;
    const Life::PawnPtr mine = ann.side.life.LocalPawn();
    ASSERT_TRUE(Settle(ann));
    const Math::Vector4 feet = mine->Position();
    const Math::Vector3 cell{std::floor(feet.x) + 0.5f, std::floor(feet.y) + 3.5f, std::floor(feet.z) + 0.5f};
    ASSERT_EQ(host.BlockAt(cell), Air);
    ASSERT_EQ(ann.side.BlockAt(cell), Air);
    const Physics::BlockPosition at = Physics::ToBlockPosition(cell.x, cell.y, cell.z);
    host.store.WithChunk(at.key, [&](Physics::CPhysicsChunk& chunk) { chunk.SetBlock(at.cell, Stone, 0x20); });
    for (const Life::PawnPtr& pawn : {host.Pawn(1), mine}) {
        pawn->Interface().Write([](PawnItemSlots& slots) {
            slots.m_selected = 2;
            slots.m_bar[2] = {4, Sand};
        });
    }

    Physics::BlockRef below;
    below.m_flags = FacePosY;
    below.m_blockId = Air;
    below.m_position[0] = cell.x;
    below.m_position[1] = cell.y - 1.0f;
    below.m_position[2] = cell.z;
    mine->PlaceSelectedBlock(below);
    const auto held = [](const Life::PawnPtr& pawn) {
        ItemSlot slot;
        pawn->Interface().Read([&](const PawnItemSlots& slots) { slot = slots.m_bar[2]; });
        return slot;
    };
    ASSERT_TRUE(PumpUntil([&] { return held(mine) == ItemSlot{4, Sand} && ann.side.BlockAt(cell) == Stone; }));
    ASSERT_TRUE(Drain(ann));
    EXPECT_EQ(held(host.Pawn(1)), (ItemSlot{4, Sand}));
    EXPECT_EQ(host.BlockAt(cell), Stone);
}

TEST_F(Loopback, AForgedReachChangesNothing)
{
    LoopbackClient& ann = Join(u"ann");
    LoopbackClient& bob = Join(u"bob");
    GameSide& host = m_game->side;
    ASSERT_TRUE(PumpUntil([&] { return bob.side.Pawn(1) != nullptr; }));
    ASSERT_TRUE(Settle(ann));
    // Ann claims to stand beside a block twenty units away, strikes it and breaks it.
    const float top = TopOf(host, 8.5f, 28.5f);
    ASSERT_GT(top, 0.0f);
    const Math::Vector3 far{8.5f, top, 28.5f};
    const uint16_t before = host.BlockAt(far);
    RigidTransformPacket claim;
    claim.m_playerId = 1;
    claim.m_position = {far.x, far.y + 1.5f, far.z - 1.0f};
    ann.client.Send(Network::kMsgRigidMovement, &claim, Network::kSendAll, -1);
    Multiverse::BlockStrikePacket strike;
    strike.m_playerId = 1;
    strike.m_cell = far;
    ann.client.Send(Network::kMsgBlockStrike, &strike, Network::kSendAll, -1);
    Multiverse::BlockBreakPacket brk;
    brk.m_oldId = before;
    brk.m_oldData = 0x20;
    brk.m_cell = far;
    ann.client.Send(Network::kMsgBlockBreak, &brk, Network::kSendAll, -1);
    ASSERT_TRUE(Drain(ann));
    for (int frame = 0; frame < 10; ++frame) {
        Pump();
    }
    EXPECT_EQ(host.BlockAt(far), before);
    EXPECT_GT(std::fabs(host.Pawn(1)->HostPosition().z - far.z), 8.0f);
    EXPECT_FALSE(Striking(host.Pawn(1)));
    EXPECT_FALSE(Striking(bob.side.Pawn(1)));
}

TEST_F(Loopback, ARepeatedDeathRequestAndADoubleRespawnChangeNothing)
{
    LoopbackClient& ann = Join(u"ann");
    LoopbackClient& bob = Join(u"bob");
    GameSide& host = m_game->side;
    ASSERT_TRUE(PumpUntil([&] { return bob.side.Pawn(1) != nullptr; }));
    ASSERT_TRUE(Settle(ann));
    const Life::PawnPtr held = host.Pawn(1);
    held->Interface().Write([](PawnItemSlots& slots) { slots.m_bar[0] = {5, Dirt}; });
    const auto deaths = [](const Life::PawnPtr& pawn) { return static_cast<CDyingVitals&>(pawn->Vitals()).Deaths(); };

    ann.client.Send(Network::kMsgVitalsKill, nullptr, Network::kSendAll, -1);
    ann.client.Send(Network::kMsgVitalsKill, nullptr, Network::kSendAll, -1);
    ASSERT_TRUE(Drain(ann));
    ASSERT_TRUE(PumpUntil([&] { return deaths(bob.side.Pawn(1)) == 1 && deaths(ann.side.life.LocalPawn()) == 1; }));
    EXPECT_EQ(deaths(held), 1);
    held->Interface().Read([](const PawnItemSlots& slots) { EXPECT_EQ(slots.m_bar[0], ItemSlot{}); });

    ann.client.Send(Network::kMsgReestablish, nullptr, Network::kSendAll, -1);
    ann.client.Send(Network::kMsgReestablish, nullptr, Network::kSendAll, -1);
    ASSERT_TRUE(Drain(ann));
    const Life::PawnPtr mine = ann.side.life.LocalPawn();
    ASSERT_TRUE(PumpUntil([&] { return mine->IsAlive() && bob.side.Pawn(1)->IsAlive(); }));
    ASSERT_TRUE(Drain(ann));
    for (const Life::PawnPtr& pawn : {held, mine}) {
        EXPECT_TRUE(pawn->IsAlive());
        EXPECT_FLOAT_EQ(pawn->Position().y, 258.0f);
    }
    // Bob holds her where the host put her, and no second answer moved anyone to the origin.
    EXPECT_FLOAT_EQ(bob.side.Pawn(1)->Position().y, 258.0f);
    EXPECT_EQ(deaths(held), 1);
}

// A player who died far from the start (his chunks there, the start's not yet his) comes back at the start on the
// host's answer, lands there once its ground has come, and walks on, the host following him.
TEST_F(Loopback, AClientWhoDiedFarAwayRespawnsAtTheStartAndWalksThere)
{
    constexpr float kFarX = -400.5f;
    m_game->side.life.m_world.m_loadPlayerFiles = [](CPlayerPawn& pawn) {
        pawn.SetTransform(Math::Vector4{kFarX, GameSide::kSpawn.y, GameSide::kSpawn.z, 1.0f}, Math::kVecZero);
    };
    m_clients.push_back(std::make_unique<LoopbackClient>(m_game->port, u"ann"));
    LoopbackClient& ann = *m_clients.back();
    ASSERT_TRUE(ann.started);
    ASSERT_TRUE(PumpUntil([&] { return ann.side.LocalPawnRegistered(); }));
    const Life::PawnPtr mine = ann.side.life.LocalPawn();
    mine->SetReady();
    ASSERT_TRUE(Settle(ann));
    ASSERT_LT(mine->Position().x, -390.0f);
    GameSide& host = m_game->side;

    ann.client.Send(Network::kMsgVitalsKill, nullptr, Network::kSendAll, -1);
    ASSERT_TRUE(PumpUntil([&] {
        mine->UpdateMovement();
        return !mine->IsAlive();
    }));
    ann.client.Send(Network::kMsgReestablish, nullptr, Network::kSendAll, -1);
    ASSERT_TRUE(PumpUntil([&] {
        mine->UpdateMovement();
        return mine->IsAlive();
    }));
    ASSERT_TRUE(PumpUntil([&] {
        mine->UpdateMovement();
        return !mine->IsWaiting();
    })) << "the respawned pawn still waits for its ground";
    ASSERT_TRUE(Settle(ann));
    const Math::Vector4 landed = mine->Position();
    EXPECT_LT(std::hypot(landed.x, landed.z), 1.0f);
    EXPECT_LT(landed.y, 250.0f);

    ASSERT_TRUE(WalkNorth(ann));
    const Math::Vector4 walked = mine->Position();
    EXPECT_GT(walked.z - landed.z, 1.0f) << "the walk did not move the pawn";
    EXPECT_NEAR(host.Pawn(mine->GetId())->HostPosition().z, walked.z, 1e-3f);
}

// A beacon that appears on the host, or goes, changes every pawn's signal sources there at once: the host runs the
// signal loss of every pawn, so one who walks away from a source placed after he arrived is still slowed by it.
TEST_F(Loopback, ABeaconPlacedOrBrokenOnTheHostReachesEveryPawnsSignalSources)
{
    LoopbackClient& ann = Join(u"ann");
    GameSide& host = m_game->side;
    ASSERT_TRUE(PumpUntil([&] { return host.Pawn(1) != nullptr; }));
    ASSERT_TRUE(Settle(ann));
    const Math::Vector4 feet = ann.side.life.LocalPawn()->Position();
    const Math::VectorInt3 block{static_cast<int32_t>(std::floor(feet.x)), static_cast<int32_t>(std::floor(feet.y)) + 3,
                                 static_cast<int32_t>(std::floor(feet.z))};
    const Math::Vector3 cell{static_cast<float>(block.x) + 0.5f, static_cast<float>(block.y) + 0.5f,
                             static_cast<float>(block.z) + 0.5f};
    const auto sources = [](const Life::PawnPtr& pawn) {
        return static_cast<CDyingVitals&>(pawn->Vitals()).Sources();
    };
    const auto change = [&](uint16_t newId, uint16_t oldId) {
        Multiverse::BlockChange placed;
        placed.m_newId = newId;
        placed.m_oldId = oldId;
        placed.m_position[0] = cell.x;
        placed.m_position[1] = cell.y;
        placed.m_position[2] = cell.z;
        host.world.PushBlockChange(placed);
    };
    ASSERT_EQ(host.BlockAt(cell), Air);

    change(Beacon, Air);
    ASSERT_TRUE(PumpUntil([&] { return host.BlockAt(cell) == Beacon; }));
    const std::vector<Math::VectorInt3> one{block};
    ASSERT_TRUE(PumpUntil([&] { return sources(host.Pawn(1)) == one; }));
    EXPECT_EQ(sources(host.Pawn(0)), one);

    change(Air, Beacon);
    ASSERT_TRUE(PumpUntil([&] { return host.BlockAt(cell) == Air; }));
    ASSERT_TRUE(PumpUntil([&] { return sources(host.Pawn(1)).empty(); }));
    EXPECT_TRUE(sources(host.Pawn(0)).empty());
}

}  // namespace

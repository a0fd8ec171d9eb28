/*
 * Drives the creature registry through its whole cycle: the spawn gate, ids, periodic move
 * messages, kills, column changes, saving and a client's handling of messages. A creature is known
 * both to the registry and to the column that lists it, and these tests mostly check that the two
 * stay in step. Leaving takes two stages: a frame update takes a deregistered creature out of the
 * count, and it is then held as retired until no column lists it. A reference to a creature is
 * therefore not to be used after the frame that frees it. Messages the host sends are read back
 * from a recording host.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "creature_fixture.h"
#include "network/creature_records.h"
#include "network/packet.h"
#include "network/wire_bytes.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"

namespace {

using namespace CreatureTest;
using Actors::CCorruptSource;
using Actors::LostSaveData;

// The default id asks the registry to assign one; passing an id stands for a creature that already
// has one, from a save or from a host.
LostSaveData RecordAt(float x, float y, float z, int32_t id = LostSaveData::kNewId)
{
    LostSaveData record;
    record.m_id = id;
    record.m_position = {x, y, z};
    return record;
}

// Places the creature without telling its column, so the old column goes on listing it until
// m_toChunk.Update() runs. World and local position change together under the exclusive actor
// lock.
void MoveTo(CCorruptSource& creature, float x, float y, float z)
{
    std::unique_lock lock(creature.m_actorLock);
    creature.m_transform.m_worldPosition = {x, y, z, 1.0f};
    creature.m_transform.m_localPosition = creature.m_transform.m_worldPosition;
}

class LostRegistry : public CreatureTestBase {};

// The conditions are tried one at a time, with the others arranged to pass, so a refusal can be
// put down to a single rule. Successful spawns stay in the registry and raise the number of meshed
// columns the next one needs.
TEST_F(LostRegistry, TheSpawnGateWeighsMeshedColumnsThenPawnsThenRespawnPointsThenTheVeto)
{
    const auto spawn = [&](float x, const Life::CLost::Veto& veto = nullptr) {
        return m_lost.TrySpawn(RecordAt(x, 40.0f, 8.0f), veto) != nullptr;
    };
    // A creature for every sixteen meshed columns: with ten, the eleventh needs 160.
    for (int i = 0; i < 10; ++i) {
        Make({8.0f, 40.0f + static_cast<float>(i), 8.0f, 1.0f}, false);
    }
    // The count so far times sixteen must be meshed: 10 * 16 = 160, so 159 is one short.
    m_meshedColumns = 159;
    EXPECT_FALSE(spawn(8.0f));
    m_meshedColumns = 160;
    EXPECT_TRUE(spawn(8.0f));
    // Enough for 62 creatures, so the column rule no longer decides anything below.
    m_meshedColumns = 1000;

    // Sixteen units from the nearest pawn at least (its own terminal far off).
    Life::PawnPtr pawn = AddPawn(1, {-12.0f, 40.0f, 8.0f, 1.0f});
    // The respawn point is over 500 units from the spawns tried next, which leaves the pawn's own
    // distance as the deciding rule: 3 - (-12) = 15 is too near, 8 - (-12) = 20 is enough.
    pawn->SetRespawnPoint(Math::Vector3{-500.0f, 40.0f, 8.0f});
    EXPECT_FALSE(spawn(3.0f));   // 15 away
    EXPECT_TRUE(spawn(8.0f));    // 20 away

    // Ninety-six from any respawn point, even with nobody near.
    pawn->SetTransform({500.0f, 40.0f, 8.0f, 1.0f}, Math::kVecZero);
    pawn->SetRespawnPoint(Math::Vector3{-82.0f, 40.0f, 8.0f});
    EXPECT_FALSE(spawn(8.0f));    // 90 away
    EXPECT_TRUE(spawn(15.0f));    // 97 away

    // A player without a terminal comes back down the world's start column: ninety-six from it, at any height (a
    // creature settled beside the start once met every respawn of a new player).
    Life::PawnPtr newcomer = AddPawn(2, {-500.0f, 40.0f, 8.0f, 1.0f});
    // The start column stands at x 0, z 0 and height is left out: sqrt(95² + 8²) is about 95.3,
    // and sqrt(100² + 8²) about 100.3.
    EXPECT_FALSE(spawn(95.0f));   // 95.3 from the column, far below the start point
    EXPECT_TRUE(spawn(100.0f));   // 100.3
    // The newcomer has to go before the veto is tried, since x = 15 is only 17 units from the
    // start column and would be refused before the veto was asked.
    m_life.UnregisterPlayer(2);
    m_life.ProcessDeregistrations();

    // Last the veto, which sees the proposed point.
    float seen[3] = {};
    EXPECT_FALSE(spawn(15.0f, [&](const float* point) {
        std::copy(point, point + 3, seen);
        return false;
    }));
    EXPECT_FLOAT_EQ(seen[0], 15.0f);
    EXPECT_FLOAT_EQ(seen[2], 8.0f);
    EXPECT_TRUE(spawn(15.0f, [](const float*) { return true; }));
}

TEST_F(LostRegistry, NewCreaturesTakeIdsInOrderAndARegisteredIdMakesNoSecond)
{
    EXPECT_EQ(m_lost.CreateLost(RecordAt(8.0f, 40.0f, 8.0f))->GetId(), 0u);
    EXPECT_EQ(m_lost.CreateLost(RecordAt(9.0f, 40.0f, 8.0f))->GetId(), 1u);
    EXPECT_EQ(m_lost.CreateLost(RecordAt(10.0f, 40.0f, 8.0f, 1)), nullptr);
    // An id given from outside does not move the counter: after 7 is taken, the next new creature
    // still gets 2.
    EXPECT_EQ(m_lost.CreateLost(RecordAt(10.0f, 40.0f, 8.0f, 7))->GetId(), 7u);
    EXPECT_EQ(m_lost.CreateLost(RecordAt(11.0f, 40.0f, 8.0f))->GetId(), 2u);
    EXPECT_EQ(m_lost.Count(), 4u);
    // A host's creature lives 60 to 90 seconds by its draw; the registry is reset between games.
    SetDraws({0.5});
    // The draw spreads the lifetime over the range: 60 + 0.5 * 30 = 75.
    EXPECT_FLOAT_EQ(m_lost.CreateLost(RecordAt(12.0f, 40.0f, 8.0f))->m_life.Lifetime(), 75.0f);
    m_lost.Reset();
    EXPECT_EQ(m_lost.m_nextId.load(), 0u);
    EXPECT_EQ(m_lost.Count(), 0u);
}

TEST_F(LostRegistry, EveryFifthOfASecondOneMessageCarriesEveryCreaturesMoveEvenWithNone)
{
    // Three frames make 0.15 seconds, short of the interval; the fourth reaches 0.2 and sends.
    Frames(3, 0.05f);
    EXPECT_EQ(m_host.Count(Network::kMsgLostMove), 0u);
    Frames(1, 0.05f);
    std::vector<PlayerTest::SentMessage> moves = m_host.Of(Network::kMsgLostMove);
    ASSERT_EQ(moves.size(), 1u);
    // With no creatures the body is just the two-byte count, zero.
    EXPECT_EQ(moves[0].body, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(moves[0].mode, Network::kSendAll);
    EXPECT_EQ(moves[0].target, -1);

    CCorruptSource& first = *Make({8.5f, 40.5f, 8.5f, 1.0f});
    Make({-3.5f, 30.5f, 2.5f, 1.0f});
    m_host.Clear();
    Frames(4, 0.05f);
    moves = m_host.Of(Network::kMsgLostMove);
    ASSERT_EQ(moves.size(), 1u);
    Actors::LostEntityMovePacket packet;
    ASSERT_TRUE(packet.Read(moves[0].body));
    ASSERT_EQ(packet.m_count, 2);
    bool foundFirst = false;
    // Records are 34 bytes each, back to back. Their order is not relied on, so the first creature
    // is looked up by its id.
    for (uint32_t i = 0; i < 2; ++i) {
        const Actors::LostMoveData record = Actors::LostMoveData::Read(packet.m_records.data() + 34 * i);
        EXPECT_EQ(record.m_actorKind, 2);
        if (record.m_creatureId == static_cast<int32_t>(first.GetId())) {
            foundFirst = true;
            EXPECT_EQ(record.m_position.x, 8.5f);
            EXPECT_EQ(record.m_moving, 0);  // it rests for its first five seconds
        }
    }
    EXPECT_TRUE(foundFirst);
}

// Being out of the registry and being freed are separate steps. A column holds plain pointers to
// its creatures, so freeing one that is still listed would leave the column pointing at nothing.
TEST_F(LostRegistry, AnIdQueuedTwiceLeavesOnceAndItsCreatureIsFreedOnceNoColumnListsIt)
{
    CCorruptSource& creature = *Make({8.5f, 40.5f, 8.5f, 1.0f});
    CCorruptSource& other = *Make({9.5f, 40.5f, 8.5f, 1.0f});
    creature.Deregister();
    m_lost.QueueRemoval(creature.GetId());
    Frames(1);
    EXPECT_EQ(m_lost.Count(), 1u);
    EXPECT_TRUE(other.IsRegistered());
    // Its column still lists it: it waits.
    EXPECT_EQ(m_lost.RetiredCount(), 1u);
    // Once it is off the column's list, the next frame may free it; the reference is dead from
    // there on.
    creature.m_toChunk.Leave();
    Frames(1);
    EXPECT_EQ(m_lost.RetiredCount(), 0u);
}

TEST_F(LostRegistry, KilledCreaturesDissolveAndOnlyACrashedOneDropsCreditsAtItsCellCentre)
{
    // The pawn is there to receive the kill messages, which go to players in range one by one
    // (target 1) and not to all.
    Life::PawnPtr pawn = AddPawn(1, {100.0f, 12.0f, 100.0f, 1.0f});
    for (const uint8_t cause : {Actors::kLostLifetimeOver, Actors::kLostCrashed}) {
        // Drops of the previous pass would otherwise be counted in this one.
        for (const auto& chunk : m_blocks.m_chunks) {
            chunk->owner.m_drops.clear();
        }
        m_host.Clear();
        CCorruptSource& creature = *Make({4.5f, 40.5f, 6.5f, 1.0f});
        Frames(1);
        const int deathsBefore = m_audio.m_deaths.load();
        creature.Kill(Actors::kLostLifetimeOver);
        creature.Kill(cause);  // a second kill while dissolving replaces the cause, and is announced again
        // Two kills, one death sound: the second changes the cause and sends a message but is not
        // heard.
        EXPECT_EQ(m_audio.m_deaths.load(), deathsBefore + 1);
        EXPECT_EQ(creature.GetKillCause(), cause);
        const std::vector<PlayerTest::SentMessage> kills = m_host.Of(Network::kMsgLostKill);
        ASSERT_EQ(kills.size(), 2u);
        EXPECT_EQ(kills[1].mode, Network::kSendTarget);
        EXPECT_EQ(kills[1].target, 1);
        // Kind and id as four little-endian bytes each, then the cause: nine bytes. Only the id's
        // lowest byte is filled in, which holds while ids stay below 256.
        EXPECT_EQ(kills[1].body, (std::vector<uint8_t>{2, 0, 0, 0, static_cast<uint8_t>(creature.GetId()), 0, 0, 0,
                                                       cause}));

        // Twelve frames of 0.25 are the full three seconds of dissolving, and the creature is
        // still registered after them. Its position is read now because the next frame frees it.
        Frames(12, 0.25f);
        ASSERT_TRUE(creature.IsRegistered());
        const Math::Vector4 last = creature.Position();
        Frames(1, 0.25f);  // fully dissolved: it leaves
        EXPECT_EQ(m_lost.Count(), 0u);
        EXPECT_EQ(m_lost.RetiredCount(), 0u);  // and is freed

        std::vector<WorldTest::RecordingOwner::SentDrop> drops;
        for (const auto& chunk : m_blocks.m_chunks) {
            drops.insert(drops.end(), chunk->owner.m_drops.begin(), chunk->owner.m_drops.end());
        }
        if (cause == Actors::kLostLifetimeOver) {
            EXPECT_TRUE(drops.empty());
            continue;
        }
        // A crashed creature flies up while it dissolves; it drops where it ends.
        EXPECT_GT(last.y, 45.0f);
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].playerId, 0);
        EXPECT_EQ(drops[0].mode, 0);
        EXPECT_EQ(drops[0].drop.m_itemId, static_cast<int32_t>(Actors::Credits));
        EXPECT_EQ(drops[0].drop.m_count, 1);
        // At the centre of the creature's last cell, give or take the drop's own jitter.
        EXPECT_EQ(drops[0].drop.m_cell, Physics::ToBlockPosition(last.x, last.y, last.z).cell);
        // A cell's centre is its floor plus a half, e.g. 4.5 for an x of 4.9.
        EXPECT_NEAR(drops[0].drop.m_position[0], std::floor(last.x) + 0.5f, 0.25f);
        EXPECT_NEAR(drops[0].drop.m_position[2], std::floor(last.z) + 0.5f, 0.25f);
    }
}

TEST_F(LostRegistry, ACreatureFollowsItsColumnAndLeavesTheWorldForOneNotLoadedOrNotMeshed)
{
    Life::PawnPtr pawn = AddPawn(1, {0.0f, 12.0f, 0.0f, 1.0f});
    CCorruptSource& creature = *Make({0.5f, 40.5f, 8.5f, 1.0f});
    ASSERT_TRUE(Lists(0, 0, creature));
    MoveTo(creature, -0.5f, 40.5f, 8.5f);
    creature.m_toChunk.Update();
    EXPECT_TRUE(Lists(-1, 0, creature));
    EXPECT_FALSE(Lists(0, 0, creature));
    EXPECT_EQ(creature.GetChunkKey(), (Math::VectorInt3{-1, 0, 0}));

    // Into a column that is there but not meshed: out of the world, told to the players in range.
    m_blocks.ChunkOf(-1, -1).chunk->m_state = Physics::kStateDecorated;
    m_host.Clear();
    MoveTo(creature, -0.5f, 40.5f, -0.5f);
    creature.m_toChunk.Update();
    EXPECT_FALSE(creature.IsRegistered());
    EXPECT_FALSE(Lists(-1, 0, creature));
    EXPECT_FALSE(Lists(-1, -1, creature));
    EXPECT_EQ(creature.GetChunkKey(), Actors::kNoLostChunk);
    EXPECT_EQ(m_host.Count(Network::kMsgLostKill), 1u);
    // It was taken off its old column's list already, so one frame both removes and frees it.
    Frames(1);
    EXPECT_EQ(m_lost.Count(), 0u);
    EXPECT_EQ(m_lost.RetiredCount(), 0u);

    // Into a column that is not loaded at all.
    m_blocks.ChunkOf(-1, -1).chunk->m_state = Physics::kStateLive;
    CCorruptSource& second = *Make({-8.5f, 40.5f, 8.5f, 1.0f});
    MoveTo(second, -20.0f, 40.5f, 8.5f);
    second.m_toChunk.Update();
    EXPECT_FALSE(second.IsRegistered());
    EXPECT_FALSE(Lists(-1, 0, second));
}

TEST_F(LostRegistry, AColumnsRecordsMakeSaveAndOnReleaseTakeItsCreatures)
{
    Physics::CPhysicsChunk& column = *m_blocks.ChunkOf(0, 0).chunk;
    m_lost.RestoreLost(column, RecordAt(8.5f, 40.5f, 8.5f, 12).ToRecord());
    // x = 18.5 rounds to column 1, so the record is dropped without an error, as is the wrong kind
    // below. Only creature 12 remains.
    m_lost.RestoreLost(column, RecordAt(18.5f, 40.5f, 8.5f, 13).ToRecord());  // not this column's
    LostSaveData wrongKind = RecordAt(9.5f, 40.5f, 8.5f, 14);
    wrongKind.m_kind = 1;
    m_lost.RestoreLost(column, wrongKind.ToRecord());
    ASSERT_EQ(m_lost.Count(), 1u);
    EXPECT_EQ(column.m_losts.Size(), 1u);

    std::vector<Multiverse::LostRecord> saved;
    m_lost.CollectLosts(column, saved);
    ASSERT_EQ(saved.size(), 1u);
    const LostSaveData record = LostSaveData::FromRecord(saved[0]);
    EXPECT_EQ(record.m_id, 12);
    EXPECT_EQ(record.m_position.x, 8.5f);

    // One that moved on to a neighbour but is still listed here stays in the world when this column goes.
    CCorruptSource& passing = *Make({-0.5f, 40.5f, 8.5f, 1.0f});
    // Listed by hand in a second column, and NoteListed keeps the creature's own account of its
    // listings in step with that. Its position is in column -1, which is why releasing column 0
    // unlists it but leaves it registered, while creature 12 goes.
    column.m_losts.Insert(passing.GetId(), &passing);
    passing.NoteListed();
    m_lost.DeregisterLosts(column);
    EXPECT_EQ(column.m_losts.Size(), 0u);
    EXPECT_TRUE(passing.IsRegistered());
    Frames(1);
    EXPECT_EQ(m_lost.Count(), 1u);
    EXPECT_EQ(m_lost.RetiredCount(), 0u);
}

// One creature gives 1 - distance / 7.5, so 3.75 away is 0.5, and past 7.5 it stays at 0 instead
// of turning negative.
TEST_F(LostRegistry, InfluenceFallsLinearlyToNothingAtSevenAndAHalfAndAddsUpInAColumn)
{
    CCorruptSource& creature = *Make({8.0f, 40.0f, 8.0f, 1.0f});
    const struct {
        float distance;
        float influence;
    } cases[] = {{0.0f, 1.0f}, {3.75f, 0.5f}, {7.5f, 0.0f}, {8.0f, 0.0f}};
    for (const auto& c : cases) {
        const float point[3] = {8.0f, 40.0f - c.distance, 8.0f};
        EXPECT_FLOAT_EQ(creature.InfluenceAt(point), c.influence) << c.distance;
    }
    Make({8.0f, 40.0f, 11.75f, 1.0f});
    const float between[3] = {8.0f, 40.0f, 9.875f};
    // The point lies 1.875 from both creatures: each gives 0.75, and the sum of 1.5 shows that the
    // column does not cap the total at 1.
    EXPECT_FLOAT_EQ(m_blocks.ChunkOf(0, 0).chunk->CreatureInfluenceAt(between), 2.0f * (1.0f - 1.875f / 7.5f));
}

// A second registry plays the client over the same world as the base fixture, with a recording
// client as its network. It is built from m_clientLife, so it must stay declared after it.
class LostMessages : public CreatureTestBase {
protected:
    void SetUp() override
    {
        CreatureTestBase::SetUp();
        m_clientLife.m_network = &m_client;
        m_clientLife.m_world = m_world;
        m_clientLost.Start();
    }
    void TearDown() override
    {
        // The client's creatures go first, while the world they share with the base fixture is
        // still up.
        m_clientLost.Reset();
        CreatureTestBase::TearDown();
    }
    // The column is passed apart from the record so that a test can pair a record with a column it
    // does not lie in.
    static std::vector<uint8_t> Spawn(const Math::VectorInt3& column, const LostSaveData& record)
    {
        Actors::LostEntitySpawnPacket spawn;
        spawn.m_chunk = column;
        spawn.m_creature = record.ToRecord();
        std::vector<uint8_t> body(spawn.GetSize());
        spawn.Write(body.data());
        return body;
    }

    PlayerTest::CRecordingClient m_client;
    Life::CLife m_clientLife;
    Life::CLost m_clientLost{m_clientLife};
};

// The return value tells whether the body could be read, not whether anything came of it: a
// well-formed message that is passed over still gives true. What it did is seen from the count.
TEST_F(LostMessages, AClientMakesACreaturePerSpawnOnlyForColumnsItHoldsAndFromSoundRecords)
{
    EXPECT_TRUE(m_clientLost.ApplyMessage(Network::kMsgLostSpawn, Spawn({0, 0, 0}, RecordAt(8.5f, 40.5f, 8.5f, 5))));
    // Id 5 is already there, so this spawn makes no second creature.
    EXPECT_TRUE(m_clientLost.ApplyMessage(Network::kMsgLostSpawn, Spawn({0, 0, 0}, RecordAt(9.5f, 40.5f, 8.5f, 5))));
    EXPECT_EQ(m_clientLost.Count(), 1u);

    LostSaveData outside = RecordAt(40.5f, 40.5f, 8.5f, 6);
    EXPECT_TRUE(m_clientLost.ApplyMessage(Network::kMsgLostSpawn, Spawn({2, 0, 0}, outside)));  // not loaded here
    EXPECT_TRUE(m_clientLost.ApplyMessage(Network::kMsgLostSpawn, Spawn({0, 0, 0}, outside)));  // not in its column
    LostSaveData broken = RecordAt(8.5f, NAN, 8.5f, 7);
    EXPECT_TRUE(m_clientLost.ApplyMessage(Network::kMsgLostSpawn, Spawn({0, 0, 0}, broken)));
    EXPECT_EQ(m_clientLost.Count(), 1u);

    // A creature that is not there is passed over; bodies that are not their message's are refused.
    std::vector<uint8_t> kill = {2, 0, 0, 0, 9, 0, 0, 0, 1};
    EXPECT_TRUE(m_clientLost.ApplyMessage(Network::kMsgLostKill, kill));
    // Byte 4 is the lowest byte of the id, so the same message now names creature 5 and not the
    // absent 9.
    kill[4] = 5;
    EXPECT_TRUE(m_clientLost.ApplyMessage(Network::kMsgLostKill, kill));
    // One byte short of the nine a kill needs; the move below announces one record and carries
    // none.
    EXPECT_FALSE(m_clientLost.ApplyMessage(Network::kMsgLostKill, std::vector<uint8_t>(8)));
    EXPECT_FALSE(m_clientLost.ApplyMessage(Network::kMsgLostMove, std::vector<uint8_t>{1, 0}));
    EXPECT_TRUE(m_clientLost.ApplyMessage(47, {}));
    bool dying = false;
    // The flag stays false if creature 5 is not found, so the check also covers its presence.
    m_clientLost.VisitLost(5, [&](Actors::CLostActor& creature) { dying = creature.GetKillCause() == 1; });
    EXPECT_TRUE(dying);
    EXPECT_TRUE(m_client.m_sent.empty());  // a client announces nothing
}

}  // namespace

/*
 * Sets up and drives the creature tests: it replaces random draws with a repeating list, wires the
 * registries to the test world, and makes creatures whose models are finished. Draws go through
 * global state under a lock, so they can be taken from several threads. Waiting for the model in
 * Make keeps later frames from depending on the timing of jobs.
 */
#include "creature_fixture.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "core/destroy_queue.h"
#include "core/linear_arena.h"
#include "world/physics_chunk.h"

namespace CreatureTest {

namespace {

std::mutex g_drawLock;
std::vector<uint64_t> g_draws;
size_t g_nextDraw = 0;

}  // namespace

void SetDraws(const std::vector<double>& units)
{
    std::scoped_lock lock(g_drawLock);
    g_draws.clear();
    for (double unit : units) {
        // Scales a fraction by 2^64, so 0.75 becomes 0xC000000000000000. Units must be at least 0
        // and below 1, as 1.0 would not fit in 64 bits.
        g_draws.push_back(static_cast<uint64_t>(unit * 18446744073709551616.0));
    }
    g_nextDraw = 0;
}

uint64_t NextDraw()
{
    std::scoped_lock lock(g_drawLock);
    // The ring starts over after its last entry. The list must not be empty, or the remainder
    // would divide by zero.
    return g_draws[g_nextDraw++ % g_draws.size()];
}

void CreatureTestBase::SetUp()
{
    PlayerTestBase::SetUp();
    // The arena is shared by the whole process, so only the first test creates its 16 MiB and
    // later ones reuse it.
    if (CLinearArena::Get().m_block == nullptr) {
        CLinearArena::Get().Create(16u << 20);
    }
    SetDraws({0.75, 0.5, 0.25});
    m_life.m_network = &m_host;
    m_life.m_world = m_world;
    m_lost.m_random = &NextDraw;
    m_lost.m_meshedColumns = &m_meshedColumns;
    m_lost.m_audio = &m_audio;
    // Started last, once the draws and the pointers above are in place.
    m_lost.Start();
}

void CreatureTestBase::TearDown()
{
    m_lost.Reset();
    m_life.Stop();
    PlayerTestBase::TearDown();
    // Drained after the base teardown, so that objects queued for destruction during it are
    // released before the next test.
    CDestroyQueue::Get().DrainAll();
}

Actors::CCorruptSource* CreatureTestBase::Make(const Math::Vector4& position, bool listed)
{
    Actors::LostSaveData record;
    record.m_position = Math::Vector3{position.x, position.y, position.z};
    Actors::CCorruptSource* pCreature = m_lost.CreateLost(record);
    if (pCreature == nullptr) {
        // ADD_FAILURE records the failure and lets the function return a value; an ASSERT macro
        // needs a void function.
        ADD_FAILURE() << "the creature was not made";
        return nullptr;
    }
    WaitForModel(*pCreature);
    if (listed) {
        const Math::VectorInt3 key = Actors::LostChunkKey(position);
        // The key counts columns and ChunkOf takes block coordinates, hence the factor of 16:
        // column -1 is looked up at block -16.
        m_blocks.ChunkOf(key.x * 16, key.z * 16).chunk->m_losts.Insert(pCreature->GetId(), pCreature);
        pCreature->NoteListed();
    }
    return pCreature;
}

void CreatureTestBase::WaitForModel(Actors::CCorruptSource& creature)
{
    // A creature made from a message is in the registry before the network thread has registered it and given it
    // its model job: the job is looked at only once it was given.
    ASSERT_TRUE(WorldTest::WaitUntil([&] {
        // The order matters: wait_for may be called only on a valid future. The zero timeout makes
        // it a poll.
        return creature.IsRegistered() && creature.m_modelTask.m_future.valid() &&
               creature.m_modelTask.m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
}

void CreatureTestBase::Frames(int count, float dt)
{
    SetFrame(dt);
    for (int i = 0; i < count; ++i) {
        m_lost.Update();
    }
}

Life::PawnPtr CreatureTestBase::AddPawn(uint32_t id, const Math::Vector4& position)
{
    // Local pawns: the creatures only read where they stand, and a remote one would build an avatar.
    Life::PawnPtr pawn = MakePawn(&m_host, id, true, position);
    m_life.InsertPlayer(id, pawn);
    return pawn;
}

bool CreatureTestBase::Lists(int cx, int cz, const Actors::CLostActor& creature) const
{
    bool listed = false;
    m_blocks.ChunkOf(cx * 16, cz * 16).chunk->m_losts.ForEach([&](const uint32_t&, Physics::IChunkActor* pActor) {
        // Compares addresses, so another creature listed under the same id would not count.
        listed = listed || pActor == &creature;
    });
    return listed;
}

}  // namespace CreatureTest

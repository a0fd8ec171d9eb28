/*
 * Gives the player tests a small stone world, vitals that record deaths, and pawns to run in it.
 * SetUp writes the frame delta and a resting input table into process-wide singletons and points
 * m_world at the block store; MakePawn hands each pawn that same m_world, so blocks set through
 * m_blocks belong to the pawn's world. Step then drives a pawn frame by frame. TearDown releases
 * things in a fixed order, pawns before the endpoints they point to.
 */
#include "player/player_fixture.h"

#include "blocks/item_id.h"
#include "core/frame_context.h"
#include "platform/input_controls.h"
#include "world/game_loader.h"

namespace PlayerTest {

// Until this is called the id is -1 and the endpoint null, and a death is then counted but not
// announced. The endpoint is not owned.
void CDyingVitals::SetOwner(int32_t playerId, bool /*local*/, Network::CVoskNetwork* pNetwork)
{
    std::unique_lock lock(m_lock);
    m_playerId = playerId;
    m_network = pNetwork;
}

int CDyingVitals::Deaths() const
{
    std::shared_lock lock(m_lock);
    return m_deaths;
}

void CDyingVitals::AddSignalSource(const Math::VectorInt3& block, uint16_t /*blockId*/)
{
    std::unique_lock lock(m_lock);
    m_sources.push_back(block);
}

void CDyingVitals::RemoveSignalSource(const Math::VectorInt3& block)
{
    std::unique_lock lock(m_lock);
    // Removes every equal entry, so one removal undoes repeated adds of the same block; an unknown
    // block changes nothing.
    std::erase(m_sources, block);
}

std::vector<Math::VectorInt3> CDyingVitals::Sources() const
{
    std::shared_lock lock(m_lock);
    return m_sources;
}

// Takes no lock although it changes m_deaths, which Deaths reads under m_lock, so it relies on the
// caller holding that lock.
void CDyingVitals::DieLocked(const Math::Vector4& position)
{
    CPawnVitals::DieLocked(position);
    ++m_deaths;
    // The cast fails for a client or a null endpoint, so only a host with a drop callback goes on
    // to announce the death.
    if (dynamic_cast<Network::CVoskServer*>(m_network) == nullptr || !m_dropInventory) {
        return;
    }
    std::vector<Multiverse::ItemDropRecord> drops;
    Actors::PlayerVitalsKillPacket kill;
    kill.m_playerId = m_playerId;
    kill.m_chunk = m_dropInventory(position, drops);
    std::vector<uint8_t> bytes;
    for (const auto& drop : drops) {
        // Records are laid end to end: m_drops carries their bytes, while m_dropCount counts
        // records, not bytes.
        bytes.insert(bytes.end(), drop.begin(), drop.end());
    }
    kill.m_dropCount = static_cast<uint32_t>(drops.size());
    kill.m_drops = bytes;
    m_network->Send(Network::kMsgVitalsKill, &kill, Network::kSendAll, -1);
}

CBlockWorld::CBlockWorld()
{
    for (int cx = -1; cx <= 0; ++cx) {
        for (int cz = -1; cz <= 0; ++cz) {
            auto chunk = std::make_unique<WorldTest::TestChunk>(Math::VectorInt3{cx, 0, cz});
            for (int x = 0; x < 16; ++x) {
                for (int z = 0; z < 16; ++z) {
                    for (int y = 0; y < kFloorTop; ++y) {
                        chunk->Set(x, y, z, Actors::Stone);
                    }
                }
            }
            chunk->chunk->m_state = Physics::kStateLive;
            // The store gets a raw pointer and m_chunks the ownership; moving the unique_ptr
            // afterwards leaves the chunk's address unchanged.
            m_store.Register(chunk->chunk->m_key, chunk->chunk.get());
            m_chunks.push_back(std::move(chunk));
        }
    }
}

WorldTest::TestChunk& CBlockWorld::ChunkOf(int x, int z) const
{
    // The shift rounds down where division would round towards zero: x = -1 gives chunk -1, not 0.
    // Coordinates outside -16 to 15 fail the test and fall back to the first chunk, so the
    // reference stays valid.
    const Math::VectorInt3 key{x >> 4, 0, z >> 4};
    for (const auto& chunk : m_chunks) {
        if (chunk->chunk->m_key == key) {
            return *chunk;
        }
    }
    ADD_FAILURE() << "no chunk holds " << x << "," << z;
    return *m_chunks.front();
}

// The mask also works below zero: x = -1 becomes column 15 of chunk -1, and -16 becomes column 0.
void CBlockWorld::Set(int x, int y, int z, uint16_t id, uint8_t data) { ChunkOf(x, z).Set(x & 15, y, z & 15, id, data); }

uint16_t CBlockWorld::At(int x, int y, int z) const { return ChunkOf(x, z).At(x & 15, y, z & 15).m_blockId; }

uint8_t CBlockWorld::DataAt(int x, int y, int z) const { return ChunkOf(x, z).At(x & 15, y, z & 15).m_data; }

void CBlockWorld::RunUpdates()
{
    for (const auto& chunk : m_chunks) {
        chunk->chunk->RunBlockUpdates();
    }
}

void PlayerTestBase::SetUp()
{
    WorldTest::ItemListEnvironment::Get();
    SetFrame(kFrame);
    CInputControls& controls = CInputControls::Get();
    controls.BuildTable();
    controls.ResetValues();
    m_world.m_blockStore = &m_blocks.m_store;
}

void PlayerTestBase::TearDown()
{
    // Pawns hold raw endpoint pointers, so they must go before m_kept is cleared.
    for (const auto& pawn : m_pawns) {
        pawn->Deregister();
    }
    m_pawns.clear();
    // Pawns made outside a game queue their avatars' builds on the loader, whose threads run only inside one: the
    // builds go with their pawns, or the next test to enter a game would run them for avatars long gone.
    App::CGameLoader& loader = App::CGameLoader::Get();
    if (loader.m_running.load() == 0) {
        loader.LeaveGame();
    }
    m_kept.clear();
    CInputControls::Get().ResetValues();
}

void PlayerTestBase::SetFrame(float dt) { App::CFrameContext::Get().m_frameClock.m_delta = dt; }

void PlayerTestBase::SetAction(uint32_t action, float value, uint32_t scheme, bool secondary)
{
    InputAction& entry = CInputControls::Get().ActionAt(scheme, action);
    (secondary ? entry.m_secondary : entry.m_primary).m_value = value;
}

// Id, endpoint, world and place are set before Register, so no half-prepared pawn is registered.
// The reference kept in m_pawns lets TearDown deregister it even if the test has dropped its own.
std::shared_ptr<Actors::CPlayerPawn> PlayerTestBase::MakePawn(Network::CVoskNetwork* pNetwork, uint32_t id, bool local,
                                                              const Math::Vector4& position)
{
    auto pawn = std::make_shared<Actors::CPlayerPawn>();
    pawn->SetId(id);
    pawn->SetNetwork(pNetwork);
    pawn->SetLocal(local);
    pawn->SetWorld(&m_world);
    pawn->SetTransform(position, Math::kVecZero);
    pawn->Register();
    pawn->SetReady();
    m_pawns.push_back(pawn);
    return pawn;
}

void PlayerTestBase::Step(Actors::CPlayerPawn& pawn, int frames)
{
    // With the delta from SetUp, 60 frames stand for one second.
    for (int i = 0; i < frames; ++i) {
        pawn.UpdateMovement();
        pawn.Update();
    }
}

}  // namespace PlayerTest

/*
 * Keeps the pawns of one world reachable by id and drives them, the local controller, the head-up
 * display and the creature registry through the game's phases. Init makes the local pawn, Start
 * gives it network and world, and RegisterPlayer puts a pawn into m_pawns, where other threads can
 * find it. Calls by id go through FindPlayer, which copies a shared owner out and then works
 * without the map's lock, or through Visit, which works under it. Leaving takes two steps:
 * UnregisterPlayer moves the pawn from the map to a queue, and Update tears it down later, while
 * m_leaving and the file saver still mark its id.
 */
#include "player/life.h"

#include <algorithm>
#include <cfloat>
#include <mutex>
#include <vector>

#include "core/frame_context.h"
#include "network/vosk_server.h"
#include "player/player_pawn.h"
#include "world/physical_world.h"

namespace Life {

CLife::CLife() = default;

CLife::~CLife() = default;

PawnPtr CLife::MakePawn() const
{
    auto pawn = std::make_shared<Actors::CPlayerPawn>();
    // The hook is optional: when it is empty the pawn keeps just what its constructor gave it.
    if (m_world.m_fitParts) {
        m_world.m_fitParts(*pawn);
    }
    return pawn;
}

void CLife::Init()
{
    // The pawn comes first, because the display below takes its sources from the controller's
    // m_pawn.
    m_controller.SetPawn(MakePawn());
    if (Actors::IPlayerHUD* pHud = m_controller.m_hud) {
        pHud->SetSources(m_controller.m_pawn.get());
        pHud->SetNetwork(m_network);
        pHud->Init();
    }
    m_controller.m_selector.UpdateWorldMatrix();
    m_controller.m_selector.Init();
}

void CLife::Load()
{
    if (m_controller.m_hud != nullptr) {
        m_controller.m_hud->Load();
    }
    m_controller.m_selector.Load();
    if (m_lost != nullptr) {
        m_lost->Load();
    }
}

void CLife::Reset()
{
    m_controller.Reset();
    if (m_controller.m_hud != nullptr) {
        m_controller.m_hud->Reset();
    }
    if (const PawnPtr& pawn = LocalPawn()) {
        pawn->Reset();
    }
    if (m_lost != nullptr) {
        m_lost->Reset();
    }
}

void CLife::Start()
{
    // Init handed the display whatever endpoint was set at that time; Start passes m_network on
    // again, so one set in between is the one in use.
    m_controller.m_network = m_network;
    m_controller.m_blockStore = m_world.m_blockStore;
    if (m_controller.m_hud != nullptr) {
        m_controller.m_hud->SetNetwork(m_network);
        m_controller.m_hud->Start();
    }
    if (m_lost != nullptr) {
        m_lost->Start();
    }
    const PawnPtr& pawn = LocalPawn();
    if (pawn == nullptr) {
        return;
    }
    // Set before the registration below, since from then on other threads can find the pawn. A
    // client's pawn gets the same three values here and waits for OnJoinAccepted.
    pawn->SetNetwork(m_network);
    pawn->SetLocal(true);
    pawn->SetWorld(&m_world);
    // A client's own pawn is registered when the host's acceptance arrives.
    if (dynamic_cast<Network::CVoskServer*>(m_network) != nullptr) {
        RegisterPlayer(pawn);
    }
}

void CLife::Update()
{
    if (m_lost != nullptr) {
        m_lost->Update();
    }
    // Ten queued leaves take three frames, 4, 4 and 2 pawns, and each of those frames restarts the
    // give-back window.
    GiveBackAfterLeaves(ProcessDeregistrations(kLeavesPerFrame), App::CFrameContext::Get().m_frameClock.m_delta);
    m_controller.Update();
    // Each pawn updates under the map's shared lock, so nothing called from here may insert into
    // m_pawns or erase from it: that needs the lock exclusively and would wait for itself.
    ForEachPlayer([](const PawnPtr& pawn) { pawn->Update(); });
}

// m_sinceLeave is the state: negative means idle, otherwise it counts up from the last leave.
// After a long idle time the first leave gives back in its own frame, then at about 20, 40 and 60
// s, and the last of these ends the window. Had the previous give-back been 5 s before the leave,
// the calls would come at about 15, 35, 55 and 75 s.
void CLife::GiveBackAfterLeaves(size_t left, float dt)
{
    if (left != 0) {
        m_sinceLeave = 0.0f;
    } else if (m_sinceLeave >= 0.0f) {
        m_sinceLeave += dt;
    }
    // Counts on while idle too, so that the period also holds between the last give-back of one
    // window and the first of the next.
    m_sinceGiveBack += dt;
    if (m_sinceLeave < 0.0f || m_sinceGiveBack < kGiveBackPeriod) {
        return;
    }
    m_sinceGiveBack = 0.0f;
    if (m_world.m_giveBackHeap) {
        m_world.m_giveBackHeap();
    }
    // The window is tested only after a give-back, so it closes with one and memory freed late in
    // the window is still covered.
    if (m_sinceLeave >= kGiveBackWindow) {
        m_sinceLeave = -1.0f;
    }
}

void CLife::Render()
{
    if (m_lost != nullptr) {
        m_lost->Render();
    }
    if (m_controller.m_selectorFlag != 0) {
        m_controller.m_selector.Render();
    }
    ForEachPlayer([](const PawnPtr& pawn) { pawn->Render(); });
}

void CLife::RenderOverlay()
{
    if (m_controller.m_hud != nullptr) {
        m_controller.m_hud->Render();
    }
    ForEachPlayer([](const PawnPtr& pawn) { pawn->RenderOverlay(); });
}

// Pawns already queued are torn down first, then those still registered. Both hand their files to
// the saver in Deregister, so Finish has to come after both or it would not wait for all of them.
void CLife::Stop()
{
    ProcessDeregistrations();
    // Taken out of the map before they leave: a pawn's teardown takes the world-client map's lock, which the world
    // holds while its chunks reach into this map (a source block changing), so it must not run under this one.
    std::vector<PawnPtr> staying;
    m_pawns.TakeAll(staying);
    for (const PawnPtr& pawn : staying) {
        pawn->Deregister();
    }
    PawnPtr dropped;
    while (m_deregistrations.TryPop(dropped)) {
    }
    // Every file of the game is written before it ends.
    m_fileSaver.Finish();
    {
        std::scoped_lock lock(m_leavingLock);
        m_leaving.clear();
    }
    // The controller stays with the registry after Stop, so a movement left in m_move would still
    // be there at the next Start.
    m_controller.m_move = Math::kVecZero;
    if (m_controller.m_hud != nullptr) {
        m_controller.m_hud->Stop();
    }
}

void CLife::OnResize(App::CPanel* pPanel)
{
    if (m_controller.m_hud != nullptr) {
        m_controller.m_hud->OnResize(pPanel);
    }
}

// The creature registry is left alone here, as it is in Init and Stop: m_lost belongs to the game,
// which sees to those phases.
void CLife::Release()
{
    m_controller.m_selector.Release();
    if (m_controller.m_hud != nullptr) {
        m_controller.m_hud->Release();
    }
}

// The pawn must not be null and must carry its final id, which becomes the map key. m_leaving is
// not consulted: whether a former pawn of that id is still leaving is for the caller to ask
// through IsPlayerLeaving.
bool CLife::RegisterPlayer(const PawnPtr& pawn)
{
    const uint32_t id = pawn->GetId();
    // An early refusal that leaves the pawn untouched; it does not reserve the id, as the lock is
    // released again before Register.
    if (HasPlayer(id)) {
        return false;
    }
    pawn->SetWorld(&m_world);
    pawn->SetSelf(pawn);
    // The pawn enters the world (files, world client) before any other thread can find it.
    pawn->Register();
    // The insert decides. Two threads registering the same id can both pass the check above; the
    // one that comes second gets false here and has to undo its own Register.
    if (!m_pawns.InsertIfAbsent(id, pawn)) {
        pawn->Deregister();
        return false;
    }
    return true;
}

// Fills the map alone, without the SetWorld, SetSelf and Register of RegisterPlayer, and does not
// tell the caller whether the id was taken.
void CLife::InsertPlayer(uint32_t id, PawnPtr pawn) { m_pawns.InsertIfAbsent(id, std::move(pawn)); }

bool CLife::HasPlayer(uint32_t id) const { return m_pawns.Contains(id); }

bool CLife::UnregisterPlayer(uint32_t id)
{
    PawnPtr pawn;
    // Erase hands the pawn out, so of two threads removing the same id just one goes on to queue
    // it.
    if (m_pawns.Erase(id, pawn) == 0) {
        return false;
    }
    {
        // The count goes up before the push. The other way round, the main thread could pop the
        // pawn and find no count to lower, and the late increment would mark the id as leaving for
        // good.
        std::scoped_lock lock(m_leavingLock);
        ++m_leaving[id];
    }
    m_deregistrations.Push(std::move(pawn));
    return true;
}

size_t CLife::ProcessDeregistrations(size_t most)
{
    size_t left = 0;
    PawnPtr pawn;
    // The limit is tested before the pop, so a pawn beyond it stays queued: with six queued and a
    // limit of 4, four are torn down and two wait.
    while (left < most && m_deregistrations.TryPop(pawn)) {
        const uint32_t id = pawn->GetId();
        // Its files are queued for the saver here, so the player counts as leaving until they are written.
        pawn->Deregister();
        // Gives up the queue's reference before the count falls; a thread that got the pawn from
        // FindPlayer may still keep it alive.
        pawn.reset();
        {
            std::scoped_lock lock(m_leavingLock);
            auto found = m_leaving.find(id);
            // An id can be queued twice when its player left, came back and left again before the
            // queue was worked off. The first teardown takes the count from 2 to 1 and keeps the
            // entry, the second takes it to 0 and erases it.
            if (found != m_leaving.end() && --found->second == 0) {
                m_leaving.erase(found);
            }
        }
        ++left;
    }
    return left;
}

// The order of the two questions closes the gap between them: Deregister queues the files before
// the count falls, so once the count is gone the saver already knows the id. Asked the other way
// round, a teardown in between could be missed by both.
bool CLife::IsPlayerLeaving(uint32_t id) const
{
    {
        std::scoped_lock lock(m_leavingLock);
        if (m_leaving.count(id) != 0) {
            return true;
        }
    }
    return m_fileSaver.IsSaving(id);
}

// The copy made under the lock keeps the pawn alive for the caller even if it is unregistered
// right afterwards, so callers may be working on a pawn that is no longer in the map. An unknown
// id gives an empty pointer.
PawnPtr CLife::FindPlayer(uint32_t id) const
{
    PawnPtr found;
    const_cast<CLockedMap<uint32_t, PawnPtr>&>(m_pawns).VisitDirect(id, [&](PawnPtr& pawn) { found = pawn; });
    return found;
}

void CLife::SendPlayerPacket(uint32_t messageType, uint32_t playerId, int32_t packetKind, int32_t targetClient,
                             Network::CVoskNetwork& network)
{
    if (PawnPtr pawn = FindPlayer(playerId)) {
        pawn->SendPacket(messageType, packetKind, targetClient, network);
    }
}

// False covers both an unknown id and a record the pawn did not accept.
bool CLife::ApplyPlayerPacket(uint32_t playerId, int32_t packetKind, std::span<const uint8_t> body)
{
    PawnPtr pawn = FindPlayer(playerId);
    return pawn != nullptr && pawn->ApplyPacket(packetKind, body);
}

void CLife::ForEachPlayer(const std::function<void(const PawnPtr&)>& fn) const
{
    m_pawns.ForEach([&](const uint32_t&, const PawnPtr& pawn) { fn(pawn); });
}

// Unlike with FindPlayer, the pawn cannot leave the map while fn runs, since erasing waits for the
// shared lock. For the same reason fn must not register or unregister a player.
bool CLife::Visit(uint32_t id, const std::function<void(Actors::CPlayerPawn&)>& fn)
{
    return m_pawns.VisitDirect(id, [&](PawnPtr& pawn) { fn(*pawn); });
}

void CLife::NearestDistances(const float point[3], float& pawnSquared, float& respawnSquared) const
{
    pawnSquared = FLT_MAX;
    respawnSquared = FLT_MAX;
    const auto squared = [&](float x, float y, float z) {
        const float dx = x - point[0];
        const float dy = y - point[1];
        const float dz = z - point[2];
        return dx * dx + dy * dy + dz * dz;
    };
    ForEachPlayer([&](const PawnPtr& pawn) {
        const Math::Vector4 p = pawn->Position();
        pawnSquared = std::min(pawnSquared, squared(p.x, p.y, p.z));
        Math::Vector3 respawn;
        // For a point at (3, 50, 4) and a pawn without a respawn point the result is 9 + 0 + 16 =
        // 25: passing point[1] as the height makes the vertical term zero.
        if (pawn->GetRespawnPoint(respawn)) {
            respawnSquared = std::min(respawnSquared, squared(respawn.x, respawn.y, respawn.z));
        } else {
            // Without a terminal of its own a player comes back down the world's start column (0, 0), wherever its
            // ground lies: that column is its respawn point. Left out, a creature could settle beside the start, and
            // a creature watching a player, alive or dead, never ages: every respawn landed beside it, with some
            // 28 s left to live.
            respawnSquared = std::min(respawnSquared, squared(0.0f, point[1], 0.0f));
        }
    });
}

// The game link

bool CLife::AdmitPlayer(uint32_t playerId, const std::u16string& name, Actors::PlayerConnectPacket& acceptance,
                        std::vector<uint8_t>& storage)
{
    PawnPtr pawn = MakeRemotePawn(playerId, name);
    if (!RegisterPlayer(pawn)) {
        return false;
    }
    // The acceptance is made by writing the pawn's own record and reading it back, so storage has
    // to stay alive and unchanged for as long as the acceptance is used.
    pawn->WritePacket(Actors::kPacketConnect, storage);
    return acceptance.Read(storage);
}

bool CLife::DescribePlayer(uint32_t playerId, Actors::PlayerNewPacket& intro, std::vector<uint8_t>& storage)
{
    PawnPtr pawn = FindPlayer(playerId);
    if (pawn == nullptr) {
        return false;
    }
    pawn->WritePacket(Actors::kPacketNewPlayer, storage);
    return intro.Read(storage);
}

void CLife::MarkReady(uint32_t playerId)
{
    if (PawnPtr pawn = FindPlayer(playerId)) {
        pawn->SetReady();
    }
}

void CLife::OnHostStarted(uint32_t playerId, const std::u16string& name)
{
    // Start registers the pawn under the id it has then, so the id has to be set before: the map
    // key would not follow a later change.
    if (const PawnPtr& pawn = LocalPawn()) {
        pawn->SetId(playerId);
        pawn->SetName(name);
    }
}

void CLife::OnRoundTrip(uint32_t playerId, float seconds)
{
    if (PawnPtr pawn = FindPlayer(playerId)) {
        pawn->Ping().RecordRoundTrip(seconds);
    }
}

void CLife::OnJoinAccepted(const Actors::PlayerConnectPacket& acceptance, const std::u16string& name)
{
    const PawnPtr& pawn = LocalPawn();
    if (pawn == nullptr) {
        return;
    }
    // The acceptance is turned back into bytes so that the local pawn takes its state through
    // ApplyPacket, the same way as any other record.
    std::vector<uint8_t> body(acceptance.GetSize());
    acceptance.Write(body.data());
    pawn->ApplyPacket(Actors::kPacketConnect, body);
    pawn->SetName(name);
    // Comes last because the map key is the pawn's id as it stands once the record has been
    // applied.
    RegisterPlayer(pawn);
}

// The player handler's side

void CLife::AddRemotePlayer(std::span<const uint8_t> introduction, Network::CVoskNetwork* pNetwork)
{
    PawnPtr pawn = MakePawn();
    // A record that is not accepted ends here, before the registration, and the new pawn is freed
    // on return.
    if (!pawn->ApplyPacket(Actors::kPacketNewPlayer, introduction)) {
        return;
    }
    pawn->SetNetwork(pNetwork);
    pawn->SetReady();
    // A pawn whose id is registered already stays; the new one is let go.
    RegisterPlayer(pawn);
}

bool CLife::WriteTransform(uint32_t playerId, std::vector<uint8_t>& body)
{
    PawnPtr pawn = FindPlayer(playerId);
    if (pawn == nullptr) {
        return false;
    }
    pawn->WritePacket(Actors::kPacketTransform, body);
    return !body.empty();
}

void CLife::SetAfflictions(uint32_t playerId, uint64_t mask)
{
    Visit(playerId, [&](Actors::CPlayerPawn& pawn) {
        // Visit already holds the map's lock, so the pawn's lock comes second, as the lock order
        // demands.
        std::unique_lock lock(pawn.Lock());
        pawn.Vitals().SetAfflictionMask(mask);
    });
}

void CLife::CorrectLevel(uint32_t playerId, float level)
{
    Visit(playerId, [&](Actors::CPlayerPawn& pawn) { pawn.Vitals().CorrectLevel(level); });
}

void CLife::ApplyKill(const Actors::PlayerVitalsKillPacket& kill)
{
    if (PawnPtr pawn = FindPlayer(static_cast<uint32_t>(kill.m_playerId))) {
        pawn->Vitals().ApplyKill(kill, pawn->Position());
    }
}

void CLife::KillOnRequest(uint32_t playerId)
{
    // A dead pawn cannot die again: a repeated request would drop its items a second time.
    if (PawnPtr pawn = FindPlayer(playerId)) {
        pawn->Vitals().DieIfAlive(pawn->Position());
    }
}

void CLife::ApplyRespawn(uint32_t playerId, const Math::Vector3& position)
{
    PawnPtr pawn = FindPlayer(playerId);
    if (pawn == nullptr) {
        return;
    }
    // Applies a respawn at a place the caller names, hence the position passed on;
    // RespawnOnRequest names none.
    pawn->SetTransform(Math::Vector4{position.x, position.y, position.z, 1.0f}, Math::kVecZero);
    pawn->Respawn(true, position);
}

void CLife::RespawnOnRequest(uint32_t playerId)
{
    // The respawn announces itself (message 43) when it happened; a living pawn's request changes nothing.
    if (PawnPtr pawn = FindPlayer(playerId)) {
        pawn->Respawn(false);
    }
}

// The world's side

bool CLife::GetPawnPosition(int32_t playerId, float out[3])
{
    // On false, out is left as it was.
    PawnPtr pawn = FindPlayer(static_cast<uint32_t>(playerId));
    if (pawn == nullptr) {
        return false;
    }
    const Math::Vector4 held = pawn->HostPosition();
    out[0] = held.x;
    out[1] = held.y;
    out[2] = held.z;
    return true;
}

bool CLife::ApproveBlockChange(int32_t playerId, const Multiverse::BlockChange& change)
{
    // Stays false for an unknown id, because Visit then never runs the function: a change by an
    // unregistered player is refused.
    bool approved = false;
    Visit(static_cast<uint32_t>(playerId), [&](Actors::CPlayerPawn& pawn) {
        approved = pawn.ApproveBlockChange(change.m_newId, change.m_newData, change.m_slot, change.m_position);
    });
    return approved;
}

void CLife::RefundPlacement(int32_t playerId, uint8_t slot, uint16_t itemId)
{
    Visit(static_cast<uint32_t>(playerId),
          [&](Actors::CPlayerPawn& pawn) { pawn.Interface().ReturnOneToBarSlot(slot, itemId); });
}

void CLife::SetRespawnPoint(int32_t playerId, const float cell[3], uint8_t orientation)
{
    if (PawnPtr pawn = FindPlayer(static_cast<uint32_t>(playerId))) {
        pawn->SetRespawnPoint(Math::Vector3{cell[0], cell[1], cell[2]}, orientation);
    }
}

bool CLife::StrikeBlock(int32_t playerId, const float cell[3])
{
    PawnPtr pawn = FindPlayer(static_cast<uint32_t>(playerId));
    if (pawn == nullptr) {
        return false;
    }
    // On the host the pawn decides for itself and its answer is returned; the rest of the method
    // runs on a client.
    if (dynamic_cast<Network::CVoskServer*>(m_network) != nullptr) {
        return pawn->StrikeBlock(Math::Vector3{cell[0], cell[1], cell[2]});
    }
    // Another player's beam as the host forwarded it: shown on the block this client holds there.
    Physics::BlockRef block;
    if (m_world.m_blockStore == nullptr || !m_world.m_blockStore->GetBlock(cell, block, false)) {
        return false;
    }
    // Taken only after the block lookup, so the block store is not entered under the pawn's lock.
    std::unique_lock lock(pawn->Lock());
    pawn->Laser().StartStrike(block);
    return true;
}

bool CLife::StopStrike(int32_t playerId)
{
    PawnPtr pawn = FindPlayer(static_cast<uint32_t>(playerId));
    if (pawn == nullptr) {
        return false;
    }
    std::unique_lock lock(pawn->Lock());
    return pawn->Laser().StopStrike(false);
}

void CLife::ReturnOneToBarSlot(uint8_t slot, uint16_t itemId)
{
    if (const PawnPtr& pawn = LocalPawn()) {
        pawn->Interface().ReturnOneToBarSlot(slot, itemId);
    }
}

void CLife::SetLocalRespawnPoint(const float cell[3])
{
    if (const PawnPtr& pawn = LocalPawn()) {
        pawn->SetRespawnPoint(Math::Vector3{cell[0], cell[1], cell[2]});
    }
}

// Reaches the local pawn alone, registered or not, whereas SourceBlockChanged goes to every
// registered pawn.
void CLife::AddSignalSource(const Math::VectorInt3& block, uint16_t blockId)
{
    if (const PawnPtr& pawn = LocalPawn()) {
        pawn->Vitals().AddSignalSource(block, blockId);
    }
}

void CLife::RemoveSignalSource(const Math::VectorInt3& block)
{
    if (const PawnPtr& pawn = LocalPawn()) {
        pawn->Vitals().RemoveSignalSource(block);
    }
}

// An id of 0 means that the source is gone; any other id is added as a source. Chunks call this
// while the world holds its own lock, which is why Stop empties the map before it deregisters the
// pawns.
void CLife::SourceBlockChanged(const Math::VectorInt3& block, uint16_t newId)
{
    ForEachPlayer([&](const PawnPtr& pawn) {
        if (newId != 0) {
            pawn->Vitals().AddSignalSource(block, newId);
        } else {
            pawn->Vitals().RemoveSignalSource(block);
        }
    });
}

// The pawn is not in the map yet: AdmitPlayer registers it, and its id has to be set by then.
PawnPtr CLife::MakeRemotePawn(uint32_t id, const std::u16string& name)
{
    PawnPtr pawn = MakePawn();
    pawn->SetId(id);
    pawn->SetName(name);
    pawn->SetNetwork(m_network);
    pawn->SetWorld(&m_world);
    return pawn;
}

}  // namespace Life

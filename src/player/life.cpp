#include "player/life.h"

#include <cfloat>
#include <mutex>

#include "network/vosk_server.h"
#include "player/player_pawn.h"

namespace Life {

CLife::CLife() = default;

CLife::~CLife() = default;

void CLife::Init()
{
    m_controller.SetPawn(std::make_shared<Actors::CPlayerPawn>());
    m_controller.m_selector.UpdateWorldMatrix();
    m_controller.m_selector.Init();
}

void CLife::Load() { m_controller.m_selector.Load(); }

void CLife::Reset()
{
    m_controller.Reset();
    if (const PawnPtr& pawn = LocalPawn()) {
        pawn->Reset();
    }
}

void CLife::Start()
{
    m_controller.m_network = m_network;
    m_controller.m_blockStore = m_world.m_blockStore;
    const PawnPtr& pawn = LocalPawn();
    if (pawn == nullptr) {
        return;
    }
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
    ProcessDeregistrations();
    m_controller.Update();
    ForEachPlayer([](const PawnPtr& pawn) { pawn->Update(); });
}

void CLife::Render()
{
    if (m_controller.m_selectorFlag != 0) {
        m_controller.m_selector.Render();
    }
    ForEachPlayer([](const PawnPtr& pawn) { pawn->Render(); });
}

void CLife::RenderOverlay() {}

void CLife::Stop()
{
    ProcessDeregistrations();
    ForEachPlayer([](const PawnPtr& pawn) { pawn->Deregister(); });
    m_pawns.Clear();
    PawnPtr dropped;
    while (m_deregistrations.TryPop(dropped)) {
    }
    m_controller.m_move = Math::kVecZero;
}

void CLife::Release() { m_controller.m_selector.Release(); }

bool CLife::RegisterPlayer(const PawnPtr& pawn)
{
    const uint32_t id = pawn->GetId();
    if (HasPlayer(id)) {
        return false;
    }
    pawn->SetWorld(&m_world);
    pawn->SetSelf(pawn);
    // The pawn enters the world (files, world client) before any other thread can find it.
    pawn->Register();
    if (!m_pawns.InsertIfAbsent(id, pawn)) {
        pawn->Deregister();
        return false;
    }
    return true;
}

void CLife::InsertPlayer(uint32_t id, PawnPtr pawn) { m_pawns.InsertIfAbsent(id, std::move(pawn)); }

bool CLife::HasPlayer(uint32_t id) const { return m_pawns.Contains(id); }

bool CLife::UnregisterPlayer(uint32_t id)
{
    PawnPtr pawn;
    if (m_pawns.Erase(id, pawn) == 0) {
        return false;
    }
    m_deregistrations.Push(std::move(pawn));
    return true;
}

void CLife::ProcessDeregistrations()
{
    PawnPtr pawn;
    while (m_deregistrations.TryPop(pawn)) {
        pawn->Deregister();
        pawn.reset();
    }
}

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

bool CLife::ApplyPlayerPacket(uint32_t playerId, int32_t packetKind, std::span<const uint8_t> body)
{
    PawnPtr pawn = FindPlayer(playerId);
    return pawn != nullptr && pawn->ApplyPacket(packetKind, body);
}

void CLife::ForEachPlayer(const std::function<void(const PawnPtr&)>& fn) const
{
    m_pawns.ForEach([&](const uint32_t&, const PawnPtr& pawn) { fn(pawn); });
}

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
        if (pawn->GetRespawnPoint(respawn)) {
            respawnSquared = std::min(respawnSquared, squared(respawn.x, respawn.y, respawn.z));
        }
    });
}

PawnPtr CLife::MakeRemotePawn(uint32_t id, const std::u16string& name)
{
    auto pawn = std::make_shared<Actors::CPlayerPawn>();
    pawn->SetId(id);
    pawn->SetName(name);
    pawn->SetNetwork(m_network);
    pawn->SetWorld(&m_world);
    return pawn;
}

}  // namespace Life

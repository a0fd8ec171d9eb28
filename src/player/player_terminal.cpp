/*
 * Tracks the terminal block the pawn aims at, through a TerminalBinding that it shares by
 * reference and whose lock guards this class's fields too. Update lets the binding live only while
 * m_flag is set back to 0 between updates, and ClearLocked ends it. On a server, Open adds the
 * player to the block's terminal users and ClearLocked removes him; elsewhere Open sends a message
 * instead.
 */
#include "player/player_terminal.h"

#include <mutex>

#include "network/storage_records.h"
#include "network/vosk_server.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"

namespace Actors {

void CPlayerTerminal::SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork,
                               Physics::CPhysicalWorld* pStore)
{
    std::scoped_lock lock(m_binding.m_lock);
    m_playerId = playerId;
    m_local = local ? 1 : 0;
    m_network = pNetwork;
    m_blockStore = pStore;
}

// The caller holds the binding's lock. The user entry must go first, since the cell and chunk key
// that lead to it are wiped below.
void CPlayerTerminal::ClearLocked()
{
    // The binding names the chunk it was made in; the user entry is reached by key, so a chunk that has gone is
    // never touched.
    if (m_binding.m_blockId != 0 && m_blockStore != nullptr &&
        dynamic_cast<Network::CVoskServer*>(m_network) != nullptr) {
        const uint16_t cell = m_binding.m_cellIndex;
        const auto id = static_cast<uint32_t>(m_playerId);
        m_blockStore->VisitChunk(m_binding.m_chunkKey,
                                 [&](Physics::CPhysicsChunk& chunk) { chunk.RemoveTerminalUser(cell, id); });
    }
    m_binding.m_chunk = nullptr;
    m_binding.m_cellIndex = 0;
    m_binding.m_blockId = 0;
    m_binding.m_chunkKey = {};
}

void CPlayerTerminal::Update()
{
    std::scoped_lock lock(m_binding.m_lock);
    if (m_local == 0) {
        return;
    }
    // Any value but 0 means that nobody renewed the binding since the last update.
    if (m_binding.m_flag != 0) {
        ClearLocked();
    }
    m_binding.m_flag = 1;
}

void CPlayerTerminal::Reset()
{
    std::scoped_lock lock(m_binding.m_lock);
    ClearLocked();
    // Leaves the binding marked as not renewed.
    m_binding.m_flag = 1;
}

bool CPlayerTerminal::Open()
{
    std::scoped_lock lock(m_binding.m_lock);
    if (m_binding.m_blockId == 0 || m_network == nullptr) {
        return false;
    }
    // The null network was refused above, so a failed cast here means a network that is not a
    // server.
    if (dynamic_cast<Network::CVoskServer*>(m_network) == nullptr) {
        TerminalOpenPacket open;
        open.m_chunk = m_binding.m_chunkKey;
        open.m_cell = m_binding.m_cellIndex;
        open.m_screenValue = m_binding.m_blockId;
        m_network->Send(Network::kMsgTerminalOpen, &open, Network::kSendAll, -1);
        return true;
    }
    if (m_blockStore != nullptr) {
        const uint16_t cell = m_binding.m_cellIndex;
        const auto id = static_cast<uint32_t>(m_playerId);
        m_blockStore->VisitChunk(m_binding.m_chunkKey,
                                 [&](Physics::CPhysicsChunk& chunk) { chunk.AddTerminalUser(cell, id); });
    }
    return true;
}

TerminalTarget CPlayerTerminal::Target() const
{
    std::scoped_lock lock(m_binding.m_lock);
    return TerminalTarget{m_binding.m_chunkKey, m_binding.m_cellIndex, m_binding.m_blockId};
}

}  // namespace Actors

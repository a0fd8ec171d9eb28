#pragma once
// The terminal block a player looks at: its cell, block id and chunk key, renewed every frame by the terminal
// block's look-at operation through the binding it writes, and cleared by the first update that finds it not
// renewed. The head-up display opens the terminal screen for this block.
//
// Threads: the main thread (look-at, updates); the binding's own lock guards it, taken inside the interface lock.

#include <cstdint>

#include "blocks/terminal_binding.h"
#include "core/object.h"

namespace Network {
class CVoskNetwork;
}

namespace Physics {
class CPhysicalWorld;
}

namespace Actors {

// The targeted terminal block; block id 0 when there is none.
struct TerminalTarget {
    Math::VectorInt3 m_chunk;
    uint16_t m_cell = 0;
    uint16_t m_blockId = 0;
};

class CPlayerTerminal : public IObject {
public:
    explicit CPlayerTerminal(TerminalBinding& binding) : m_binding(binding) {}
    ~CPlayerTerminal() override = default;

    void SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork, Physics::CPhysicalWorld* pStore);
    // The local pawn's target lives while the look-at renews it; on the host its terminal-user entry goes with it.
    void Update() override;
    void Reset() override;
    TerminalTarget Target() const;
    // The terminal screen opens on the targeted block: a client tells the host (message 57), the host's own player
    // joins the terminal's users. False without a target.
    bool Open();

private:
    void ClearLocked();

    TerminalBinding& m_binding;
    uint8_t m_local = 0;
    int32_t m_playerId = -1;
    Network::CVoskNetwork* m_network = nullptr;
    Physics::CPhysicalWorld* m_blockStore = nullptr;
};

}  // namespace Actors

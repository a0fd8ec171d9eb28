#pragma once
// What the terminal handler needs of the world and the local player: the users of a terminal block on the host, and
// the local terminal screen a host's close reaches.
//
// Threads: called on the endpoint's network thread.

#include <cstdint>

#include "core/math_types.h"

namespace Network {

class ITerminalLink {
public:
    virtual ~ITerminalLink() = default;

    // Host: the player starts or stops using the terminal at the cell; false when the host does not hold the chunk.
    virtual bool AddTerminalUser(const Math::VectorInt3& chunk, uint16_t cell, uint32_t playerId) = 0;
    virtual bool RemoveTerminalUser(const Math::VectorInt3& chunk, uint16_t cell, uint32_t playerId) = 0;
    // Client: the host closed the terminal; the terminal screen closes when it is the one open.
    virtual void CloseLocalTerminal() = 0;
};

}  // namespace Network

#pragma once
// What the player handler needs of the player registry: pawns made, removed and found by player id, the records
// applied to them, and the deaths and respawns the messages ask for. The game's player registry fills it in.
//
// Threads: called on the endpoint's network thread.

#include <cstdint>
#include <span>
#include <vector>

#include "core/math_types.h"

namespace Actors {
struct PlayerVitalsKillPacket;
}

namespace Network {

class CVoskNetwork;

class IPlayerLink {
public:
    virtual ~IPlayerLink() = default;

    // Client: a remote pawn from its introduction (message 9), ready and registered; an id already registered
    // keeps its pawn.
    virtual void AddRemotePlayer(std::span<const uint8_t> introduction, CVoskNetwork* pNetwork) = 0;
    // Client: message 11.
    virtual void RemoveRemotePlayer(uint32_t playerId) = 0;
    // The record of the kind applied to that pawn; false when there is no such pawn.
    virtual bool ApplyPlayerPacket(uint32_t playerId, int32_t packetKind, std::span<const uint8_t> body) = 0;
    // Host: the pawn's transform record as its body (message 14); false when there is no such pawn.
    virtual bool WriteTransform(uint32_t playerId, std::vector<uint8_t>& body) = 0;
    // Client: the affliction mask (message 40) and the level (message 41) of a pawn.
    virtual void SetAfflictions(uint32_t playerId, uint64_t mask) = 0;
    virtual void CorrectLevel(uint32_t playerId, float level) = 0;
    // Client: the host's death of a pawn with the drops it left (message 42).
    virtual void ApplyKill(const Actors::PlayerVitalsKillPacket& kill) = 0;
    // Host: a client's own loss of signal (request 42); only a living pawn dies.
    virtual void KillOnRequest(uint32_t playerId) = 0;
    // Client: the host's respawn of a pawn at a position (message 43).
    virtual void ApplyRespawn(uint32_t playerId, const Math::Vector3& position) = 0;
    // Host: a client's respawn request (request 43); only a dead pawn respawns, and the respawn answers itself.
    virtual void RespawnOnRequest(uint32_t playerId) = 0;
};

}  // namespace Network

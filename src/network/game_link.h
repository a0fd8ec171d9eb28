#pragma once
// What the endpoints need of the game around them: the player registry and the pawns, the world clock, the chat
// box's join and leave lines and the world's network tick. The game layer fills it in; the defaults do nothing, so
// an endpoint runs on its own in tests and tools.

#include <cstdint>
#include <string>
#include <vector>

#include "network/connection_records.h"
#include "network/player_records.h"

namespace Network {

class IGameLink {
public:
    virtual ~IGameLink() = default;

    // Host: whether a pawn with this id is registered (its name is playing).
    virtual bool IsPlayerActive(uint32_t /*playerId*/) { return false; }
    // Host: whether the player with this id has left and is still being torn down (its files not yet written). The
    // name joins again only after, so the join finds what the last visit left.
    virtual bool IsPlayerLeaving(uint32_t /*playerId*/) { return false; }
    // Host: make and register the joining player's pawn and fill its acceptance; variable parts may point into
    // storage. False refuses the join.
    virtual bool AdmitPlayer(uint32_t /*playerId*/, const std::u16string& /*name*/,
                             Actors::PlayerConnectPacket& /*acceptance*/, std::vector<uint8_t>& /*storage*/)
    {
        return true;
    }
    // Host: the introduction of a player to others; false when there is no such pawn.
    virtual bool DescribePlayer(uint32_t /*playerId*/, Actors::PlayerNewPacket& /*intro*/,
                                std::vector<uint8_t>& /*storage*/)
    {
        return false;
    }
    virtual void MarkReady(uint32_t /*playerId*/) {}
    virtual void RemovePlayer(uint32_t /*playerId*/) {}
    // Chat line for a player joining (kind 0) or leaving (kind 1).
    virtual void AnnouncePlayer(uint32_t /*playerId*/, int /*kind*/) {}
    // Host: the host's own pawn takes its id and name.
    virtual void OnHostStarted(uint32_t /*playerId*/, const std::u16string& /*name*/) {}

    // Both: a player's round trip became known.
    virtual void OnRoundTrip(uint32_t /*playerId*/, float /*seconds*/) {}
    virtual void ReadWorldClock(Multiverse::WorldClockPingPacket& /*clock*/) {}
    virtual void WriteWorldClock(const Multiverse::WorldClockPingPacket& /*clock*/) {}
    virtual void NetworkTick() {}
    // Host: the world's last network tick found nothing to do (no chunk to tick, no change to apply).
    virtual bool NetworkTickIdle() { return false; }

    // Client: the host's server information arrived (the world starts loading).
    virtual void OnServerInfo(const ServerInfoPacket& /*info*/) {}
    // Client: the host accepted the join under the user name; the local pawn takes its state and that name.
    virtual void OnJoinAccepted(const Actors::PlayerConnectPacket& /*acceptance*/, const std::u16string& /*name*/) {}
};

}  // namespace Network

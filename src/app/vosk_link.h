#pragma once
// What the network endpoints reach of the game through the game layer: the universe starts the world of a game
// when the host has started or the client has received the host's server information, joining players (the
// host's own included) are checked against the world's user records, the player registry makes, introduces,
// readies and removes their pawns, and the chat announces who joins and leaves.

#include "network/game_link.h"
#include "network/user_directory.h"

namespace Multiverse {
class CUniverse;
}

namespace Life {
class CLife;
}

namespace Actors {
class CChatLines;
}

namespace App {

class CVoskLink final : public Network::IGameLink, public Network::IUserDirectory {
public:
    CVoskLink(Multiverse::CUniverse* pUniverse, Life::CLife* pPlayers, Actors::CChatLines* pChat = nullptr)
        : m_universe(pUniverse), m_players(pPlayers), m_chat(pChat)
    {
    }

    bool IsPlayerActive(uint32_t playerId) override;
    bool IsPlayerLeaving(uint32_t playerId) override;
    bool AdmitPlayer(uint32_t playerId, const std::u16string& name, Actors::PlayerConnectPacket& acceptance,
                     std::vector<uint8_t>& storage) override;
    bool DescribePlayer(uint32_t playerId, Actors::PlayerNewPacket& intro, std::vector<uint8_t>& storage) override;
    void MarkReady(uint32_t playerId) override;
    void RemovePlayer(uint32_t playerId) override;
    // Host: the chat's line that a player joined (kind 0) or left (kind 1), shown and sent to the others.
    void AnnouncePlayer(uint32_t playerId, int kind) override;
    // The host's own pawn takes its id and name, then the world starts.
    void OnHostStarted(uint32_t playerId, const std::u16string& name) override;
    void OnRoundTrip(uint32_t playerId, float seconds) override;
    // The local pawn takes the host's acceptance and enters the world.
    void OnJoinAccepted(const Actors::PlayerConnectPacket& acceptance, const std::u16string& name) override;
    // A client's world starts when the host's server information arrives.
    void OnServerInfo(const Network::ServerInfoPacket& info) override;
    void ReadWorldClock(Multiverse::WorldClockPingPacket& clock) override;
    void WriteWorldClock(const Multiverse::WorldClockPingPacket& clock) override;
    void NetworkTick() override;
    bool NetworkTickIdle() override;
    Result Authenticate(std::u16string_view name, uint8_t flag, const std::array<uint8_t, 16>& credential,
                        uint8_t newFlag, const std::array<uint8_t, 16>& newCredential) override;

private:
    Multiverse::CUniverse* m_universe;
    Life::CLife* m_players;
    Actors::CChatLines* m_chat;
};

}  // namespace App

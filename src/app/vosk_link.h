#pragma once
// What the network endpoints reach of the game through the game layer: the universe starts the world of a game
// when the host has started or the client has received the host's server information, and joining players (the
// host's own included) are checked against the world's user records.

#include "network/game_link.h"
#include "network/user_directory.h"

namespace Multiverse {
class CUniverse;
}

namespace App {

class CVoskLink final : public Network::IGameLink, public Network::IUserDirectory {
public:
    explicit CVoskLink(Multiverse::CUniverse* pUniverse) : m_universe(pUniverse) {}

    void OnHostStarted(uint32_t playerId, const std::u16string& name) override;
    // A client's world starts when the host's server information arrives.
    void OnServerInfo(const Network::ServerInfoPacket& info) override;
    void ReadWorldClock(Multiverse::WorldClockPingPacket& clock) override;
    void WriteWorldClock(const Multiverse::WorldClockPingPacket& clock) override;
    void NetworkTick() override;
    Result Authenticate(std::u16string_view name, uint8_t flag, const std::array<uint8_t, 16>& credential,
                        uint8_t newFlag, const std::array<uint8_t, 16>& newCredential) override;

private:
    Multiverse::CUniverse* m_universe;
};

}  // namespace App

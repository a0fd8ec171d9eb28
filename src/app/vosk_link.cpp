/*
 * Passes the network layer's calls on to the player registry, the universe and the chat, and keeps
 * no state beyond the three pointers. Most methods are a single hand-over; the few that join two
 * of these objects depend on the order of their steps. The registry and the universe are used
 * without a null test, so both must exist before the first call that needs them.
 */
#include "app/vosk_link.h"

#include "core/md5.h"
#include "network/connection_records.h"
#include "player/chat_lines.h"
#include "player/life.h"
#include "player/player_pawn.h"
#include "world/universe.h"

namespace App {

bool CVoskLink::IsPlayerActive(uint32_t playerId) { return m_players->HasPlayer(playerId); }

bool CVoskLink::IsPlayerLeaving(uint32_t playerId) { return m_players->IsPlayerLeaving(playerId); }

bool CVoskLink::AdmitPlayer(uint32_t playerId, const std::u16string& name, Actors::PlayerConnectPacket& acceptance,
                            std::vector<uint8_t>& storage)
{
    return m_players->AdmitPlayer(playerId, name, acceptance, storage);
}

bool CVoskLink::DescribePlayer(uint32_t playerId, Actors::PlayerNewPacket& intro, std::vector<uint8_t>& storage)
{
    return m_players->DescribePlayer(playerId, intro, storage);
}

void CVoskLink::MarkReady(uint32_t playerId) { m_players->MarkReady(playerId); }

void CVoskLink::RemovePlayer(uint32_t playerId)
{
    // The pawn is fetched before the id is unregistered, because its name is still needed to make
    // the universe forget the user. An id without a pawn is unregistered all the same, and no user
    // is forgotten.
    const Life::PawnPtr pawn = m_players->FindPlayer(playerId);
    m_players->UnregisterPlayer(playerId);
    if (pawn != nullptr) {
        m_universe->ForgetUser(pawn->GetName());
    }
}

void CVoskLink::AnnouncePlayer(uint32_t playerId, int kind)
{
    // The constructor's chat pointer defaults to null; the announcement is then dropped.
    if (m_chat != nullptr) {
        m_chat->AnnouncePlayer(playerId, kind);
    }
}

void CVoskLink::OnHostStarted(uint32_t playerId, const std::u16string& name)
{
    m_players->OnHostStarted(playerId, name);
    m_universe->Start();
}

void CVoskLink::OnRoundTrip(uint32_t playerId, float seconds) { m_players->OnRoundTrip(playerId, seconds); }

void CVoskLink::OnJoinAccepted(const Actors::PlayerConnectPacket& acceptance, const std::u16string& name)
{
    m_players->OnJoinAccepted(acceptance, name);
}

// The packet's content is not read; its arrival alone is the signal.
void CVoskLink::OnServerInfo(const Network::ServerInfoPacket& /*info*/) { m_universe->Start(); }

void CVoskLink::ReadWorldClock(Multiverse::WorldClockPingPacket& clock) { m_universe->m_world.Clock().ReadInto(clock); }

void CVoskLink::WriteWorldClock(const Multiverse::WorldClockPingPacket& clock)
{
    m_universe->m_world.Clock().WriteFrom(clock);
}

void CVoskLink::NetworkTick() { m_universe->m_world.NetworkTick(); }

bool CVoskLink::NetworkTickIdle() { return m_universe->m_world.LastNetworkTickIdle(); }

Network::IUserDirectory::Result CVoskLink::Authenticate(std::u16string_view name, uint8_t flag,
                                                        const std::array<uint8_t, 16>& credential, uint8_t newFlag,
                                                        const std::array<uint8_t, 16>& newCredential)
{
    int result = kLookupFailed;
    const std::u16string key(name);
    // The callback writes its verdict to result through a reference to a local, so it has to run
    // before this function returns.
    const bool found = m_universe->FindOrCreateUser(key, [&](Multiverse::CUserInfo& user) {
        result = user.Authenticate(key, flag, Util::PasswordDigest::Read(credential.data()), newFlag,
                                   Util::PasswordDigest::Read(newCredential.data()));
    });
    // The record's integer verdict is cast without a check, so its values must match those of
    // Result.
    return found ? static_cast<Result>(result) : kLookupFailed;
}

}  // namespace App

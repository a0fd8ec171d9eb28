#include "app/vosk_link.h"

#include "core/md5.h"
#include "network/connection_records.h"
#include "world/universe.h"

namespace App {

void CVoskLink::OnHostStarted(uint32_t /*playerId*/, const std::u16string& /*name*/)
{
    m_universe->Start();
}

void CVoskLink::OnServerInfo(const Network::ServerInfoPacket& /*info*/) { m_universe->Start(); }

void CVoskLink::ReadWorldClock(Multiverse::WorldClockPingPacket& clock) { m_universe->m_world.Clock().ReadInto(clock); }

void CVoskLink::WriteWorldClock(const Multiverse::WorldClockPingPacket& clock)
{
    m_universe->m_world.Clock().WriteFrom(clock);
}

void CVoskLink::NetworkTick() { m_universe->m_world.NetworkTick(); }

Network::IUserDirectory::Result CVoskLink::Authenticate(std::u16string_view name, uint8_t flag,
                                                        const std::array<uint8_t, 16>& credential, uint8_t newFlag,
                                                        const std::array<uint8_t, 16>& newCredential)
{
    int result = kLookupFailed;
    const std::u16string key(name);
    const bool found = m_universe->FindOrCreateUser(key, [&](Multiverse::CUserInfo& user) {
        result = user.Authenticate(key, flag, Util::PasswordDigest::Read(credential.data()), newFlag,
                                   Util::PasswordDigest::Read(newCredential.data()));
    });
    return found ? static_cast<Result>(result) : kLookupFailed;
}

}  // namespace App

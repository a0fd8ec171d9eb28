#pragma once
// What an endpoint takes from the selected world entry (host) or server-list entry (client) when it starts.

#include <array>
#include <cstdint>
#include <string>

#include "network/socket_types.h"

namespace Network {

struct HostSettings {
    uint16_t m_port = kDefaultPort;  // 0 takes a free port
    uint32_t m_maxPlayers = 8;
    uint8_t m_joinable = 1;
    uint8_t m_range = 0;  // byte 8 of the world entry
    uint8_t m_joinPasswordFlag = 0;
    std::array<uint8_t, 16> m_joinPassword = {};
    std::u16string m_hostName;
    uint8_t m_credentialFlag = 0;
    std::array<uint8_t, 16> m_credential = {};
    uint8_t m_newCredentialFlag = 0;
    std::array<uint8_t, 16> m_newCredential = {};
};

struct JoinSettings {
    std::u16string m_address;
    uint16_t m_port = kDefaultPort;
    uint8_t m_joinPasswordFlag = 0;
    uint8_t m_credentialFlag = 0;
    uint8_t m_newCredentialFlag = 0;
    std::array<uint8_t, 16> m_joinPassword = {};
    std::array<uint8_t, 16> m_credential = {};
    std::array<uint8_t, 16> m_newCredential = {};
    std::u16string m_userName;
};

}  // namespace Network

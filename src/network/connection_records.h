#pragma once
// Records of the connection exchange: the server information, the join request, refusals, round trips and the
// world clock.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "network/packet.h"

namespace Network {

// Message 1, written to every accepted connection.
struct ServerInfoPacket : IPacketObj {
    static constexpr uint64_t kSize = 23;
    uint8_t m_marker = 1;
    uint8_t m_range = 0;  // byte 8 of the hosted world's entry: its range in chunks
    uint8_t m_joinPasswordFlag = 0;
    uint32_t m_players = 0;
    uint32_t m_maxPlayers = 0;
    uint32_t m_millisecondsSinceAccept = 0;
    uint64_t m_version = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 4 from a client: its join details, 61 + 2n bytes.
struct OnConnectPacket : IPacketObj {
    static constexpr uint64_t kFixedSize = 61;
    // The host's join buffer holds 132 bytes: 35 name units with the terminating zero.
    static constexpr uint64_t kMaxSize = 132;
    static constexpr uint32_t kMaxNameUnits = (kMaxSize - kFixedSize) / 2;

    uint8_t m_byteOrder = 1;
    uint8_t m_joinPasswordFlag = 0;
    uint8_t m_credentialFlag = 0;
    uint8_t m_newCredentialFlag = 0;
    std::array<uint8_t, 16> m_joinPassword = {};
    std::array<uint8_t, 16> m_credential = {};
    std::array<uint8_t, 16> m_newCredential = {};
    uint64_t m_version = 0;
    uint8_t m_nameUnits = 0;            // UTF-16 units of the name, terminating zero included
    std::span<const uint8_t> m_name;    // 2 * m_nameUnits bytes

    uint64_t GetSize() const override { return kFixedSize + 2ull * m_nameUnits; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
    // The name up to its first zero unit.
    std::u16string Name() const;
};

// Message 6 and the endpoint's status record: {i32 kind, u64 notice key}.
struct ErrorCodePacket : IPacketObj {
    static constexpr uint64_t kSize = 12;
    int32_t m_kind = 0;  // 0 connection lost, 1 information, 2 error
    uint64_t m_noticeKey = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

// Message 8: a player's round-trip time in seconds, whole milliseconds.
struct PingPacket : IPacketObj {
    static constexpr uint64_t kSize = 8;
    uint32_t m_playerId = 0;
    float m_seconds = 0.0f;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

}  // namespace Network

namespace Multiverse {

// Message 59: the world's 14-byte clock record as the universe holds it.
struct WorldClockPingPacket : Network::IPacketObj {
    static constexpr uint64_t kSize = 14;
    uint8_t m_leapYear = 0;
    uint8_t m_minute = 0;
    uint8_t m_hour = 0;
    uint8_t m_weekday = 0;
    int32_t m_year = 0;
    float m_minuteFraction = 0.0f;
    uint16_t m_dayOfYear = 0;

    uint64_t GetSize() const override { return kSize; }
    void Write(uint8_t* out) const override;
    bool Read(std::span<const uint8_t> body) override;
};

}  // namespace Multiverse

/*
 * Packs and unpacks the records exchanged while a client connects, and the world clock, as
 * unpadded fields in a fixed order. Write gets a bare pointer, so the caller must have GetSize()
 * bytes ready behind it. Read takes the fields back in the same order and ends with AtEnd(). It
 * overwrites members as it goes, so after a false result the record must be discarded.
 */
#include "network/connection_records.h"

#include "network/wire_bytes.h"

namespace Network {

void ServerInfoPacket::Write(uint8_t* out) const
{
    // The widths add up to kSize: 3 + 3 * 4 + 8 = 23. A field changed here needs the same change
    // in Read and kSize.
    CWireWriter(out).U8(m_marker).U8(m_range).U8(m_joinPasswordFlag).U32(m_players).U32(m_maxPlayers)
        .U32(m_millisecondsSinceAccept).U64(m_version);
}

bool ServerInfoPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_marker = in.U8();
    m_range = in.U8();
    m_joinPasswordFlag = in.U8();
    m_players = in.U32();
    m_maxPlayers = in.U32();
    m_millisecondsSinceAccept = in.U32();
    m_version = in.U64();
    return in.AtEnd();
}

void OnConnectPacket::Write(uint8_t* out) const
{
    CWireWriter w(out);
    w.U8(m_byteOrder).U8(m_joinPasswordFlag).U8(m_credentialFlag).U8(m_newCredentialFlag);
    w.Bytes(m_joinPassword.data(), 16).Bytes(m_credential.data(), 16).Bytes(m_newCredential.data(), 16);
    w.U64(m_version).U8(m_nameUnits);
    const size_t nameBytes = 2ull * m_nameUnits;
    // The name has to fill exactly the units announced before it, or the output would not match
    // GetSize(). With m_nameUnits 5, an 8-byte m_name is followed by 2 zeros and a 12-byte one is
    // cut to 10.
    w.Bytes(m_name.data(), m_name.size() < nameBytes ? m_name.size() : nameBytes);
    if (m_name.size() < nameBytes) {
        w.Zeros(nameBytes - m_name.size());
    }
}

bool OnConnectPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_byteOrder = in.U8();
    m_joinPasswordFlag = in.U8();
    m_credentialFlag = in.U8();
    m_newCredentialFlag = in.U8();
    in.Bytes(m_joinPassword.data(), 16);
    in.Bytes(m_credential.data(), 16);
    in.Bytes(m_newCredential.data(), 16);
    m_version = in.U64();
    m_nameUnits = in.U8();
    // m_name is a span and owns nothing: the bytes it views must outlive the packet and later
    // calls of Name().
    m_name = in.View(2ull * m_nameUnits);
    return in.AtEnd();
}

std::u16string OnConnectPacket::Name() const { return DecodeWireText(m_name); }

void ErrorCodePacket::Write(uint8_t* out) const { CWireWriter(out).I32(m_kind).U64(m_noticeKey); }

bool ErrorCodePacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_kind = in.I32();
    m_noticeKey = in.U64();
    return in.AtEnd();
}

void PingPacket::Write(uint8_t* out) const { CWireWriter(out).U32(m_playerId).F32(m_seconds); }

bool PingPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.U32();
    m_seconds = in.F32();
    return in.AtEnd();
}

}  // namespace Network

namespace Multiverse {

void WorldClockPingPacket::Write(uint8_t* out) const
{
    Network::CWireWriter(out).U8(m_leapYear).U8(m_minute).U8(m_hour).U8(m_weekday).I32(m_year).F32(m_minuteFraction)
        .U16(m_dayOfYear);
}

bool WorldClockPingPacket::Read(std::span<const uint8_t> body)
{
    Network::CWireReader in(body);
    m_leapYear = in.U8();
    m_minute = in.U8();
    m_hour = in.U8();
    m_weekday = in.U8();
    m_year = in.I32();
    m_minuteFraction = in.F32();
    m_dayOfYear = in.U16();
    return in.AtEnd();
}

}  // namespace Multiverse

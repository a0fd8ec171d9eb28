#pragma once
// One message: an 8-byte header {u32 message type, u32 body length} and a packed little-endian body, carried back to
// back on a TCP stream. Bodies are produced and consumed by packet records.

#include <cstdint>
#include <span>

#include "core/version.h"

namespace Network {

// The ids of the message table; 38, 39, 47 and 48 are never sent, 60 and above have no meaning.
enum MessageType : uint32_t {
    kMsgServerInfo = 1,
    kMsgJoin = 2,
    kMsgEnquiryDone = 3,
    kMsgConnect = 4,
    kMsgDisconnect = 5,
    kMsgError = 6,
    kMsgPing = 7,
    kMsgPingTime = 8,
    kMsgPlayerNew = 9,
    kMsgPlayerReady = 10,
    kMsgPlayerLeft = 11,
    kMsgPlayerAction = 12,
    kMsgRigidMovement = 13,
    kMsgRigidTransform = 14,
    kMsgChunkRequest = 15,
    kMsgChunkData = 16,
    kMsgChunkPing = 17,
    kMsgBlockStrike = 18,
    kMsgBlockStrikeAbort = 19,
    kMsgBlockBreak = 20,
    kMsgBlockBreakGroup = 21,
    kMsgBlockPlaceGroup = 22,
    kMsgLiquidPlaceGroup = 23,
    kMsgBlockPlace = 24,
    kMsgBlockBreakAck = 25,
    kMsgBlockFailed = 26,
    kMsgItemDrop = 27,
    kMsgItemDropPush = 28,
    kMsgItemDropShift = 29,
    kMsgItemPickup = 30,
    kMsgItemRemoval = 31,
    kMsgItemBarSelection = 32,
    kMsgDropSelected = 33,
    kMsgInvChange = 34,
    kMsgReturnHeld = 35,
    kMsgDropHeld = 36,
    kMsgCraftingReq = 37,
    kMsgVitalsDamage = 40,
    kMsgVitalsPing = 41,
    kMsgVitalsKill = 42,
    kMsgReestablish = 43,
    kMsgLostSpawn = 44,
    kMsgLostMove = 45,
    kMsgLostKill = 46,
    kMsgSourceBlockAdded = 49,
    kMsgSourceBlockRemoved = 50,
    kMsgChat = 51,
    kMsgStorageOpen = 52,
    kMsgStorageClose = 53,
    kMsgStorageTake = 54,
    kMsgStoragePut = 55,
    kMsgStorageDrop = 56,
    kMsgTerminalOpen = 57,
    kMsgTerminalClose = 58,
    kMsgWorldClock = 59,
    kMessageTypeEnd = 60,
};

// Addressing of an outgoing message on the host; a client sends everything to the host.
enum SendMode : int32_t {
    kSendAll = 0,
    kSendAllButTarget = 1,
    kSendTarget = 2,
};

inline constexpr uint32_t kHeaderSize = 8;

// Written into the host's server information and the client's join request; any other value is refused.
inline constexpr uint64_t ProtocolVersion = ::kProtocolVersion;

struct PacketHeader {
    uint32_t m_type = 0;
    uint32_t m_length = 0;
};

// A message in memory. While it waits in a send queue or is being received, its body lies in a body ring, which
// re-points m_body when it moves the block.
struct Packet {
    uint32_t m_type = 0;
    uint32_t m_length = 0;
    uint8_t* m_body = nullptr;

    std::span<const uint8_t> Body() const { return {m_body, m_length}; }
};

// Every record of the message table. Read keeps pointers into the body for variable parts, so the body must
// outlive the record's use; it answers false when the body does not hold what the record's counts say.
class IPacketObj {
public:
    virtual ~IPacketObj() = default;
    virtual uint64_t GetSize() const = 0;
    // out holds exactly GetSize() bytes.
    virtual void Write(uint8_t* out) const = 0;
    virtual bool Read(std::span<const uint8_t> body) = 0;
};

// A record with default values to return to after each send.
class PacketObj : public IPacketObj {
public:
    virtual void Reset() = 0;
};

}  // namespace Network

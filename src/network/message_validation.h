#pragma once
// The one check between a received frame and its handler. Peers are outside input: a header is measured against
// the largest legal body of its type before anything is allocated, and a complete body against its record's size,
// counts, index ranges and finite floats. A frame that fails closes the connection it came on and nothing else.

#include <cstdint>
#include <span>

namespace Network {

enum class Direction : uint8_t {
    kClientToHost,
    kHostToClient,
};

// Caps on the variable parts, chosen well above anything the game sends.
inline constexpr uint32_t kMaxChunkRequests = 16384;
inline constexpr uint32_t kMaxGroupCells = 65536;
inline constexpr uint64_t kMaxLiquidBody = 4ull << 20;
inline constexpr uint32_t kMaxSourceBlocks = 65536;
inline constexpr uint32_t kMaxKillDrops = 64;
inline constexpr uint32_t kMaxStorageDrops = 36;
inline constexpr uint32_t kMaxChatUnits = 512;
inline constexpr uint32_t kMaxPlayerNameUnits = 64;  // introductions, terminating zero included
inline constexpr uint8_t kMaxChunkPingRadius = 64;
inline constexpr uint8_t kMaxStackCount = 64;
inline constexpr uint8_t kItemBarSlots = 8;

// The largest body a message of this type may carry in this direction: 0 for the empty messages and for types that
// have no record going this way (38, 39, 47, 48, 60 and above among them).
uint64_t MaxBodyLength(uint32_t type, Direction direction);

// True when a header may be read on: its body is no longer than MaxBodyLength.
inline bool IsHeaderAcceptable(uint32_t type, uint32_t length, Direction direction)
{
    return length <= MaxBodyLength(type, direction);
}

// True when the complete body is what its record says: exact length for its counts, counts within their caps,
// indices within their ranges, every float finite, every text terminated.
bool ValidateBody(uint32_t type, Direction direction, std::span<const uint8_t> body);

// On the host, a body that names its sender's player gets the sender's own id written over it, so that no client
// can act in another player's name.
void ForceSenderId(uint32_t type, std::span<uint8_t> body, int32_t senderId);

}  // namespace Network

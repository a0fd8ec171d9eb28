/*
 * Holds the message table that the record tests walk through, with a valid body and a fresh record
 * for each row. Small builder functions stack layout facts onto a row, and BuildCases nests them
 * into one expression per message and direction. ValidBody turns a row into bytes, and MakeRecord
 * picks the class that reads them. The three must agree: a count set in ValidBody has to fit the
 * size given in the table, and a new row needs a class in MakeRecord.
 */
#include "network/record_bodies.h"

#include "core/version.h"
#include "network/block_records.h"
#include "network/connection_records.h"
#include "network/creature_records.h"
#include "network/item_records.h"
#include "network/player_records.h"
#include "network/storage_records.h"
#include "network/wire_bytes.h"

using Network::Direction;
using namespace Network;

namespace NetTest {

namespace {

constexpr Direction kUp = Direction::kClientToHost;
constexpr Direction kDown = Direction::kHostToClient;

// Starts a row with no optional facts: its offsets stay at -1, so the tests skip the count, index,
// float and sender checks until a builder adds them.
MessageCase Row(uint32_t type, Direction direction, uint64_t size)
{
    MessageCase row;
    row.m_type = type;
    row.m_direction = direction;
    row.m_fixedSize = size;
    return row;
}

// Also lists the count's own bytes in m_structure. Random bytes there would claim a different
// number of entries than the body holds, and the round trip would fail on the length. The row is
// taken by value and returned, which lets the builders nest in any order.
MessageCase Count(MessageCase row, int offset, int width)
{
    row.m_countOffset = offset;
    row.m_countWidth = width;
    row.m_structure.push_back({offset, offset + width});
    return row;
}

// Marks one float only, so a message with several has just this one tested. The offset is not
// added to m_structure, so a round trip may fill it with any bit pattern.
MessageCase Float(MessageCase row, int offset)
{
    row.m_floatOffset = offset;
    return row;
}

// The bad value is written to a single byte, so for a wider field the offset names its lowest
// byte. Like a float, the index is left out of m_structure.
MessageCase Index(MessageCase row, int offset, uint8_t bad)
{
    row.m_indexOffset = offset;
    row.m_badIndex = bad;
    return row;
}

// The older size is expected to be one byte below the fixed size: the malformed-body test compares
// it with a body that has lost its last byte.
MessageCase Older(MessageCase row, uint64_t size)
{
    row.m_olderSize = size;
    return row;
}

// Used on client-to-host rows alone, where the host overwrites the id; the same message coming
// from the host is listed without it.
MessageCase Sender(MessageCase row, int offset)
{
    row.m_playerIdOffset = offset;
    return row;
}

// Adds a range and can be applied repeatedly. The end is exclusive, so 27 to 28 keeps the single
// byte 27.
MessageCase Keep(MessageCase row, int first, int last)
{
    row.m_structure.push_back({first, last});
    return row;
}

// Read each entry from the inside out: Row gives type, direction and size, and every wrapper adds
// one fact. A message that travels both ways has one entry per direction, because its layout or
// its checks may differ: the join is 69 bytes going up and 371 coming down.
std::vector<MessageCase> BuildCases()
{
    // Sizes follow from the counts in ValidBody. The join request has 61 bytes before its name,
    // and a count of 4 units of two bytes adds 8, giving 69. Chat has 8 bytes before its text, and
    // 3 units add 6, giving 14.
    return {
        // Client to host.
        Keep(Count(Row(kMsgConnect, kUp, 69), 60, 1), 61, 69),
        Sender(Row(kMsgPlayerAction, kUp, 12), 0),
        Sender(Float(Row(kMsgRigidMovement, kUp, 40), 8), 4),
        Sender(Index(Count(Row(kMsgChunkRequest, kUp, 36), 4, 4), 14, 1), 0),
        Index(Row(kMsgChunkPing, kUp, 13), 12, 200),
        Sender(Float(Row(kMsgBlockStrike, kUp, 16), 4), 0),
        Sender(Row(kMsgBlockStrikeAbort, kUp, 4), 0),
        Keep(Keep(Float(Index(Row(kMsgBlockBreak, kUp, 28), 1, 8), 15), 7, 15), 27, 28),
        Float(Index(Row(kMsgBlockPlace, kUp, 19), 1, 8), 7),
        Index(Row(kMsgItemBarSelection, kUp, 1), 0, 8),
        Float(Index(Row(kMsgDropSelected, kUp, 18), 0, 9), 6),
        Index(Row(kMsgInvChange, kUp, 17), 4, 5),
        Float(Index(Row(kMsgDropHeld, kUp, 17), 0, 65), 5),
        Row(kMsgCraftingReq, kUp, 5),
        Keep(Sender(Count(Row(kMsgChat, kUp, 14), 4, 4), 0), 8, 14),
        Index(Row(kMsgStorageOpen, kUp, 14), 4, 1),
        Index(Row(kMsgStorageClose, kUp, 14), 4, 1),
        Index(Row(kMsgStorageTake, kUp, 21), 14, 6),
        Index(Row(kMsgStoragePut, kUp, 21), 15, 6),
        Index(Row(kMsgTerminalOpen, kUp, 16), 4, 1),
        Index(Row(kMsgTerminalClose, kUp, 16), 4, 1),
        Float(Count(Row(kMsgLostMove, kUp, 70), 0, 2), 12),
        // Host to client.
        Row(kMsgServerInfo, kDown, 23),
        Keep(Keep(Float(Index(Count(Row(kMsgConnect, kDown, 371), 339, 4), 205, 8), 5), 0, 1), 276, 324),
        Index(Row(kMsgError, kDown, 12), 0, 3),
        Float(Row(kMsgPingTime, kDown, 8), 4),
        Keep(Float(Row(kMsgPlayerNew, kDown, 31), 4), 25, 31),
        Row(kMsgPlayerAction, kDown, 12),
        Float(Row(kMsgRigidTransform, kDown, 40), 8),
        Keep(Count(Row(kMsgChunkData, kDown, 112), 16, 2), 12, 16),
        Float(Row(kMsgBlockStrike, kDown, 16), 4),
        Row(kMsgBlockStrikeAbort, kDown, 4),
        Keep(Keep(Float(Index(Row(kMsgBlockBreak, kDown, 28), 1, 8), 15), 7, 15), 27, 28),
        Keep(Keep(Float(Index(Row(kMsgBlockBreakAck, kDown, 28), 1, 8), 15), 7, 15), 27, 28),
        Index(Count(Row(kMsgBlockBreakGroup, kDown, 40), 12, 4), 16, 40),
        Index(Count(Row(kMsgBlockPlaceGroup, kDown, 44), 12, 4), 18, 40),
        Keep(Keep(Index(Count(Row(kMsgLiquidPlaceGroup, kDown, 38), 0, 4), 26, 1), 4, 8), 20, 24),
        Float(Index(Row(kMsgBlockPlace, kDown, 19), 1, 8), 7),
        Float(Index(Row(kMsgBlockFailed, kDown, 19), 1, 8), 7),
        Index(Row(kMsgItemDrop, kDown, 66), 58, 1),
        Index(Row(kMsgItemDropPush, kDown, 27), 26, 6),
        Float(Row(kMsgItemDropShift, kDown, 38), 26),
        Older(Index(Row(kMsgItemPickup, kDown, 32), 0, 65), 31),
        Row(kMsgItemRemoval, kDown, 27),
        Row(kMsgVitalsDamage, kDown, 12),
        Float(Row(kMsgVitalsPing, kDown, 8), 4),
        Count(Row(kMsgVitalsKill, kDown, 70), 16, 4),
        Float(Row(kMsgReestablish, kDown, 16), 4),
        Index(Row(kMsgLostSpawn, kDown, 48), 4, 1),
        Float(Count(Row(kMsgLostMove, kDown, 70), 0, 2), 12),
        Row(kMsgLostKill, kDown, 9),
        Row(kMsgSourceBlockAdded, kDown, 14),
        Row(kMsgSourceBlockRemoved, kDown, 12),
        Keep(Count(Row(kMsgChat, kDown, 14), 4, 4), 8, 14),
        Index(Row(kMsgStorageOpen, kDown, 180), 0, 65),
        Index(Row(kMsgStorageClose, kDown, 14), 4, 1),
        Index(Row(kMsgStorageTake, kDown, 21), 14, 6),
        Index(Row(kMsgStoragePut, kDown, 21), 15, 6),
        Count(Row(kMsgStorageDrop, kDown, 68), 14, 4),
        Index(Row(kMsgTerminalOpen, kDown, 16), 4, 1),
        Index(Row(kMsgTerminalClose, kDown, 16), 4, 1),
        Float(Row(kMsgWorldClock, kDown, 14), 8),
    };
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<MessageCase>& MessageCases()
{
    static const std::vector<MessageCase> cases = BuildCases();
    return cases;
}

// Starts from zeros and sets just the fields that zero would not suit, mostly counts and what they
// cover. Rows that reach the default case are valid as all zeros. The body's length comes from the
// row, so changing a count here means changing the size in the table too.
std::vector<uint8_t> ValidBody(const MessageCase& row)
{
    std::vector<uint8_t> body(row.m_fixedSize, 0);
    uint8_t* b = body.data();
    const bool up = row.m_direction == kUp;
    switch (row.m_type) {
    case kMsgConnect:
        if (up) {
            // The version fills bytes 52 to 59 and the unit count is byte 60. The count of 4
            // covers three letters and a terminator, which is the zero pair left at 67 and 68.
            b[0] = 1;
            PutU64(b + 52, kProtocolVersion);
            b[60] = 4;
            PutU16(b + 61, 'a');
            PutU16(b + 63, 'b');
            PutU16(b + 65, 'c');
        } else {
            PutU32(b + 339, 2);
            b[338] = 32;
        }
        break;
    case kMsgChunkRequest:
        // Two entries share the 28 bytes that follow the count, since the row is 36 bytes long and
        // the count ends at 8.
        PutU32(b + 4, 2);
        break;
    case kMsgChat:
        // Three units are two letters and the terminating zero that the body already holds at 12.
        // The layout is the same in both directions.
        PutU32(b + 4, 3);
        PutU16(b + 8, 'h');
        PutU16(b + 10, 'i');
        break;
    case kMsgServerInfo:
        b[0] = 1;
        PutU64(b + 15, kProtocolVersion);
        break;
    case kMsgPlayerNew:
        // This name has no count before it: two letters and a zero unit fill bytes 25 to 30, the
        // end of the body.
        PutU16(b + 25, 'a');
        PutU16(b + 27, 'b');
        break;
    case kMsgChunkData:
        PutU32(b + 12, 8);
        b[16] = 1;
        b[17] = 1;
        break;
    case kMsgBlockBreakGroup:
    case kMsgBlockPlaceGroup:
        // With two entries each, the sizes 40 and 44 leave 12 and 14 bytes per entry after the
        // count ends at 16.
        PutU32(b + 12, 2);
        break;
    case kMsgLiquidPlaceGroup:
        // One group. Its length field leaves out its own four bytes: 16 fixed bytes and 7 for each
        // of two entries make 30. With the length field and the group count in front, that is 38,
        // the row's size.
        PutU32(b, 1);
        PutU32(b + 4, 16 + 7 * 2);
        PutU32(b + 20, 2);
        break;
    case kMsgVitalsKill:
        PutU32(b + 16, 1);
        break;
    case kMsgLostMove:
        PutU16(b, 2);
        break;
    case kMsgStorageDrop:
        PutU32(b + 14, 1);
        break;
    case kMsgError:
        // The code 2 is just below the row's bad value of 3.
        PutI32(b, 2);
        break;
    default:
        break;
    }
    return body;
}

// Direction matters for two types alone, the join and the opening of a storage, whose answer is a
// different record from the request. Elsewhere one class serves both ways, and some classes serve
// two types, such as a block break and its acknowledgement. An unlisted type gives null, which the
// round-trip test reports as a missing record.
std::unique_ptr<IPacketObj> MakeRecord(uint32_t type, Direction direction)
{
    const bool up = direction == kUp;
    switch (type) {
    case kMsgServerInfo: return std::make_unique<ServerInfoPacket>();
    case kMsgConnect:
        if (up) {
            return std::make_unique<OnConnectPacket>();
        }
        return std::make_unique<Actors::PlayerConnectPacket>();
    case kMsgError: return std::make_unique<ErrorCodePacket>();
    case kMsgPingTime: return std::make_unique<PingPacket>();
    case kMsgPlayerNew: return std::make_unique<Actors::PlayerNewPacket>();
    case kMsgPlayerAction: return std::make_unique<Actors::PlayerActionPacket>();
    case kMsgRigidMovement: return std::make_unique<Actors::RigidMovementPacket>();
    case kMsgRigidTransform: return std::make_unique<Actors::RigidTransformPacket>();
    case kMsgChunkRequest: return std::make_unique<Multiverse::ChunkRequestPacket>();
    case kMsgChunkData: return std::make_unique<Multiverse::ChunkDataPacket>();
    case kMsgChunkPing: return std::make_unique<Multiverse::ChunkPingPacket>();
    case kMsgBlockStrike: return std::make_unique<Multiverse::BlockStrikePacket>();
    case kMsgBlockStrikeAbort: return std::make_unique<Multiverse::BlockStrikeAbortPacket>();
    case kMsgBlockBreak:
    case kMsgBlockBreakAck: return std::make_unique<Multiverse::BlockBreakPacket>();
    case kMsgBlockBreakGroup: return std::make_unique<Multiverse::BlockBreakGroupPacket>();
    case kMsgBlockPlaceGroup: return std::make_unique<Multiverse::BlockPlaceGroupPacket>();
    case kMsgLiquidPlaceGroup: return std::make_unique<Multiverse::LiquidPlaceGroupPacket>();
    case kMsgBlockPlace: return std::make_unique<Multiverse::BlockPlacePacket>();
    case kMsgBlockFailed: return std::make_unique<Multiverse::BlockFailedPacket>();
    case kMsgItemDrop: return std::make_unique<Multiverse::ItemDropPacket>();
    case kMsgItemDropPush: return std::make_unique<Multiverse::ItemDropPushPacket>();
    case kMsgItemDropShift: return std::make_unique<Multiverse::ItemDropShiftPacket>();
    case kMsgItemPickup: return std::make_unique<Multiverse::ItemPickupPacket>();
    case kMsgItemRemoval: return std::make_unique<Multiverse::ItemRemovalPacket>();
    case kMsgItemBarSelection: return std::make_unique<Actors::PlayerItemBarSelectionPacket>();
    case kMsgDropSelected: return std::make_unique<Actors::PlayerDropSelectedPacket>();
    case kMsgInvChange: return std::make_unique<Actors::PlayerInvChangePacket>();
    case kMsgDropHeld: return std::make_unique<Actors::PlayerDropHeldPacket>();
    case kMsgCraftingReq: return std::make_unique<Actors::PlayerCraftingReqPacket>();
    case kMsgVitalsDamage: return std::make_unique<Actors::PlayerVitalsDamagePacket>();
    case kMsgVitalsPing: return std::make_unique<Actors::PlayerVitalsPingPacket>();
    case kMsgVitalsKill: return std::make_unique<Actors::PlayerVitalsKillPacket>();
    case kMsgReestablish: return std::make_unique<Actors::PlayerReestablishPacket>();
    case kMsgLostSpawn: return std::make_unique<Actors::LostEntitySpawnPacket>();
    case kMsgLostMove: return std::make_unique<Actors::LostEntityMovePacket>();
    case kMsgLostKill: return std::make_unique<Actors::LostEntityKillPacket>();
    case kMsgSourceBlockAdded: return std::make_unique<Multiverse::SourceBlockAddedPacket>();
    case kMsgSourceBlockRemoved: return std::make_unique<Multiverse::SourceBlockRemovedPacket>();
    case kMsgChat: return std::make_unique<Actors::PlayerChatMessagePacket>();
    case kMsgStorageOpen:
        if (up) {
            return std::make_unique<Actors::StorageOpenPacket>();
        }
        return std::make_unique<Actors::StorageDataPacket>();
    case kMsgStorageClose: return std::make_unique<Actors::StorageClosePacket>();
    case kMsgStorageTake:
    case kMsgStoragePut: return std::make_unique<Actors::StorageModPacket>();
    case kMsgStorageDrop: return std::make_unique<Actors::StorageDropPacket>();
    case kMsgTerminalOpen: return std::make_unique<Actors::TerminalOpenPacket>();
    case kMsgTerminalClose: return std::make_unique<Actors::TerminalClosePacket>();
    case kMsgWorldClock: return std::make_unique<Multiverse::WorldClockPingPacket>();
    default: return nullptr;
    }
}

}  // namespace NetTest

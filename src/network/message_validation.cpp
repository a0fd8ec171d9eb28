/*
 * Decides whether a message body has a legal shape for its type and direction before a handler
 * acts on it. Each direction has a table of largest sizes and a switch of content checks, reached
 * through MaxBodyLength and ValidateBody: the size is tested first, then the body is read into its
 * record and the fields are held to their ranges. One type number can stand for different records
 * in the two directions, so the caller must pass the right one. A new message needs an entry in
 * both the table and the switch of its direction, or its non-empty bodies are refused.
 * ForceSenderId stands apart: it overwrites an id in place and judges nothing.
 */
#include "network/message_validation.h"

#include "network/block_records.h"
#include "network/connection_records.h"
#include "network/creature_records.h"
#include "network/item_records.h"
#include "network/packet.h"
#include "network/player_records.h"
#include "network/storage_records.h"
#include "network/wire_bytes.h"

namespace Network {

namespace {

// Only NaN and infinities are refused; how far away a position lies is not judged here. The test
// matters because every ordered comparison with NaN is false, so a later range check written as
// "too large" would let one through.
bool Finite(const Math::Vector3& v) { return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z); }

// Chunk columns are keyed in x and z; their y is always 0.
bool ColumnKey(const Math::VectorInt3& key) { return key.y == 0; }

// Every 5-byte slot holds at most a full stack.
bool SlotsValid(std::span<const uint8_t> slots)
{
    // The count is the first byte of a slot. The bound is tested on the slot's end, so a tail
    // shorter than a slot is never read: with 5-byte slots, 12 bytes give slots at 0 and 5, and
    // the loop stops at 10 because 15 is past the end. An empty span passes.
    for (size_t at = 0; at + Actors::kInvSlotSize <= slots.size(); at += Actors::kInvSlotSize) {
        if (slots[at] > kMaxStackCount) {
            return false;
        }
    }
    return true;
}

// A wire text whose last unit is the terminating zero.
bool Terminated(std::span<const uint8_t> units)
{
    // The size tests come first because the read at size() - 2 needs at least one whole two-byte
    // unit. For 6 bytes the unit at offset 4 must be zero. An empty text and an odd number of
    // bytes both fail.
    return units.size() >= 2 && units.size() % 2 == 0 && GetU16(units.data() + units.size() - 2) == 0;
}

// Cells of a group lie in the chunk or a neighbour across one edge.
bool RelativeCell(const uint8_t* entry)
{
    // An entry is three signed 32-bit values, 12 bytes in all, and the caller must have made sure
    // that they are there. With chunks 16 cells wide, 0 to 15 is the chunk itself, -16 to -1 the
    // neighbour below and 16 to 31 the one above. So x = -1 is the neighbour's last column, while
    // x = 32 is refused. The layer y has no neighbour and stays within 0 to 255.
    const int32_t x = GetI32(entry);
    const int32_t y = GetI32(entry + 4);
    const int32_t z = GetI32(entry + 8);
    return x >= -16 && x <= 31 && z >= -16 && z <= 31 && y >= 0 && y <= 255;
}

// Stands first in each condition below, so that && skips the field tests when the record could not
// be read. Fields must not be looked at before this has returned true.
template <typename Record>
bool ReadInto(Record& record, std::span<const uint8_t> body)
{
    return record.Read(body);
}

// Shared by both directions. The number of records is not capped here; only the size tables limit
// it, through the longest body they allow. A count of zero passes.
bool ValidLostMoves(std::span<const uint8_t> body)
{
    Actors::LostEntityMovePacket r;
    if (!ReadInto(r, body)) {
        return false;
    }
    for (uint32_t i = 0; i < r.m_count; ++i) {
        // The pointer arithmetic has no bounds check of its own and relies on the successful Read
        // above for m_records to hold m_count records.
        const auto record = Actors::LostMoveRecord::Read(r.m_records.data() + i * Actors::LostMoveRecord::kSize);
        if (!Finite(record.m_position)) {
            return false;
        }
    }
    return true;
}

// Called through ValidateBody, which has already held the body to the size table. Each case names
// the record a client sends for that type, and the tests cover what a length alone cannot show:
// index ranges, stack counts, column keys and finite floats.
bool ValidateClientToHost(uint32_t type, std::span<const uint8_t> body)
{
    switch (type) {
    case kMsgConnect: {
        OnConnectPacket r;
        return ReadInto(r, body) && r.m_nameUnits >= 1 && Terminated(r.m_name);
    }
    case kMsgPlayerAction: {
        Actors::PlayerActionPacket r;
        return ReadInto(r, body);
    }
    case kMsgRigidMovement: {
        Actors::RigidTransformPacket r;
        // The same record serves kMsgRigidTransform on the way to clients, with the same tests.
        return ReadInto(r, body) && IsFinite(r.m_pitch) && IsFinite(r.m_yaw) && Finite(r.m_position) &&
               Finite(r.m_offset);
    }
    case kMsgChunkRequest: {
        Multiverse::ChunkRequestPacket r;
        // The count is tested before the loop, so the loop runs at most kMaxChunkRequests times.
        if (!ReadInto(r, body) || r.m_count > kMaxChunkRequests) {
            return false;
        }
        for (uint32_t i = 0; i < r.m_count; ++i) {
            // The value 6 bytes into an entry is the y of the column's key, which must be 0 as in
            // ColumnKey. It is read straight from the bytes: for entry 2 that is at 2 * kEntrySize
            // + 6.
            if (GetI32(r.m_entries.data() + i * Multiverse::ChunkRequestPacket::kEntrySize + 6) != 0) {
                return false;
            }
        }
        return true;
    }
    case kMsgChunkPing: {
        Multiverse::ChunkPingPacket r;
        // A radius of exactly kMaxChunkPingRadius, 64, still passes.
        return ReadInto(r, body) && ColumnKey(r.m_centre) && r.m_radius <= kMaxChunkPingRadius;
    }
    case kMsgBlockStrike: {
        Multiverse::BlockStrikePacket r;
        return ReadInto(r, body) && Finite(r.m_cell);
    }
    case kMsgBlockStrikeAbort: {
        Multiverse::BlockStrikeAbortPacket r;
        return ReadInto(r, body);
    }
    case kMsgBlockBreak: {
        Multiverse::BlockBreakPacket r;
        // Slots 0 to 7 pass. The slot is an index into the item bar, so the bound is strict,
        // unlike the stack counts below, where 64 itself is legal.
        return ReadInto(r, body) && r.m_itemBarSlot < kItemBarSlots && Finite(r.m_cell);
    }
    case kMsgBlockPlace: {
        Multiverse::BlockPlacePacket r;
        return ReadInto(r, body) && r.m_itemBarSlot < kItemBarSlots && Finite(r.m_cell);
    }
    case kMsgItemBarSelection: {
        Actors::PlayerItemBarSelectionPacket r;
        return ReadInto(r, body) && r.m_slot < kItemBarSlots;
    }
    case kMsgDropSelected: {
        Actors::PlayerDropSelectedPacket r;
        return ReadInto(r, body) && r.m_slot < kItemBarSlots && r.m_count <= kMaxStackCount && Finite(r.m_dropPoint);
    }
    case kMsgInvChange: {
        Actors::PlayerInvChangePacket r;
        // Kinds 0 to 4 are legal, and the lower bound keeps negative ones out. The slot limit of
        // 36 is the same for every kind, so a handler with a smaller container needs its own
        // bound.
        return ReadInto(r, body) && r.m_containerKind >= 0 && r.m_containerKind <= 4 && r.m_slot < 36 &&
               r.m_count <= kMaxStackCount;
    }
    case kMsgDropHeld: {
        Actors::PlayerDropHeldPacket r;
        return ReadInto(r, body) && r.m_count <= kMaxStackCount && Finite(r.m_dropPoint);
    }
    case kMsgCraftingReq: {
        Actors::PlayerCraftingReqPacket r;
        return ReadInto(r, body);
    }
    case kMsgChat: {
        Actors::PlayerChatMessagePacket r;
        // At least one unit is required, and Terminated then asks for the closing zero. The cap of
        // 512 units matches the 1024 text bytes that the size table allows for.
        return ReadInto(r, body) && r.m_units >= 1 && r.m_units <= kMaxChatUnits && Terminated(r.m_text);
    }
    // From a client, opening and closing share one small record that names the storage. In the
    // other direction the same two types carry different records, the contents and a close notice.
    case kMsgStorageOpen:
    case kMsgStorageClose: {
        Actors::StorageOpenPacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk);
    }
    case kMsgStorageTake:
    case kMsgStoragePut: {
        Actors::StorageModPacket r;
        // Row and column are each 0 to 5, a grid of 36 cells. Both have to be tested: row 0 with
        // column 6 would land on row 1 if a handler computed row * 6 + column.
        return ReadInto(r, body) && ColumnKey(r.m_chunk) && r.m_row < 6 && r.m_column < 6 &&
               r.m_count <= kMaxStackCount;
    }
    case kMsgTerminalOpen:
    case kMsgTerminalClose: {
        Actors::TerminalOpenPacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk);
    }
    case kMsgLostMove:
        // A client broadcasts its creatures' moves as the host does; the host lets them pass unused.
        return ValidLostMoves(body);
    // A type that has a size in the table but no case here is refused even when its body is empty,
    // because its largest length is not 0. That shows up a message added to the table alone.
    default:
        // The empty messages, and types with no record from a client, carry nothing.
        return body.empty() && MaxBodyLength(type, Direction::kClientToHost) == 0;
    }
}

// The mirror of ValidateClientToHost for what a client receives. Several types appear in both
// switches with different records, so a case must not be copied across without checking which
// record the host sends.
bool ValidateHostToClient(uint32_t type, std::span<const uint8_t> body)
{
    switch (type) {
    case kMsgServerInfo: {
        ServerInfoPacket r;
        return ReadInto(r, body);
    }
    case kMsgConnect: {
        Actors::PlayerConnectPacket r;
        // The source block count is capped before the fields behind it are accepted. Every stack
        // in the inventory and the item bar is checked as well, so one slot with a count of 65
        // refuses the whole message.
        return ReadInto(r, body) && r.m_sourceBlockCount <= kMaxSourceBlocks && IsFinite(r.m_pitch) &&
               IsFinite(r.m_yaw) && Finite(r.m_position) && Finite(r.m_respawnCell) && r.m_selectedSlot < 8 &&
               SlotsValid(r.m_inventory) && SlotsValid(r.m_itemBar);
    }
    case kMsgError: {
        ErrorCodePacket r;
        return ReadInto(r, body) && r.m_kind >= 0 && r.m_kind <= 2;
    }
    case kMsgPingTime: {
        PingPacket r;
        return ReadInto(r, body) && IsFinite(r.m_seconds);
    }
    case kMsgPlayerNew: {
        Actors::PlayerNewPacket r;
        // The name's size is in bytes while the cap is in two-byte units, hence the factor 2: 64
        // units, the terminating zero included, are 128 bytes. The size table adds the same 128 to
        // the fixed part.
        return ReadInto(r, body) && r.m_name.size() <= 2ull * kMaxPlayerNameUnits && Terminated(r.m_name) &&
               IsFinite(r.m_pitch) && IsFinite(r.m_yaw) && Finite(r.m_position);
    }
    case kMsgPlayerLeft:
        // There is no record to read here; the body is just four bytes, the same 4 that the size
        // table gives.
        return body.size() == 4;
    case kMsgPlayerAction: {
        Actors::PlayerActionPacket r;
        return ReadInto(r, body);
    }
    case kMsgRigidTransform: {
        Actors::RigidTransformPacket r;
        return ReadInto(r, body) && IsFinite(r.m_pitch) && IsFinite(r.m_yaw) && Finite(r.m_position) &&
               Finite(r.m_offset);
    }
    case kMsgChunkData: {
        Multiverse::ChunkDataPacket r;
        // Block data comes in whole groups of four bytes, so a length of 10 is refused. The drops
        // and creatures of the chunk are not looked into here; the size table leaves room for 255
        // of each.
        return ReadInto(r, body) && ColumnKey(r.m_chunk) && r.m_blockBytes % 4 == 0 &&
               r.m_blockBytes <= Multiverse::ChunkDataPacket::kMaxBlockBytes;
    }
    case kMsgBlockStrike: {
        Multiverse::BlockStrikePacket r;
        return ReadInto(r, body) && Finite(r.m_cell);
    }
    case kMsgBlockStrikeAbort: {
        Multiverse::BlockStrikeAbortPacket r;
        return ReadInto(r, body);
    }
    case kMsgBlockBreak:
    case kMsgBlockBreakAck: {
        Multiverse::BlockBreakPacket r;
        // The acknowledgement carries the same record as the break itself, so the two types share
        // their checks.
        return ReadInto(r, body) && r.m_itemBarSlot < kItemBarSlots && Finite(r.m_cell);
    }
    case kMsgBlockBreakGroup: {
        Multiverse::BlockBreakGroupPacket r;
        // The cap and the column key are tested before the walk, so a bad header costs no loop
        // over the cells.
        if (!ReadInto(r, body) || r.m_count > kMaxGroupCells || !ColumnKey(r.m_chunk)) {
            return false;
        }
        for (uint32_t i = 0; i < r.m_count; ++i) {
            // In a break group an entry begins with its cell, so there is no offset to add.
            if (!RelativeCell(r.m_cells.data() + i * Multiverse::BlockBreakGroupPacket::kEntrySize)) {
                return false;
            }
        }
        return true;
    }
    case kMsgBlockPlaceGroup: {
        Multiverse::BlockPlaceGroupPacket r;
        if (!ReadInto(r, body) || r.m_count > kMaxGroupCells || !ColumnKey(r.m_chunk)) {
            return false;
        }
        for (uint32_t i = 0; i < r.m_count; ++i) {
            // In a place group two bytes stand before the cell, hence the + 2. Without it the
            // three coordinates would be read from the wrong bytes.
            if (!RelativeCell(r.m_cells.data() + i * Multiverse::BlockPlaceGroupPacket::kEntrySize + 2)) {
                return false;
            }
        }
        return true;
    }
    case kMsgLiquidPlaceGroup: {
        Multiverse::LiquidPlaceGroupPacket r;
        // The groups have no count cap of their own. The limit of 4 MiB on the body is what bounds
        // this walk.
        if (body.size() > kMaxLiquidBody || !ReadInto(r, body)) {
            return false;
        }
        // Walk the groups (Read has checked their lengths): column keys and 16-bit cell indices.
        std::span<const uint8_t> rest = r.m_groups;
        for (uint32_t g = 0; g < r.m_groupCount; ++g) {
            // A group starts with its length at 0, which does not count these four bytes
            // themselves. The column's y is at 8, the number of cells at 16, and the cells follow
            // from 20 at 7 bytes each, each beginning with its index.
            const uint32_t length = GetU32(rest.data());
            if (GetI32(rest.data() + 8) != 0) {
                return false;
            }
            const uint32_t cells = GetU32(rest.data() + 16);
            for (uint32_t c = 0; c < cells; ++c) {
                // The index takes 32 bits on the wire but must fit in 16: 65535 passes and 65536
                // is refused. The 7ull makes the offset 64 bits wide, so a large c cannot wrap it.
                if (GetU32(rest.data() + 20 + 7ull * c) > 0xFFFF) {
                    return false;
                }
            }
            // Steps over the length field and what it counts. With two cells, read at 20 and 27, a
            // length of 30 puts the next group at 34, right behind them. The 4ull keeps the sum
            // from wrapping in 32 bits.
            rest = rest.subspan(length + 4ull);
        }
        return true;
    }
    case kMsgBlockPlace:
    case kMsgBlockFailed: {
        Multiverse::BlockPlacePacket r;
        // A failed placement comes back in the same record as a placement.
        return ReadInto(r, body) && r.m_itemBarSlot < kItemBarSlots && Finite(r.m_cell);
    }
    case kMsgItemDrop: {
        Multiverse::ItemDropPacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk);
    }
    case kMsgItemDropPush: {
        Multiverse::ItemDropPushPacket r;
        // Faces run from 0 to 5, one for each side of a cube.
        return ReadInto(r, body) && ColumnKey(r.m_chunk) && r.m_face < 6;
    }
    case kMsgItemDropShift: {
        Multiverse::ItemDropShiftPacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk) && Finite(r.m_shift);
    }
    case kMsgItemPickup: {
        Multiverse::ItemPickupPacket r;
        // Besides the real slots 0 to 7, one marker value means that no particular slot was
        // chosen. It has to be admitted by name, or the slot range would refuse it.
        return ReadInto(r, body) && ColumnKey(r.m_chunk) && r.m_count <= kMaxStackCount &&
               (r.m_barSlot < kItemBarSlots || r.m_barSlot == Multiverse::kPickupAnyBarSlot);
    }
    case kMsgItemRemoval: {
        Multiverse::ItemRemovalPacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk);
    }
    case kMsgVitalsDamage: {
        Actors::PlayerVitalsDamagePacket r;
        return ReadInto(r, body);
    }
    case kMsgVitalsPing: {
        Actors::PlayerVitalsPingPacket r;
        return ReadInto(r, body) && IsFinite(r.m_signal);
    }
    case kMsgVitalsKill: {
        Actors::PlayerVitalsKillPacket r;
        // The cell the pawn died in, not a column key: any layer.
        return ReadInto(r, body) && r.m_dropCount <= kMaxKillDrops;
    }
    case kMsgReestablish: {
        Actors::PlayerReestablishPacket r;
        return ReadInto(r, body) && Finite(r.m_position);
    }
    case kMsgLostSpawn: {
        Actors::LostEntitySpawnPacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk);
    }
    case kMsgLostMove:
        return ValidLostMoves(body);
    case kMsgLostKill: {
        Actors::LostEntityKillPacket r;
        return ReadInto(r, body);
    }
    case kMsgSourceBlockAdded: {
        Multiverse::SourceBlockAddedPacket r;
        return ReadInto(r, body);
    }
    case kMsgSourceBlockRemoved: {
        Multiverse::SourceBlockRemovedPacket r;
        return ReadInto(r, body);
    }
    case kMsgChat: {
        Actors::PlayerChatMessagePacket r;
        return ReadInto(r, body) && r.m_units >= 1 && r.m_units <= kMaxChatUnits && Terminated(r.m_text);
    }
    case kMsgStorageOpen: {
        Actors::StorageDataPacket r;
        // Here the host answers with the contents, so the stacks are checked instead of a column
        // key.
        return ReadInto(r, body) && SlotsValid(r.m_slots);
    }
    case kMsgStorageClose: {
        Actors::StorageClosePacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk);
    }
    case kMsgStorageTake:
    case kMsgStoragePut: {
        Actors::StorageModPacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk) && r.m_row < 6 && r.m_column < 6 &&
               r.m_count <= kMaxStackCount;
    }
    case kMsgStorageDrop: {
        Actors::StorageDropPacket r;
        // The cap of 36 drops equals the number of cells in the 6 by 6 grid that take and put are
        // held to.
        return ReadInto(r, body) && r.m_dropCount <= kMaxStorageDrops && ColumnKey(r.m_chunk);
    }
    case kMsgTerminalOpen:
    case kMsgTerminalClose: {
        Actors::TerminalOpenPacket r;
        return ReadInto(r, body) && ColumnKey(r.m_chunk);
    }
    case kMsgWorldClock: {
        Multiverse::WorldClockPingPacket r;
        return ReadInto(r, body) && IsFinite(r.m_minuteFraction);
    }
    // Same rule as for the other direction: only an empty body passes, and only for a type whose
    // largest length is 0.
    default:
        return body.empty() && MaxBodyLength(type, Direction::kHostToClient) == 0;
    }
}

// Sizes here are the fixed part plus the largest variable part, built from the same caps that
// ValidateClientToHost tests. Change a cap or a record in both places, or legal messages are
// refused by their length.
uint64_t MaxClientToHost(uint32_t type)
{
    switch (type) {
    case kMsgConnect: return OnConnectPacket::kMaxSize;
    case kMsgPlayerAction: return Actors::PlayerActionPacket::kSize;
    case kMsgRigidMovement: return Actors::RigidTransformPacket::kSize;
    case kMsgChunkRequest:
        return Multiverse::ChunkRequestPacket::kFixedSize + Multiverse::ChunkRequestPacket::kEntrySize * kMaxChunkRequests;
    case kMsgChunkPing: return Multiverse::ChunkPingPacket::kSize;
    case kMsgBlockStrike: return Multiverse::BlockStrikePacket::kSize;
    case kMsgBlockStrikeAbort: return Multiverse::BlockStrikeAbortPacket::kSize;
    case kMsgBlockBreak: return Multiverse::BlockBreakPacket::kSize;
    case kMsgBlockPlace: return Multiverse::BlockPlacePacket::kSize;
    case kMsgItemBarSelection: return Actors::PlayerItemBarSelectionPacket::kSize;
    case kMsgDropSelected: return Actors::PlayerDropSelectedPacket::kSize;
    case kMsgInvChange: return Actors::PlayerInvChangePacket::kSize;
    case kMsgDropHeld: return Actors::PlayerDropHeldPacket::kSize;
    case kMsgCraftingReq: return Actors::PlayerCraftingReqPacket::kSize;
    case kMsgChat: return Actors::PlayerChatMessagePacket::kFixedSize + 2ull * kMaxChatUnits;
    case kMsgStorageOpen:
    case kMsgStorageClose: return Actors::StorageOpenPacket::kSize;
    case kMsgStorageTake:
    case kMsgStoragePut: return Actors::StorageModPacket::kSize;
    case kMsgTerminalOpen:
    case kMsgTerminalClose: return Actors::TerminalOpenPacket::kSize;
    // Room for 65535 records. This is the only limit on their number, as ValidLostMoves tests
    // none.
    case kMsgLostMove: return Actors::LostEntityMovePacket::kFixedSize + Actors::LostMoveRecord::kSize * 0xFFFFull;
    // Zero lets a header through only when it announces no body at all.
    default: return 0;
    }
}

// The counterpart for the host's messages, to be kept in step with ValidateHostToClient.
uint64_t MaxHostToClient(uint32_t type)
{
    switch (type) {
    case kMsgServerInfo: return ServerInfoPacket::kSize;
    case kMsgConnect:
        return Actors::PlayerConnectPacket::kFixedSize + Actors::kSourceBlockEntrySize * kMaxSourceBlocks;
    case kMsgError: return ErrorCodePacket::kSize;
    case kMsgPingTime: return PingPacket::kSize;
    case kMsgPlayerNew: return Actors::PlayerNewPacket::kFixedSize + 2ull * kMaxPlayerNameUnits;
    case kMsgPlayerLeft: return 4;
    case kMsgPlayerAction: return Actors::PlayerActionPacket::kSize;
    case kMsgRigidTransform: return Actors::RigidTransformPacket::kSize;
    case kMsgChunkData:
        // Three parts are added up: the fixed fields, the largest block data, and 255 drops
        // together with 255 creatures.
        return Multiverse::ChunkDataPacket::kFixedSize + Multiverse::ChunkDataPacket::kMaxBlockBytes +
               255 * (Actors::kDropRecordSize + Actors::kCreatureRecordSize);
    case kMsgBlockStrike: return Multiverse::BlockStrikePacket::kSize;
    case kMsgBlockStrikeAbort: return Multiverse::BlockStrikeAbortPacket::kSize;
    case kMsgBlockBreak:
    case kMsgBlockBreakAck: return Multiverse::BlockBreakPacket::kSize;
    case kMsgBlockBreakGroup:
        return Multiverse::BlockBreakGroupPacket::kFixedSize + Multiverse::BlockBreakGroupPacket::kEntrySize * kMaxGroupCells;
    case kMsgBlockPlaceGroup:
        return Multiverse::BlockPlaceGroupPacket::kFixedSize + Multiverse::BlockPlaceGroupPacket::kEntrySize * kMaxGroupCells;
    // The only entry that is a plain byte limit and not computed from a record's size.
    case kMsgLiquidPlaceGroup: return kMaxLiquidBody;
    case kMsgBlockPlace:
    case kMsgBlockFailed: return Multiverse::BlockPlacePacket::kSize;
    case kMsgItemDrop: return Multiverse::ItemDropPacket::kSize;
    case kMsgItemDropPush: return Multiverse::ItemDropPushPacket::kSize;
    case kMsgItemDropShift: return Multiverse::ItemDropShiftPacket::kSize;
    case kMsgItemPickup: return Multiverse::ItemPickupPacket::kSize;
    case kMsgItemRemoval: return Multiverse::ItemRemovalPacket::kSize;
    case kMsgVitalsDamage: return Actors::PlayerVitalsDamagePacket::kSize;
    case kMsgVitalsPing: return Actors::PlayerVitalsPingPacket::kSize;
    case kMsgVitalsKill: return Actors::PlayerVitalsKillPacket::kFixedSize + Actors::kDropRecordSize * kMaxKillDrops;
    case kMsgReestablish: return Actors::PlayerReestablishPacket::kSize;
    case kMsgLostSpawn: return Actors::LostEntitySpawnPacket::kSize;
    case kMsgLostMove: return Actors::LostEntityMovePacket::kFixedSize + Actors::LostMoveRecord::kSize * 0xFFFFull;
    case kMsgLostKill: return Actors::LostEntityKillPacket::kSize;
    case kMsgSourceBlockAdded: return Multiverse::SourceBlockAddedPacket::kSize;
    case kMsgSourceBlockRemoved: return Multiverse::SourceBlockRemovedPacket::kSize;
    case kMsgChat: return Actors::PlayerChatMessagePacket::kFixedSize + 2ull * kMaxChatUnits;
    case kMsgStorageOpen: return Actors::StorageDataPacket::kSize;
    case kMsgStorageClose: return Actors::StorageClosePacket::kSize;
    case kMsgStorageTake:
    case kMsgStoragePut: return Actors::StorageModPacket::kSize;
    case kMsgStorageDrop: return Actors::StorageDropPacket::kFixedSize + Actors::kDropRecordSize * kMaxStorageDrops;
    case kMsgTerminalOpen:
    case kMsgTerminalClose: return Actors::TerminalOpenPacket::kSize;
    case kMsgWorldClock: return Multiverse::WorldClockPingPacket::kSize;
    default: return 0;
    }
}

}  // namespace

// Needs no body, so it can be asked as soon as a header is known. The result is 64 bits wide,
// which leaves the products in the tables room beyond a 32-bit length.
uint64_t MaxBodyLength(uint32_t type, Direction direction)
{
    return direction == Direction::kClientToHost ? MaxClientToHost(type) : MaxHostToClient(type);
}

bool ValidateBody(uint32_t type, Direction direction, std::span<const uint8_t> body)
{
    // Repeats the header's limit on the bytes actually given, so that no record is read from an
    // overlong body whether or not the caller tested the header.
    if (body.size() > MaxBodyLength(type, direction)) {
        return false;
    }
    return direction == Direction::kClientToHost ? ValidateClientToHost(type, body)
                                                 : ValidateHostToClient(type, body);
}

// Works on the body in place, so it must run before a handler reads the id. Types not listed are
// left as they are; a new message that starts with its sender's id needs a case here.
void ForceSenderId(uint32_t type, std::span<uint8_t> body, int32_t senderId)
{
    size_t offset = 0;
    switch (type) {
    case kMsgPlayerAction:
    case kMsgChunkRequest:
    case kMsgBlockStrike:
    case kMsgBlockStrikeAbort:
    case kMsgChat:
        offset = 0;
        break;
    case kMsgRigidMovement:
        // In this record the id follows four other bytes, so bytes 4 to 7 are overwritten.
        offset = 4;
        break;
    default:
        return;
    }
    // A body too short to hold the id is left untouched: at offset 4 that means fewer than 8
    // bytes.
    if (body.size() >= offset + 4) {
        PutI32(body.data() + offset, senderId);
    }
}

}  // namespace Network

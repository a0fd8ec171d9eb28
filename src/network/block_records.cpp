/*
 * Turns the block and chunk packets into bytes and back. Each Write puts the fields out in the
 * order its Read takes them, so the two must be changed together. Counts come before the data they
 * measure, and the Reads with 32-bit counts check them against the bytes left. A Read returns true
 * only if the body is used up exactly; after false the fields may be partly filled and must not be
 * used.
 */
#include "network/block_records.h"

#include "network/player_records.h"
#include "network/wire_bytes.h"

using Network::CWireReader;
using Network::CWireWriter;

namespace Multiverse {

void ChunkRequestPacket::Write(uint8_t* out) const
{
    // m_entries must hold at least kEntrySize * m_count bytes, since the count and not the
    // container decides how much is copied.
    CWireWriter(out).I32(m_playerId).U32(m_count).Bytes(m_entries.data(), kEntrySize * m_count);
}

bool ChunkRequestPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    m_count = in.U32();
    // Dividing the remaining bytes avoids multiplying an unchecked count, whose product could wrap
    // to a small number and pass.
    if (m_count > in.Remaining() / kEntrySize) {
        return false;
    }
    m_entries = in.View(kEntrySize * m_count);
    return in.AtEnd();
}

uint64_t ChunkDataPacket::GetSize() const
{
    // Must stay equal to what Write puts out: the fixed part covers the chunk key, the block byte
    // count and the two one-byte counts, followed by the three variable parts.
    return kFixedSize + m_blockBytes + Actors::kDropRecordSize * m_dropCount +
           Actors::kCreatureRecordSize * m_creatureCount;
}

void ChunkDataPacket::Write(uint8_t* out) const
{
    // The counts of drops and creatures are single bytes, so one packet carries at most 255 of
    // each.
    CWireWriter(out).Key(m_chunk).U32(m_blockBytes).U8(m_dropCount).U8(m_creatureCount)
        .Bytes(m_blocks.data(), m_blockBytes)
        .Bytes(m_drops.data(), Actors::kDropRecordSize * m_dropCount)
        .Bytes(m_creatures.data(), Actors::kCreatureRecordSize * m_creatureCount);
}

bool ChunkDataPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_chunk = in.Key();
    m_blockBytes = in.U32();
    m_dropCount = in.U8();
    m_creatureCount = in.U8();
    // Only the 32-bit length is compared up front; the drop and creature records are taken after
    // the blocks, and AtEnd decides whether the sizes fit the body.
    if (m_blockBytes > in.Remaining()) {
        return false;
    }
    m_blocks = in.View(m_blockBytes);
    m_drops = in.View(Actors::kDropRecordSize * m_dropCount);
    m_creatures = in.View(Actors::kCreatureRecordSize * m_creatureCount);
    return in.AtEnd();
}

void ChunkPingPacket::Write(uint8_t* out) const { CWireWriter(out).Key(m_centre).U8(m_radius); }

bool ChunkPingPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_centre = in.Key();
    m_radius = in.U8();
    return in.AtEnd();
}

void BlockStrikePacket::Write(uint8_t* out) const { CWireWriter(out).I32(m_playerId).V3(m_cell); }

bool BlockStrikePacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    m_cell = in.V3();
    return in.AtEnd();
}

void BlockStrikeAbortPacket::Write(uint8_t* out) const { CWireWriter(out).I32(m_playerId); }

bool BlockStrikeAbortPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_playerId = in.I32();
    return in.AtEnd();
}

void BlockBreakPacket::Write(uint8_t* out) const
{
    // Old id goes before new id here, while BlockPlacePacket sends the new one first. The 8 zero
    // bytes and the closing one hold no field, yet they are part of the layout.
    CWireWriter(out).U8(m_flags).U8(m_itemBarSlot).U8(m_oldData).U16(m_oldId).U16(m_newId).Zeros(8).V3(m_cell)
        .Zeros(1);
}

bool BlockBreakPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_flags = in.U8();
    m_itemBarSlot = in.U8();
    m_oldData = in.U8();
    m_oldId = in.U16();
    m_newId = in.U16();
    // The filler is stepped over without looking at its value, but it must be there or the cell
    // would be read from the wrong place.
    in.Skip(8);
    m_cell = in.V3();
    in.Skip(1);
    return in.AtEnd();
}

void BlockPlacePacket::Write(uint8_t* out) const
{
    CWireWriter(out).U8(m_flags).U8(m_itemBarSlot).U16(m_newId).U16(m_oldId).U8(m_data).V3(m_cell);
}

bool BlockPlacePacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_flags = in.U8();
    m_itemBarSlot = in.U8();
    m_newId = in.U16();
    m_oldId = in.U16();
    m_data = in.U8();
    m_cell = in.V3();
    return in.AtEnd();
}

void BlockBreakGroupPacket::Write(uint8_t* out) const
{
    // The chunk key is sent once for the whole group, so one packet can only describe cells of a
    // single chunk.
    CWireWriter(out).Key(m_chunk).U32(m_count).Bytes(m_cells.data(), kEntrySize * m_count);
}

bool BlockBreakGroupPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_chunk = in.Key();
    m_count = in.U32();
    if (m_count > in.Remaining() / kEntrySize) {
        return false;
    }
    m_cells = in.View(kEntrySize * m_count);
    return in.AtEnd();
}

void BlockPlaceGroupPacket::Write(uint8_t* out) const
{
    CWireWriter(out).Key(m_chunk).U32(m_count).Bytes(m_cells.data(), kEntrySize * m_count);
}

bool BlockPlaceGroupPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_chunk = in.Key();
    m_count = in.U32();
    if (m_count > in.Remaining() / kEntrySize) {
        return false;
    }
    m_cells = in.View(kEntrySize * m_count);
    return in.AtEnd();
}

// m_groups is already encoded and is written whole; m_groupCount must match the number of groups
// in it, or Read refuses the packet.
void LiquidPlaceGroupPacket::Write(uint8_t* out) const { CWireWriter(out).U32(m_groupCount).Bytes(m_groups); }

bool LiquidPlaceGroupPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_groupCount = in.U32();
    // Stops before a count that could not be read is used to walk the groups.
    if (!in.Ok()) {
        return false;
    }
    m_groups = in.View(in.Remaining());
    // Every group's length must agree with its cell count and the groups must fill the body exactly.
    std::span<const uint8_t> rest = m_groups;
    // A huge group count cannot make this loop run long: each pass that succeeds uses up at least
    // 20 bytes, and the walk fails once too few are left.
    for (uint32_t group = 0; group < m_groupCount; ++group) {
        if (rest.size() < kGroupFixedSize) {
            return false;
        }
        // A group starts with its length, which leaves out its own 4 bytes; the cell count sits at
        // offset 16, so kGroupFixedSize must be at least 20. An empty group has length 16 and
        // takes 20 bytes. The 64-bit type matters: in 32 bits a length of 0xFFFFFFFF plus 4 would
        // wrap to 3 and pass the size test.
        const uint64_t length = Network::GetU32(rest.data());
        const uint64_t cells = Network::GetU32(rest.data() + 16);
        if (length != 16 + kCellSize * cells || length + 4 > rest.size()) {
            return false;
        }
        rest = rest.subspan(length + 4);
    }
    // Bytes left after the last group make the packet invalid; zero groups with nothing behind
    // them are accepted.
    return rest.empty();
}

void SourceBlockAddedPacket::Write(uint8_t* out) const { CWireWriter(out).Key(m_block).U16(m_blockId); }

bool SourceBlockAddedPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_block = in.Key();
    m_blockId = in.U16();
    return in.AtEnd();
}

// Only the key is sent, without the block id that SourceBlockAddedPacket carries.
void SourceBlockRemovedPacket::Write(uint8_t* out) const { CWireWriter(out).Key(m_block); }

bool SourceBlockRemovedPacket::Read(std::span<const uint8_t> body)
{
    CWireReader in(body);
    m_block = in.Key();
    return in.AtEnd();
}

}  // namespace Multiverse

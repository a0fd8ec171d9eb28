/*
 * Converts item slots to and from their wire bytes and supplies the default item and vitals
 * operations. The bar operations check everything before they write, so a refusal leaves slot and
 * change flag untouched. The vitals are kept permanently in wire form: fields are read and written
 * in place by byte offset, under the vitals' lock.
 */
#include "player/pawn_parts.h"

#include "blocks/item_id.h"
#include "network/player_records.h"
#include "network/wire_bytes.h"

namespace Actors {

namespace {

constexpr float kFullCountdown = 15.0f;

}  // namespace

void WriteSlots(std::span<const ItemSlot> slots, uint8_t* out)
{
    for (const ItemSlot& slot : slots) {
        Network::CWireWriter(out).U8(slot.m_count).I32(slot.m_itemId);
        out += kInvSlotSize;
    }
}

void ReadSlots(const uint8_t* in, std::span<ItemSlot> slots)
{
    for (ItemSlot& slot : slots) {
        slot.m_count = Network::GetU8(in);
        // The id starts one byte in, right after the count; the 5-byte slots have no padding,
        // unlike ItemSlot in memory.
        slot.m_itemId = Network::GetI32(in + 1);
        in += kInvSlotSize;
    }
}

bool CPawnItems::ConsumeFromBarSlot(uint8_t slot, int32_t itemId, uint8_t count)
{
    std::unique_lock lock(m_lock);
    if (slot >= kItemBarSlotCount || count == 0) {
        return false;
    }
    ItemSlot& held = m_slots.m_bar[slot];
    if (held.m_itemId != itemId || held.m_count < count) {
        return false;
    }
    held.m_count = static_cast<uint8_t>(held.m_count - count);
    // An emptied slot also loses its id, so it equals a default slot. Taking 3 from a count of 3
    // leaves {0, 0}; taking 3 from 5 leaves 2 and the id.
    if (held.m_count == 0) {
        held.m_itemId = 0;
    }
    m_changed = 1;
    return true;
}

bool CPawnItems::ReturnOneToBarSlot(uint8_t slot, int32_t itemId)
{
    std::unique_lock lock(m_lock);
    if (slot >= kItemBarSlotCount) {
        return false;
    }
    ItemSlot& held = m_slots.m_bar[slot];
    // With a count of 0 the id is ignored and then overwritten; otherwise the id must match and
    // there must be room for one more.
    if (held.m_count != 0 && (held.m_itemId != itemId || held.m_count >= kStackLimit)) {
        return false;
    }
    held.m_itemId = itemId;
    held.m_count = static_cast<uint8_t>(held.m_count + 1);
    m_changed = 1;
    return true;
}

std::array<uint8_t, kVitalsRecordSize> CPawnVitals::DefaultRecord()
{
    std::array<uint8_t, kVitalsRecordSize> record = {};
    record[kVitalsAliveAt] = 1;
    Network::PutF32(record.data() + kVitalsSignalAt, 1.0f);
    return record;
}

void CPawnVitals::ApplyRecord(const std::array<uint8_t, kVitalsRecordSize>& record)
{
    std::unique_lock lock(m_lock);
    // Alive to countdown: the fields before the mask; the mask is the vitals' own.
    std::copy(record.begin(), record.begin() + kVitalsMaskAt, m_record.begin());
    // The sender's mask is not taken over, and the mask held so far is cleared as well.
    Network::PutU64(m_record.data() + kVitalsMaskAt, 0);
}

float CPawnVitals::CreatureInfluence() const
{
    std::shared_lock lock(m_lock);
    return Network::GetF32(m_record.data() + kVitalsInfluenceAt);
}

void CPawnVitals::WriteInputs(float signal, float influence)
{
    std::unique_lock lock(m_lock);
    Network::PutF32(m_record.data() + kVitalsSignalAt, signal);
    Network::PutF32(m_record.data() + kVitalsInfluenceAt, influence);
}

void CPawnVitals::Reset()
{
    std::unique_lock lock(m_lock);
    m_record[kVitalsAliveAt] = 1;
    Network::PutF32(m_record.data() + kVitalsSignalAt, 1.0f);
    Network::PutF32(m_record.data() + kVitalsLevelAt, 0.0f);
    // A reset starts the countdown full at 15, whereas DefaultRecord leaves it 0.
    Network::PutF32(m_record.data() + kVitalsCountdownAt, kFullCountdown);
    Network::PutU64(m_record.data() + kVitalsMaskAt, 0);
}

void CPawnVitals::ApplyKill(const PlayerVitalsKillPacket& kill, const Math::Vector4& position)
{
    // The lock stays held while the callback runs and is not recursive, so the callback must not
    // call a vitals method that locks.
    std::unique_lock lock(m_lock);
    if (m_spawnDrops) {
        m_spawnDrops(kill);
    }
    DieLocked(position);
}

// Callers already hold m_lock exclusively; an override must not take it again.
void CPawnVitals::DieLocked(const Math::Vector4& /*position*/) { m_record[kVitalsAliveAt] = 0; }

}  // namespace Actors

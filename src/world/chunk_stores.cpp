/*
 * Implements the slot arithmetic of storage blocks and the open-addressing set of cell indices.
 * Storage operations check the position, decode one 5-byte slot, change the copy and write it
 * back, so a refused operation leaves the bytes as they were. The set probes at hash + i * i
 * modulo a prime capacity and marks erased slots, so that searches carry on past them. Its public
 * methods take the lock, while those ending in Locked expect the caller to hold it exclusively,
 * since the lock can't be taken twice by one thread. Storage data has no lock of its own.
 */
#include "world/chunk_stores.h"

#include <algorithm>

namespace Actors {

// Does no range check, so slot must be below 36. Row 1, column 1 is slot 7 and starts at byte 35.
// Building the id from single bytes keeps the image the same on any host and needs no alignment.
InvSlot BlockStorageData::GetSlot(uint32_t slot) const
{
    const uint8_t* p = m_bytes + slot * kSlotBytes;
    const uint32_t id = static_cast<uint32_t>(p[1]) | static_cast<uint32_t>(p[2]) << 8 |
                        static_cast<uint32_t>(p[3]) << 16 | static_cast<uint32_t>(p[4]) << 24;
    return InvSlot{p[0], static_cast<int32_t>(id)};
}

void BlockStorageData::SetSlot(uint32_t slot, const InvSlot& value)
{
    uint8_t* p = m_bytes + slot * kSlotBytes;
    // Shifting the unsigned form lets negative ids survive the round trip through GetSlot.
    const auto id = static_cast<uint32_t>(value.m_itemId);
    p[0] = value.m_count;
    p[1] = static_cast<uint8_t>(id);
    p[2] = static_cast<uint8_t>(id >> 8);
    p[3] = static_cast<uint8_t>(id >> 16);
    p[4] = static_cast<uint8_t>(id >> 24);
}

// All or nothing: a slot holding fewer than count is left alone. Taking the last item also clears
// the id, because a leftover id would make PutExactly refuse other items.
bool BlockStorageData::TakeExactly(uint32_t row, uint32_t column, uint8_t count)
{
    if (!IsValidSlot(row, column)) {
        return false;
    }
    const uint32_t slot = row * kStorageColumns + column;
    InvSlot value = GetSlot(slot);
    if (value.m_count < count) {
        return false;
    }
    value.m_count = static_cast<uint8_t>(value.m_count - count);
    if (value.m_count == 0) {
        value.m_itemId = 0;
    }
    SetSlot(slot, value);
    return true;
}

// Takes what there is and reports the rest. Asking for 5 from a slot of 3 empties it, sets missing
// to 2 and still returns true; false means only a bad position.
bool BlockStorageData::TakeUpTo(uint32_t row, uint32_t column, uint8_t count, uint8_t& missing)
{
    missing = 0;
    if (!IsValidSlot(row, column)) {
        return false;
    }
    const uint32_t slot = row * kStorageColumns + column;
    InvSlot value = GetSlot(slot);
    if (value.m_count < count) {
        missing = static_cast<uint8_t>(count - value.m_count);
        value = InvSlot{};
    } else {
        value.m_count = static_cast<uint8_t>(value.m_count - count);
        if (value.m_count == 0) {
            value.m_itemId = 0;
        }
    }
    SetSlot(slot, value);
    return true;
}

bool BlockStorageData::PutExactly(uint32_t row, uint32_t column, int32_t itemId, uint8_t count)
{
    if (!IsValidSlot(row, column)) {
        return false;
    }
    const uint32_t slot = row * kStorageColumns + column;
    InvSlot value = GetSlot(slot);
    // The sum is computed as int, so two byte counts can't wrap round and slip under the limit.
    if ((value.m_itemId != 0 && value.m_itemId != itemId) || value.m_count + count > kStackLimit) {
        return false;
    }
    value.m_itemId = itemId;
    value.m_count = static_cast<uint8_t>(value.m_count + count);
    SetSlot(slot, value);
    return true;
}

bool BlockStorageData::PutClamped(uint32_t row, uint32_t column, int32_t itemId, uint8_t count, uint8_t& overflow)
{
    overflow = 0;
    if (!IsValidSlot(row, column)) {
        return false;
    }
    const uint32_t slot = row * kStorageColumns + column;
    InvSlot value = GetSlot(slot);
    // Kept as int until after the clamp. A slot 2 short of the limit that is given 5 ends up full,
    // with an overflow of 3.
    const int total = value.m_count + count;
    value.m_itemId = itemId;
    value.m_count = static_cast<uint8_t>(std::min(total, static_cast<int>(kStackLimit)));
    overflow = static_cast<uint8_t>(std::max(total - static_cast<int>(kStackLimit), 0));
    SetSlot(slot, value);
    return true;
}

bool BlockStorageData::ReadSlot(uint32_t row, uint32_t column, InvSlot& out) const
{
    if (!IsValidSlot(row, column)) {
        return false;
    }
    out = GetSlot(row * kStorageColumns + column);
    return true;
}

}  // namespace Actors

namespace Physics {

COpenHashSet::COpenHashSet()
{
    // Nothing is allocated yet, so this first rehash makes the initial block, with capacity 3.
    RehashLocked(kStartPrimeIndex);
}

void COpenHashSet::Insert(uint16_t key)
{
    std::scoped_lock lock(m_lock);
    InsertLocked(key);
}

void COpenHashSet::InsertLocked(uint16_t key)
{
    // The table grows only when completely full, and before the search, so even a key already
    // present can trigger it.
    if (m_count >= m_capacity) {
        RehashLocked(m_primeIndex + 1);
    }
    const uint64_t hash = HashCellIndex(key);
    const uint64_t capacity = m_capacity;
    uint64_t freeSlot = capacity;
    for (uint64_t i = 0; i <= capacity; ++i) {
        const uint64_t at = (hash + i * i) % capacity;
        Slot& slot = m_slots[at];
        if (slot.m_occupied != 0) {
            if (slot.m_key == key) {
                return;
            }
            continue;
        }
        // Remembers the first reusable slot but keeps probing, because claiming it at once could
        // store the same key twice.
        if (freeSlot == capacity) {
            freeSlot = at;
        }
        // A deleted mark may hide the key further along the probes; a never-used slot ends the search.
        if (slot.m_deleted == 0) {
            break;
        }
    }
    if (freeSlot == capacity) {
        return;
    }
    Slot& slot = m_slots[freeSlot];
    slot.m_occupied = 1;
    slot.m_deleted = 0;
    slot.m_key = key;
    ++m_count;
}

bool COpenHashSet::Erase(uint16_t key)
{
    std::scoped_lock lock(m_lock);
    if (m_count == 0) {
        return false;
    }
    const uint64_t hash = HashCellIndex(key);
    for (uint64_t i = 0; i <= m_capacity; ++i) {
        Slot& slot = m_slots[(hash + i * i) % m_capacity];
        if (slot.m_occupied == 0 && slot.m_deleted == 0) {
            return false;
        }
        if (slot.m_occupied != 0 && slot.m_key == key) {
            // The deleted mark keeps keys further along the same probe path reachable; a slot that
            // looked never used would end their search early.
            slot.m_occupied = 0;
            slot.m_deleted = 1;
            slot.m_key = 0;
            --m_count;
            // Capacities 3 and 7 never shrink.
            if (m_count < m_capacity / 8 && m_primeIndex > kStartPrimeIndex + 1) {
                RehashLocked(m_primeIndex - 1);
            }
            return true;
        }
    }
    return false;
}

bool COpenHashSet::Contains(uint16_t key) const
{
    std::shared_lock lock(m_lock);
    const uint64_t hash = HashCellIndex(key);
    for (uint64_t i = 0; i <= m_capacity; ++i) {
        const Slot& slot = m_slots[(hash + i * i) % m_capacity];
        if (slot.m_occupied == 0 && slot.m_deleted == 0) {
            return false;
        }
        if (slot.m_occupied != 0 && slot.m_key == key) {
            return true;
        }
    }
    return false;
}

void COpenHashSet::Rehash(uint32_t primeIndex)
{
    std::scoped_lock lock(m_lock);
    RehashLocked(primeIndex);
}

// Builds the new table in the scratch half, then copies it to the front, so old slots stay
// readable while keys are placed again. Growing from 3 to 7 allocates 14 slots, fills 7 to 13 and
// copies them to 0 to 6. A smaller capacity reuses the block, as m_allocated never goes down.
// Deleted marks are not carried over, and m_count is unchanged.
void COpenHashSet::RehashLocked(uint32_t primeIndex)
{
    const uint64_t capacity = kHashPrimes[primeIndex];
    std::unique_ptr<Slot[]> fresh;
    Slot* target = nullptr;
    if (capacity > m_allocated) {
        fresh.reset(new Slot[capacity * 2]());
        target = fresh.get() + capacity;
    } else {
        target = m_slots.get() + m_allocated;
        std::fill(target, target + capacity, Slot{});
    }
    for (uint64_t at = 0; at < m_capacity; ++at) {
        const Slot& slot = m_slots[at];
        if (slot.m_occupied == 0) {
            continue;
        }
        const uint64_t hash = HashCellIndex(slot.m_key);
        for (uint64_t i = 0; i <= capacity; ++i) {
            Slot& into = target[(hash + i * i) % capacity];
            if (into.m_occupied == 0) {
                into = Slot{1, 0, slot.m_key};
                break;
            }
        }
    }
    if (fresh) {
        std::copy(target, target + capacity, fresh.get());
        m_slots = std::move(fresh);
        m_allocated = capacity;
    } else {
        std::copy(target, target + capacity, m_slots.get());
        std::fill(m_slots.get() + capacity, m_slots.get() + m_allocated, Slot{});
    }
    m_capacity = capacity;
    m_primeIndex = primeIndex;
}

uint64_t COpenHashSet::Count() const
{
    std::shared_lock lock(m_lock);
    return m_count;
}

uint64_t COpenHashSet::Capacity() const
{
    std::shared_lock lock(m_lock);
    return m_capacity;
}

bool COpenHashSet::PickRandom(uint64_t (*random)(), uint16_t& out) const
{
    std::shared_lock lock(m_lock);
    if (m_count == 0 || m_capacity == 0) {
        return false;
    }
    const auto live = [this](uint64_t slot) { return m_slots[slot].m_occupied != 0; };
    uint64_t slot = 0;
    for (int tries = 0; tries < 10; ++tries) {
        slot = random() % m_capacity;
        if (live(slot)) {
            out = m_slots[slot].m_key;
            return true;
        }
    }
    // Guarantees an answer when the random tries all miss, as is likely with one key in 97 slots.
    // Keys behind a long run of empty slots are favoured here, so the choice is not uniform.
    for (uint64_t step = 0; step < m_capacity; ++step, slot = (slot + 1) % m_capacity) {
        if (live(slot)) {
            out = m_slots[slot].m_key;
            return true;
        }
    }
    return false;
}

}  // namespace Physics

#pragma once
// The side tables a physics chunk keeps beside its cells, keyed by CellIndex: storage contents, growth records,
// viewer and user sets, and the open-addressing set of flowing water cells.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "blocks/item_id.h"
#include "world/block_cell.h"

namespace Actors {

inline constexpr uint32_t kStorageRows = 6;
inline constexpr uint32_t kStorageColumns = 6;
inline constexpr uint32_t kStorageSlots = kStorageRows * kStorageColumns;

// One inventory slot: count, then item id (0 empty). 5 bytes when stored.
struct InvSlot {
    uint8_t m_count = 0;
    int32_t m_itemId = 0;
};

// The 180 bytes of a storage block: 36 slots of 5 bytes, 6 rows of 6 columns, row after row. Kept as bytes so the
// same image goes to chunk files and messages unchanged; slots are read and written little-endian.
struct BlockStorageData {
    static constexpr size_t kSlotBytes = 5;
    uint8_t m_bytes[kStorageSlots * kSlotBytes] = {};

    // Slot position checks: rows and columns come from peers, so an index past 5 answers false and touches nothing.
    static bool IsValidSlot(uint32_t row, uint32_t column) { return row < kStorageRows && column < kStorageColumns; }
    InvSlot GetSlot(uint32_t slot) const;
    void SetSlot(uint32_t slot, const InvSlot& value);

    // Each false on a row or column out of range.
    bool TakeExactly(uint32_t row, uint32_t column, uint8_t count);
    bool TakeUpTo(uint32_t row, uint32_t column, uint8_t count, uint8_t& missing);
    bool PutExactly(uint32_t row, uint32_t column, int32_t itemId, uint8_t count);
    bool PutClamped(uint32_t row, uint32_t column, int32_t itemId, uint8_t count, uint8_t& overflow);
    bool ReadSlot(uint32_t row, uint32_t column, InvSlot& out) const;

    // Row 0 to 5, and within a row column 0 to 5.
    template <typename Fn>
    void ForEachSlot(Fn&& fn) const
    {
        for (uint32_t slot = 0; slot < kStorageSlots; ++slot) {
            fn(GetSlot(slot));
        }
    }
};
static_assert(sizeof(BlockStorageData) == 180);

}  // namespace Actors

namespace Multiverse {

// A sapling's growth record; files carry its 3 bytes in this order.
struct BlockGrowthData {
    uint16_t m_blockId = 15;
    uint8_t m_stepsLeft = 4;
};

}  // namespace Multiverse

namespace Physics {

// 64-bit FNV-1a over the index's two bytes, low byte first, each unsigned.
constexpr uint64_t HashCellIndex(uint16_t key)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    hash = (hash ^ (key & 0xFFu)) * 0x100000001b3ull;
    hash = (hash ^ (key >> 8)) * 0x100000001b3ull;
    return hash;
}

struct CellIndexHash {
    size_t operator()(uint16_t key) const { return static_cast<size_t>(HashCellIndex(key)); }
};

using PlayerSet = std::unordered_set<uint32_t>;

// A CellIndex-keyed map behind its own reader/writer lock. Every operation takes the lock exclusively, reads
// included, so a visit may change the value; the walks for saving and signal use ForEachShared.
template <typename V>
class CCellMap {
public:
    CCellMap()
    {
        m_map.max_load_factor(1.0f);
        m_map.rehash(8);
    }

    // Call fn(value) when the key is present.
    template <typename Fn>
    bool Visit(uint16_t key, Fn&& fn)
    {
        std::scoped_lock lock(m_lock);
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            return false;
        }
        fn(found->second);
        return true;
    }

    // Insert when absent; an existing entry stays as it is. True when inserted.
    bool Insert(uint16_t key, V value)
    {
        std::scoped_lock lock(m_lock);
        return m_map.try_emplace(key, std::move(value)).second;
    }

    // Insert or replace.
    void Set(uint16_t key, V value)
    {
        std::scoped_lock lock(m_lock);
        m_map.insert_or_assign(key, std::move(value));
    }

    bool Erase(uint16_t key)
    {
        std::scoped_lock lock(m_lock);
        return m_map.erase(key) > 0;
    }

    // Move the value out and remove the entry; false when absent.
    bool Take(uint16_t key, V& out)
    {
        std::scoped_lock lock(m_lock);
        auto found = m_map.find(key);
        if (found == m_map.end()) {
            return false;
        }
        out = std::move(found->second);
        m_map.erase(found);
        return true;
    }

    bool Contains(uint16_t key) const
    {
        std::scoped_lock lock(m_lock);
        return m_map.find(key) != m_map.end();
    }

    size_t Size() const
    {
        std::scoped_lock lock(m_lock);
        return m_map.size();
    }

    void Clear()
    {
        std::scoped_lock lock(m_lock);
        m_map.clear();
    }

    // fn(key, value) -> bool, until it answers false.
    template <typename Fn>
    void ForEachUntil(Fn&& fn)
    {
        std::scoped_lock lock(m_lock);
        for (auto& [key, value] : m_map) {
            if (!fn(key, value)) {
                return;
            }
        }
    }

    // fn(key, const value) under the shared lock.
    template <typename Fn>
    void ForEachShared(Fn&& fn) const
    {
        std::shared_lock lock(m_lock);
        for (const auto& [key, value] : m_map) {
            fn(key, value);
        }
    }

    size_t BucketCount() const
    {
        std::scoped_lock lock(m_lock);
        return m_map.bucket_count();
    }

private:
    mutable std::shared_mutex m_lock;
    std::unordered_map<uint16_t, V, CellIndexHash> m_map;
};

// Capacities of the open-addressing set by prime index; later entries are never reached by a chunk's 65,536 keys.
inline constexpr uint64_t kHashPrimes[42] = {
    0,         1,         1,         3,          7,          13,         23,          47,          97,
    193,       389,       769,       1543,       3079,       6151,       12289,       24593,       49157,
    98317,     196613,    393241,    786433,     1572869,    3145739,    6291469,     12582917,    25165843,
    50331653,  100663319, 201326611, 402653189,  805306457,  1610612741, 3221225473u, 4294967291u, 8589934583ull,
    17179869143ull, 34359738337ull, 68719476731ull, 137438953447ull, 274877906899ull, 549755813881ull,
};

// A set of cell indices with quadratic probing and deleted marks, behind its own reader/writer lock.
class COpenHashSet {
public:
    struct Slot {
        uint8_t m_occupied = 0;
        uint8_t m_deleted = 0;
        uint16_t m_key = 0;
    };
    static_assert(sizeof(Slot) == 4);

    static constexpr uint32_t kStartPrimeIndex = 3;

    COpenHashSet();

    void Insert(uint16_t key);
    bool Erase(uint16_t key);
    void Rehash(uint32_t primeIndex);
    bool Contains(uint16_t key) const;
    // Any key: up to 10 random slots, then the slots from the last one tried onward, wrapping, until one is
    // occupied. False when the set is empty.
    bool PickRandom(uint64_t (*random)(), uint16_t& out) const;

    uint64_t Count() const;
    uint64_t Capacity() const;

private:
    void InsertLocked(uint16_t key);
    void RehashLocked(uint32_t primeIndex);

    mutable std::shared_mutex m_lock;
    uint64_t m_count = 0;
    uint64_t m_allocated = 0;
    uint64_t m_capacity = 0;
    uint32_t m_primeIndex = 0;
    std::unique_ptr<Slot[]> m_slots;  // m_allocated slots, then m_allocated scratch slots for rehashing
};

}  // namespace Physics

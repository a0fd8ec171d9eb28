#pragma once
// The parts of a pawn that other code owns, as the pawn's own operations use them: the item interface (item bar,
// inventory grid, credits and the item operations of the interface) and the vitals (alive flag, record, movement
// speeds and the link's commanded input, death). The defaults keep only the state the pawn's records carry and do
// nothing else; the interface and the vitals derive from these classes and fill the operations in.
//
// Threads: every operation takes the part's own lock. Lock order: the pawn's lock before a part's lock.

#include <array>
#include <cstdint>
#include <functional>
#include <shared_mutex>
#include <span>
#include <vector>

#include "blocks/crafting_list.h"
#include "blocks/terminal_binding.h"
#include "core/math_types.h"
#include "world/chunk_records.h"

namespace Network {
class CVoskNetwork;
}

namespace Actors {

class IItemReceiver;
struct PawnWorld;
struct PlayerVitalsKillPacket;

inline constexpr uint32_t kItemBarSlotCount = 8;
inline constexpr uint32_t kGridSlotCount = 36;
inline constexpr uint32_t kVitalsRecordSize = 26;
// The vitals record's fields by offset: {u8 alive, u8 signal lost, f32 signal, f32 creatures' influence, f32 level,
// f32 countdown, u64 mask}.
inline constexpr size_t kVitalsAliveAt = 0;
inline constexpr size_t kVitalsSignalLostAt = 1;
inline constexpr size_t kVitalsSignalAt = 2;
inline constexpr size_t kVitalsInfluenceAt = 6;
inline constexpr size_t kVitalsLevelAt = 10;
inline constexpr size_t kVitalsCountdownAt = 14;
inline constexpr size_t kVitalsMaskAt = 18;
// The mask's bits: vision 1, auditory 2, motor 4, link 8.
inline constexpr uint64_t kVitalsMaskBits = 0xF;

// One slot of the item bar or the grid; on the wire {u8 count, i32 item id}.
struct ItemSlot {
    uint8_t m_count = 0;
    int32_t m_itemId = 0;
    friend bool operator==(const ItemSlot&, const ItemSlot&) = default;
};

struct PawnItemSlots {
    uint8_t m_selected = 0;
    std::array<ItemSlot, kItemBarSlotCount> m_bar = {};
    std::array<ItemSlot, kGridSlotCount> m_grid = {};
    int32_t m_credits = 0;
};

// Wire form of the slots: 5 bytes each, count then item id.
void WriteSlots(std::span<const ItemSlot> slots, uint8_t* out);
void ReadSlots(const uint8_t* in, std::span<ItemSlot> slots);

class CPawnItems {
public:
    virtual ~CPawnItems() = default;

    // fn reads the slots under the shared lock.
    void Read(const std::function<void(const PawnItemSlots&)>& fn) const
    {
        std::shared_lock lock(m_lock);
        fn(m_slots);
    }
    // fn changes the slots under the exclusive lock; the interface is marked changed.
    void Write(const std::function<void(PawnItemSlots&)>& fn)
    {
        std::unique_lock lock(m_lock);
        fn(m_slots);
        m_changed = 1;
    }
    uint8_t TakeChanged()
    {
        std::unique_lock lock(m_lock);
        const uint8_t changed = m_changed;
        m_changed = 0;
        return changed;
    }

    virtual void SetOwner(int32_t /*playerId*/, bool /*local*/, Network::CVoskNetwork* /*pNetwork*/) {}
    // What the pawn reaches of the running game, handed over as it registers.
    virtual void SetWorld(const PawnWorld* /*pWorld*/) {}
    virtual void Reset()
    {
        std::unique_lock lock(m_lock);
        m_slots = PawnItemSlots{};
        m_changed = 0;
    }
    virtual void Update() {}
    // The host's check of a client's placement: count items of the id from the bar slot; false (nothing taken)
    // when the slot does not hold them.
    virtual bool ConsumeFromBarSlot(uint8_t slot, int32_t itemId, uint8_t count);
    // A refused placement's item back to its slot, when the slot is empty or holds fewer than a stack of the id.
    virtual bool ReturnOneToBarSlot(uint8_t slot, int32_t itemId);
    // The drop action: one item of the selected slot into the world at the drop point.
    virtual void DropSelected(int32_t /*playerId*/) {}
    virtual void SetDropPoint(const Math::Vector4& /*point*/) {}
    // Where picked-up items go; none while the interface has no item operations.
    virtual IItemReceiver* Receiver() { return nullptr; }
    // The stack held on the cursor leaves the hand: a death drops it with the rest, and gives it back when no
    // drop could be made.
    virtual ItemSlot TakeHeld() { return {}; }
    virtual void RestoreHeld(const ItemSlot& /*held*/) {}
    // The player leaves the world: the held stack goes back as closing the screens returns it, what fits nowhere
    // dropped at the point, before the player's files are saved.
    virtual void ReturnHeldOnLeave(const Math::Vector4& /*point*/) {}
    // Adding and removing items starts at the selected slot, so a selection the host has not heard of yet goes to
    // it before a message whose effect depends on it (a client's own pawn; elsewhere nothing).
    virtual void SendPendingSelection() {}
    // The selection the host holds for this player, as its connect record tells it.
    virtual void SetHostSelection(uint8_t /*slot*/) {}
    // What the blocks under the crosshair tell the pawn each frame: the terminal it binds, the storage it may open
    // and the crafting tree a construct block offers.
    TerminalBinding& Binding() { return m_binding; }
    virtual void ViewStorage(const Math::VectorInt3& /*chunk*/, uint16_t /*cell*/) {}
    virtual void OfferCraftingTree(const CCraftingList::Tree* /*pTree*/) {}

protected:
    mutable std::shared_mutex m_lock;
    PawnItemSlots m_slots;
    uint8_t m_changed = 0;
    TerminalBinding m_binding;
};

// The link vital's commanded input of one movement step: written by the movement, handed back as the vitals let it
// through.
struct LinkInput {
    bool m_jump = false;
    float m_lookPitch = 0.0f;
    float m_lookYaw = 0.0f;
    Math::Vector4 m_move = Math::kVecZero;  // already times the speed
};

struct MotorSpeeds {
    float m_walk = 3.5f;
    float m_run = 5.25f;
    float m_jump = 7.0f;
};

// The death callbacks the pawn binds into its vitals.
using SpawnDropsFn = std::function<void(const PlayerVitalsKillPacket&)>;
using DropInventoryFn =
    std::function<Math::VectorInt3(const Math::Vector4& position, std::vector<Multiverse::ItemDropRecord>&)>;

class CPawnVitals {
public:
    // {alive 1, signal lost 0, signal 1.0, creature influence 0, level 0, countdown 0, mask 0}.
    static std::array<uint8_t, kVitalsRecordSize> DefaultRecord();

    CPawnVitals() : m_record(DefaultRecord()) {}
    virtual ~CPawnVitals() = default;

    bool IsAlive() const
    {
        std::shared_lock lock(m_lock);
        return m_record[0] != 0;
    }
    std::array<uint8_t, kVitalsRecordSize> Record() const
    {
        std::shared_lock lock(m_lock);
        return m_record;
    }
    // Bytes 0 to 17 of a record (the mask is rebuilt by the vitals).
    virtual void ApplyRecord(const std::array<uint8_t, kVitalsRecordSize>& record);
    float CreatureInfluence() const;
    // The world client's inputs: the signal strength (the link factor already applied) and the creatures'
    // influence, 0 meaning none.
    void WriteInputs(float signal, float influence);

    virtual void SetOwner(int32_t /*playerId*/, bool /*local*/, Network::CVoskNetwork* /*pNetwork*/) {}
    virtual void SetWorld(const PawnWorld* /*pWorld*/) {}
    void BindDeathCallbacks(SpawnDropsFn spawnDrops, DropInventoryFn dropInventory)
    {
        std::unique_lock lock(m_lock);
        m_spawnDrops = std::move(spawnDrops);
        m_dropInventory = std::move(dropInventory);
    }
    virtual void Init() { Reset(); }
    // Alive again: signal 1, level 0, countdown 15, no afflictions.
    virtual void Reset();
    virtual void Release() {}
    virtual void Update(const Math::Vector4& /*position*/) {}
    // The pawn dies at the position (under the vitals' lock).
    void Die(const Math::Vector4& position)
    {
        std::unique_lock lock(m_lock);
        DieLocked(position);
    }
    // The death of a living pawn only; false (nothing done) when it is dead already.
    bool DieIfAlive(const Math::Vector4& position)
    {
        std::unique_lock lock(m_lock);
        if (m_record[0] == 0) {
            return false;
        }
        DieLocked(position);
        return true;
    }
    // A client's share of the host's death message: the drops into their chunks, then the death, under one hold of
    // the vitals' lock.
    void ApplyKill(const PlayerVitalsKillPacket& kill, const Math::Vector4& position);
    virtual void SetRespawnPoint(bool /*has*/, const Math::Vector3& /*cell*/) {}
    virtual MotorSpeeds Speeds() const { return MotorSpeeds{}; }
    // The link's pass of the commanded input; the default lets it through unchanged.
    virtual LinkInput PassLink(const LinkInput& input) { return input; }
    // What the world client scales the pawn's signal by.
    virtual float LinkFactor() const { return 1.0f; }
    virtual void AddSignalSource(const Math::VectorInt3& /*block*/, uint16_t /*blockId*/) {}
    virtual void RemoveSignalSource(const Math::VectorInt3& /*block*/) {}
    virtual void FindNearestSource() {}
    virtual void SetAfflictionMask(uint64_t /*mask*/) {}
    virtual void CorrectLevel(float /*level*/) {}

protected:
    // The death itself; the default only clears the alive flag.
    virtual void DieLocked(const Math::Vector4& position);

    mutable std::shared_mutex m_lock;
    std::array<uint8_t, kVitalsRecordSize> m_record;
    SpawnDropsFn m_spawnDrops;
    DropInventoryFn m_dropInventory;
};

}  // namespace Actors

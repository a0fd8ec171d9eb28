#pragma once
// The items lying in one chunk: stacks of one item id at a point, which fall, settle on block tops and fluid
// surfaces, are pushed out of blocks that grow around them, are picked up by players who come near and expire after
// 120 seconds of play. The host decides and tells the clients; clients keep copies that fall and are drawn.
//
// Threads and locks: the store has one reader/writer lock. The per-tick step and the drop messages run on the
// network thread, pickups and drawing on the main thread; Create and Restore come from either. Lock order: the
// store's lock, then a neighbour store's lock (the host's push across a chunk edge, network thread only), then the
// chunk's snapshot lock (the free-face test). The play time is read before the lock is taken. A client's push
// across an edge hands the drop over after releasing this store's lock, so it never waits for the block store's
// map lock while holding it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "core/math_types.h"
#include "blocks/item_receiver.h"
#include "world/chunk_records.h"

namespace Physics {
class CPhysicsChunk;
}

namespace Actors {

class IItemReceiver;

inline constexpr float kDropPickupAge = 0.25f;
inline constexpr uint64_t kDropLifeSeconds = 120;

class CItemDrops {
public:
    // Identifies a drop for its whole life: the chunk whose store created it and that store's serial.
    struct Key {
        int32_t m_x = 0;
        int32_t m_y = 0;
        int32_t m_z = 0;
        uint16_t m_serial = 0;

        friend bool operator==(const Key&, const Key&) = default;
        Multiverse::DropKeyRecord ToRecord() const;
        static Key FromRecord(const uint8_t* pBytes);
    };
    // FNV-1a over the 14 stored bytes, each sign-extended.
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    // The one form in which a drop is stored or sent (50 bytes).
    struct SaveData {
        uint8_t m_valid = 0;  // 1 a live drop; 0 empty or fading out (never restored)
        uint8_t m_count = 0;
        Multiverse::PlayTimeStamp m_stamp;
        int32_t m_itemId = 0;
        uint16_t m_cell = 0;
        float m_position[3] = {};  // world; y is the height of the drop's base
        Key m_key;

        Multiverse::ItemDropRecord ToRecord() const;
        static SaveData FromRecord(const Multiverse::ItemDropRecord& record);
    };

    // The live record of one drop.
    struct Data {
        uint8_t m_valid = 1;
        uint8_t m_count = 0;
        Multiverse::PlayTimeStamp m_stamp;  // all zero on a client
        int32_t m_itemId = 0;
        uint16_t m_cell = 0;
        uint8_t m_layer = 0;
        float m_y = 0.0f;
        float m_yaw = 0.0f;
        float m_verticalSpeed = 0.0f;
        float m_age = 0.0f;
        float m_bobPhase = 0.0f;
        float m_fade = 0.0f;
        float m_position[3] = {};  // world x, 0, world z
        Key m_key;

        SaveData ToSaveData() const;
    };

    struct SpawnRequest {
        int32_t m_itemId = 0;
        uint8_t m_count = 0;
        uint16_t m_cell = 0;
        float m_position[3] = {};
        float m_initialAge = 0.0f;  // negative delays the pickup
        std::optional<Key> m_key;
        std::optional<Multiverse::PlayTimeStamp> m_stamp;
        bool m_randomYaw = true;
        bool m_jitter = false;
        bool m_randomBob = true;
    };

    // A pickup: what the pawn took, and what stayed lying because it did not fit.
    struct Pickup {
        SaveData m_taken;
        uint8_t m_barSlot = kAnyBarSlot;  // where the pawn's bar began to take them
        bool m_remains = false;
        SaveData m_rest;
    };

    // A map of drops behind its lock; each store has one, the chunk-file convertor keeps one of its own.
    struct Store {
        mutable std::shared_mutex m_lock;
        std::unordered_map<Key, Data, KeyHash> m_drops;
    };

    explicit CItemDrops(Physics::CPhysicsChunk& chunk);
    CItemDrops(const CItemDrops&) = delete;
    CItemDrops& operator=(const CItemDrops&) = delete;

    // Builds and inserts a drop; answers its record, or 50 zero bytes when the host is handed an expired stamp.
    SaveData Create(const SpawnRequest& request);
    // A drop from a file or a message; a fading or empty record, or one that is not a finite point, adds nothing.
    void Restore(const SaveData& record);
    // A live drop into the given map without the expiry test (the chunk-file convertor).
    static void InsertSaveData(Store& store, const SaveData& record);
    // A copy of a live record under its own key (a drop moving in from a neighbour). An existing key is kept.
    void InsertData(const Data& data);

    // The per-tick step of every drop, in map order, stopping after the first drop removed.
    void UpdatePass(float dt, bool host, bool live);
    // A client's replay of the host's push through a face (message 28): the drop moves, into the neighbour's store
    // when it crosses the chunk's edge (lost when that chunk is not loaded). Call without the block store's lock.
    bool ApplyPush(const Key& key, uint8_t face);
    // Lets one pawn take from at most one drop in reach; only what fits is taken.
    bool TryPickups(IItemReceiver& receiver, const float pawnPosition[3], float radius, float height, Pickup& out);

    // The draw of every drop (main thread, the chunk in view), with the frame time: each bobs and is drawn posed.
    void DrawDrops(float dt);
    void UpdateTransform(Data& data, float dt) const;

    bool Visit(const Key& key, const std::function<void(Data&)>& fn);
    bool Take(const Key& key, Data& out);
    // A copy of each entry in map order until fn answers false.
    void ForEach(const std::function<bool(const Key&, const Data&)>& fn) const;
    size_t Count() const;
    void Clear();
    // The records of every drop (fading ones with valid 0), as a chunk file or chunk data carries them.
    void CollectSaveData(std::vector<Multiverse::ItemDropRecord>& out) const;

    uint16_t GetSerial() const { return m_serial.load(); }
    void SetSerial(uint16_t serial) { m_serial.store(serial); }

    // Whether a stamp is 120 or more whole seconds before now. A stamp later than now is no age at all (the play time
    // was lost and started again): such a drop has not expired.
    static bool HasExpired(const Multiverse::PlayTimeStamp& stamp, const Multiverse::PlayTimeStamp& now);
    // The cell beside a drop's cell through side face 0, 1, 4 or 5, wrapped into the neighbour's column at the
    // chunk's edge (crossesEdge set); other faces keep the cell.
    static uint16_t MoveCell(uint16_t cell, uint8_t face, bool& crossesEdge);

    std::atomic<uint16_t> m_serial{0};
    Math::VectorInt3 m_chunkKey;
    float m_chunkOrigin[3] = {};

private:
    bool UpdateDrop(const Key& key, Data& data, float dt, bool host, bool live,
                    const Multiverse::PlayTimeStamp& now);
    // Answers false when the drop went to a neighbour's store.
    bool PushOut(const Key& key, Data& data);
    void Fall(Data& data, float dt) const;
    void MoveToNeighbour(uint8_t face, Data& data, Math::VectorInt3& storeKey) const;
    void LocalPoint(const Data& data, int lx, int ly, int lz, float out[3]) const;
    float RandomUnit() const;
    // Tells the chunk's owner, so the per-pass upkeep picks the drop up.
    void NoteAdded();

    Physics::CPhysicsChunk& m_chunk;
    Store m_store;
};

}  // namespace Actors

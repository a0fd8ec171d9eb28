#pragma once
// One registry of shared resources: a chained hash map from a 64-bit name key to the object that serves it, with a
// reference count per entry. Entries are never removed; the registry does not own its objects.
//
// Filled during the scene's Load and walked by the application on the main thread, without a lock. Lookups also come
// from the chunk mesh jobs on the worker threads while the world runs, so the count they raise is atomic; it only
// feeds the unused-resource report, so no ordering is needed.

#include <atomic>
#include <cstdint>
#include <functional>

namespace Resources {

struct ResourceNode {
    std::atomic<uint32_t> m_refCount = 0;
    void* m_object = nullptr;
    uint64_t m_key = 0;
    ResourceNode* m_next = nullptr;
};

class CResourceMap {
public:
    static constexpr uint32_t kFirstPrimeIndex = 4;
    static constexpr uint32_t kLastPrimeIndex = 32;
    // Bucket counts by prime index; indexes below 4 are never used.
    static uint64_t BucketCountAt(uint32_t primeIndex);

    CResourceMap();
    ~CResourceMap();
    CResourceMap(const CResourceMap&) = delete;
    CResourceMap& operator=(const CResourceMap&) = delete;

    // Grows first when full (so a refused insert may still grow), then refuses a present key.
    bool Insert(void* object, uint64_t key);
    // The object under the key with its reference count raised by one, or none.
    void* Lookup(uint64_t key);
    // The node under the key without touching its count, or none.
    const ResourceNode* FindNode(uint64_t key) const;
    // Every node's object, bucket by bucket in ascending order, each chain in order. An empty function is a broken
    // invariant of the caller and ends the process.
    void ForEach(const std::function<void(void*)>& function) const;
    void ForEachNode(const std::function<void(const ResourceNode&)>& function) const;

    uint32_t m_primeIndex = kFirstPrimeIndex;
    uint64_t m_bucketCount = 0;
    uint64_t m_count = 0;
    ResourceNode** m_buckets = nullptr;

private:
    static void InsertNode(ResourceNode** buckets, uint64_t bucketCount, ResourceNode* node);
    void MoveChain(ResourceNode* head, ResourceNode** buckets, uint64_t bucketCount);
    void Grow();
};

// The same registry with the object type spelled out.
template <typename T>
class CResourceRegistry {
public:
    bool Insert(T* object, uint64_t key) { return m_map.Insert(object, key); }
    T* Lookup(uint64_t key) { return static_cast<T*>(m_map.Lookup(key)); }
    const ResourceNode* FindNode(uint64_t key) const { return m_map.FindNode(key); }
    void ForEach(const std::function<void(T*)>& function) const
    {
        if (!function) {
            m_map.ForEach(nullptr);
            return;
        }
        m_map.ForEach([&function](void* object) { function(static_cast<T*>(object)); });
    }
    void ForEachNode(const std::function<void(const ResourceNode&)>& function) const { m_map.ForEachNode(function); }
    uint64_t Count() const { return m_map.m_count; }
    uint64_t BucketCount() const { return m_map.m_bucketCount; }

private:
    CResourceMap m_map;
};

}  // namespace Resources

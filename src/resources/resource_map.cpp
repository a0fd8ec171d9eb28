/*
 * Keeps a chained hash table whose bucket counts are primes. Insert grows the table before it
 * picks a bucket, so there are never more entries than buckets until the largest prime is reached.
 * Grow relinks the existing nodes into a new array instead of copying them, so node pointers and
 * reference counts survive it. Lookup raises a node's count, while FindNode and the walks leave it
 * alone.
 */
#include "resources/resource_map.h"

#include <array>

#include "core/fatal_exit.h"

namespace Resources {

namespace {

// Primes roughly doubling each step, so the load factor stays at most 1 with few rehashes.
constexpr std::array<uint64_t, 29> kBucketSizes = {
    7,        13,       23,        47,        97,        193,       389,       769,        1543,      3079,
    6151,     12289,    24593,     49157,     98317,     196613,    393241,    786433,     1572869,   3145739,
    6291469,  12582917, 25165843,  50331653,  100663319, 201326611, 402653189, 805306457, 1610612741};

}  // namespace

// Prime index 4 gives 7 buckets and index 32 the last entry of the table; an index outside that
// range gives 0.
uint64_t CResourceMap::BucketCountAt(uint32_t primeIndex)
{
    if (primeIndex < kFirstPrimeIndex || primeIndex > kLastPrimeIndex) {
        return 0;
    }
    return kBucketSizes[primeIndex - kFirstPrimeIndex];
}

CResourceMap::CResourceMap() : m_bucketCount(BucketCountAt(kFirstPrimeIndex))
{
    // The trailing parentheses set every bucket to null, which the chain walks rely on to stop.
    m_buckets = new ResourceNode*[m_bucketCount]();
}

// Frees the nodes and the bucket array but not the objects the nodes point to.
CResourceMap::~CResourceMap()
{
    for (uint64_t i = 0; i < m_bucketCount; ++i) {
        ResourceNode* node = m_buckets[i];
        while (node != nullptr) {
            ResourceNode* next = node->m_next;
            delete node;
            node = next;
        }
    }
    delete[] m_buckets;
}

// Appends at the chain's tail. Going through the address of the link treats an empty bucket and a
// chain's end alike. There is no test for duplicates, since the nodes come from a table that
// already has unique keys.
void CResourceMap::InsertNode(ResourceNode** buckets, uint64_t bucketCount, ResourceNode* node)
{
    node->m_next = nullptr;
    ResourceNode** link = &buckets[node->m_key % bucketCount];
    while (*link != nullptr) {
        link = &(*link)->m_next;
    }
    *link = node;
}

void CResourceMap::MoveChain(ResourceNode* head, ResourceNode** buckets, uint64_t bucketCount)
{
    // Nodes keep their identity (and so their counts and objects) when they move to the new array.
    while (head != nullptr) {
        // Taken first, because InsertNode clears the node's link.
        ResourceNode* next = head->m_next;
        InsertNode(buckets, bucketCount, head);
        head = next;
    }
}

void CResourceMap::Grow()
{
    if (m_primeIndex >= kLastPrimeIndex) {
        return;  // the largest table simply chains deeper
    }
    // A key's bucket depends on the count: key 20 sits in bucket 6 of 7 but in bucket 7 of 13, so
    // every node has to be placed again.
    const uint64_t newCount = BucketCountAt(m_primeIndex + 1);
    auto** newBuckets = new ResourceNode*[newCount]();
    for (uint64_t i = 0; i < m_bucketCount; ++i) {
        MoveChain(m_buckets[i], newBuckets, newCount);
    }
    delete[] m_buckets;
    m_buckets = newBuckets;
    m_bucketCount = newCount;
    ++m_primeIndex;
}

bool CResourceMap::Insert(void* object, uint64_t key)
{
    // With 7 buckets, the eighth insert grows the table to 13. This must come before the bucket is
    // chosen, as growing changes the modulus.
    if (m_count >= m_bucketCount) {
        Grow();
    }
    ResourceNode** link = &m_buckets[key % m_bucketCount];
    while (*link != nullptr) {
        if ((*link)->m_key == key) {
            return false;
        }
        link = &(*link)->m_next;
    }
    *link = new ResourceNode{0, object, key, nullptr};
    ++m_count;
    return true;
}

void* CResourceMap::Lookup(uint64_t key)
{
    for (ResourceNode* node = m_buckets[key % m_bucketCount]; node != nullptr; node = node->m_next) {
        if (node->m_key == key) {
            node->m_refCount.fetch_add(1, std::memory_order_relaxed);
            return node->m_object;
        }
    }
    return nullptr;
}

const ResourceNode* CResourceMap::FindNode(uint64_t key) const
{
    for (const ResourceNode* node = m_buckets[key % m_bucketCount]; node != nullptr; node = node->m_next) {
        if (node->m_key == key) {
            return node;
        }
    }
    return nullptr;
}

void CResourceMap::ForEach(const std::function<void(void*)>& function) const
{
    if (!function) {
        App::FatalExit(App::kFatalInternal, "a resource walk was given no function");
    }
    ForEachNode([&function](const ResourceNode& node) { function(node.m_object); });
}

// The function must not insert into the same map: a growth would relink the nodes during the walk,
// and some could be visited twice or missed.
void CResourceMap::ForEachNode(const std::function<void(const ResourceNode&)>& function) const
{
    for (uint64_t i = 0; i < m_bucketCount; ++i) {
        for (const ResourceNode* node = m_buckets[i]; node != nullptr; node = node->m_next) {
            function(*node);
        }
    }
}

}  // namespace Resources

/*
 * Holds objects handed over for destruction until enough frames have passed, then releases and
 * frees them. A push stamps the entry with the current frame and appends it to the ring, and
 * ReleaseAged takes old entries off the front. Entries age only through AdvanceFrame; without it,
 * nothing leaves before DrainAll. The ring and the frame counter share one mutex.
 */
#include "core/destroy_queue.h"

#include <vector>

#include "core/aligned_heap.h"

CDestroyQueue& CDestroyQueue::Get()
{
    static CDestroyQueue queue;
    return queue;
}

void CDestroyQueue::Destroy(IObject* pObject)
{
    pObject->Release();
    DeleteAligned(pObject);
}

namespace {

// Gives a component the object protocol the queue releases through.
class CComponentHolder final : public IObject {
public:
    explicit CComponentHolder(CComponent* pComponent) : m_component(pComponent) {}
    void Release() override
    {
        if (m_component != nullptr) {
            m_component->Release();
            DeleteAligned(m_component);
            // Cleared so that a second Release finds nothing left to free.
            m_component = nullptr;
        }
    }

private:
    CComponent* m_component;
};

}  // namespace

void CDestroyQueue::PushComponent(const char* label, CComponent* pComponent, const Math::VectorInt3& chunk)
{
    // Checked here because a holder around null would itself be non-null and pass Push's test.
    if (pComponent == nullptr) {
        return;
    }
    Entry entry;
    entry.m_label = label;
    entry.m_object = NewAligned<CComponentHolder>(pComponent);
    entry.m_chunk = chunk;
    Push(entry);
}

void CDestroyQueue::Push(Entry entry)
{
    if (entry.m_object == nullptr) {
        return;
    }
    std::scoped_lock lock(m_mutex);
    // Stamped under the lock, over whatever the caller stored, so ring order and stamp order
    // agree.
    entry.m_frameStamp = m_frame;
    m_ring.Push(entry);
}

void CDestroyQueue::AdvanceFrame()
{
    std::scoped_lock lock(m_mutex);
    ++m_frame;
}

uint64_t CDestroyQueue::ReleaseAged()
{
    // Stamps rise along the ring, so the aged entries are at its front.
    std::vector<IObject*> aged;
    {
        std::scoped_lock lock(m_mutex);
        Entry entry;
        // With a release age of 10, an entry stamped at frame 5 stays at frame 15 (15 - 5 = 10)
        // and leaves at frame 16.
        while (!m_ring.IsEmpty() && m_frame - m_ring.Front().m_frameStamp > kReleaseAge && m_ring.Pop(entry)) {
            aged.push_back(entry.m_object);
        }
    }
    // Released outside the lock: an object's Release may take a while and must not hold up pushers.
    for (IObject* pObject : aged) {
        Destroy(pObject);
    }
    return aged.size();
}

void CDestroyQueue::DrainAll()
{
    std::scoped_lock lock(m_mutex);
    Entry entry;
    while (m_ring.Pop(entry)) {
        if (entry.m_object != nullptr) {
            Destroy(entry.m_object);
        }
    }
}

uint64_t CDestroyQueue::Frame() const
{
    std::scoped_lock lock(m_mutex);
    return m_frame;
}

uint64_t CDestroyQueue::Count() const
{
    std::scoped_lock lock(m_mutex);
    return m_ring.Count();
}

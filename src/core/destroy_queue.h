#pragma once
// Deferred destruction: code that replaces a GPU object while playing hands the old one over instead of destroying
// it while the GPU may still read it. The render worker releases the entries that are more than ten frames old each
// time it looks; the program releases everything still queued at exit. Every thread goes through m_mutex.

#include <cstdint>
#include <mutex>

#include "core/math_types.h"
#include "core/object.h"
#include "core/ring_queue.h"

class CDestroyQueue {
public:
    // An entry is released once the frame counter has moved more than this many frames past its stamp.
    static constexpr uint64_t kReleaseAge = 10;

    struct Entry {
        const char* m_label = nullptr;  // what kind of object, for a reader of a dump; the queue ignores it
        IObject* m_object = nullptr;    // made with NewAligned
        Math::VectorInt3 m_chunk;       // the chunk a chunk mesh belonged to, zero otherwise
        uint64_t m_frameStamp = 0;
    };
    static_assert(sizeof(Entry) == 40);

    static CDestroyQueue& Get();

    // Ignored when the entry holds no object.
    void Push(Entry entry);
    // A component made with NewAligned (a mesh renderer, a mesh's data), queued inside a holder that releases and
    // frees it with itself. Ignored for none.
    void PushComponent(const char* label, CComponent* pComponent, const Math::VectorInt3& chunk = {});
    void AdvanceFrame();
    // Release every entry that is old enough, oldest first; answers how many. All of them, not one per call: players
    // who come and go, or chunks that leave and are meshed again, retire far more than one object per look of the
    // worker, and a queue that gives back fewer than it takes holds their memory longer and longer.
    uint64_t ReleaseAged();
    // Release every entry whatever its age (at exit).
    void DrainAll();

    uint64_t Frame() const;
    uint64_t Count() const;

private:
    static void Destroy(IObject* pObject);

    mutable std::mutex m_mutex;
    uint64_t m_frame = 0;
    CRingQueue<Entry> m_ring;
};

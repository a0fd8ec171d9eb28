/*
 * Keeps messages in two parallel queues under m_mutex: m_entries holds the order, mode and packet,
 * m_bodies the body bytes. Push asks Admit for room, fills a block and appends its entry; Drain
 * takes both in the same order, so each entry with a body must own exactly one block. Byte counts,
 * refusals and the entry peak gather between drains; Reset weighs the counts and the peak to
 * decide on storage, and starts all of them afresh.
 */
#include "network/packet_send_queue.h"

#include <algorithm>

#include "network/wire_bytes.h"

namespace Network {

CPacketSendQueue::CPacketSendQueue() : m_bodies(kInitialBodyCapacity) {}

bool CPacketSendQueue::Admit(uint64_t frameBytes, int32_t mode, int32_t target)
{
    const bool targeted = mode == kSendTarget;
    const uint64_t queued = m_sharedBytes + (targeted ? m_targetBytes[target] : 0);
    // A target with a refusal pending is dropped at the drain: nothing more is kept for it.
    const bool refusedAlready = targeted && m_refusals.count({mode, target}) != 0;
    // The frame size is tested first so that the subtraction cannot wrap below zero. With 100
    // bytes left under the cap, a frame of 100 passes and one of 101 is refused.
    if (!refusedAlready && frameBytes <= kMaxQueuedPerRecipient && queued <= kMaxQueuedPerRecipient - frameBytes) {
        (targeted ? m_targetBytes[target] : m_sharedBytes) += frameBytes;
        return true;
    }
    // The insert succeeds once per pair, so repeated refusals leave a single marker, an entry
    // without a packet, at the place of the first.
    if (m_refusals.insert({mode, target}).second) {
        m_entries.Push(Entry{mode, target, nullptr});
    }
    return false;
}

bool CPacketSendQueue::Push(uint32_t type, uint64_t bodySize, const Writer& writer, int32_t mode, int32_t target)
{
    // The writer runs under this lock and must not call back into the queue: the mutex is not
    // recursive.
    std::scoped_lock lock(m_mutex);
    if (!Admit(kHeaderSize + bodySize, mode, target)) {
        return false;
    }
    auto packet = std::make_shared<Packet>();
    packet->m_type = type;
    packet->m_length = static_cast<uint32_t>(bodySize);
    if (bodySize != 0) {
        m_bodies.Allocate(&packet->m_body, bodySize);
        if (writer) {
            writer(packet->m_body);
        }
    }
    m_entries.Push(Entry{mode, target, std::move(packet)});
    m_entryPeak = std::max(m_entryPeak, m_entries.Count());
    return true;
}

void CPacketSendQueue::Drain(const Sink& sink, const RefusalSink& refused)
{
    // Held for the whole drain, so no Push can slip in before Reset, which needs an empty queue.
    // The sinks must not call the queue either.
    std::scoped_lock lock(m_mutex);
    Entry entry;
    while (m_entries.Pop(entry)) {
        if (entry.m_packet == nullptr) {
            if (refused) {
                refused(entry.m_mode, entry.m_target);
            }
            continue;
        }
        uint8_t header[kHeaderSize];
        PutU32(header, entry.m_packet->m_type);
        PutU32(header + 4, entry.m_packet->m_length);
        if (entry.m_packet->m_length == 0) {
            sink(entry.m_mode, entry.m_target, header, {});
            continue;
        }
        // The n-th entry with a body owns the n-th block, so the oldest block is this entry's body.
        m_bodies.PopOldest([&](std::span<uint8_t> body) { sink(entry.m_mode, entry.m_target, header, body); });
    }
    Reset();
    m_drained.notify_all();
}

bool CPacketSendQueue::Reset()
{
    uint64_t moved = m_sharedBytes;
    for (const auto& [target, bytes] : m_targetBytes) {
        moved += bytes;
    }
    m_targetBytes.clear();
    m_sharedBytes = 0;
    m_refusals.clear();
    bool gaveBack = false;
    // A ring of 4194304 bytes goes back only if fewer than 1048576 bytes were counted, headers
    // included.
    if (m_bodies.Capacity() > kRetainedBodyCapacity && moved < m_bodies.Capacity() / 4) {
        m_bodies.Release();
        m_bodies.Resize(kInitialBodyCapacity);
        gaveBack = true;
    }
    if (m_entries.Capacity() > kRetainedEntryCapacity && m_entryPeak < m_entries.Capacity() / 4) {
        m_entries.Free();
        m_entries.Grow(CRingQueue<Entry>::kInitialCapacity);
        gaveBack = true;
    }
    m_entryPeak = 0;
    return gaveBack;
}

bool CPacketSendQueue::WaitUntilEmpty(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (!m_entries.IsEmpty()) {
        // The wait may end early or time out, so the answer is taken from the queue itself.
        m_drained.wait_for(lock, limit);
    }
    return m_entries.IsEmpty();
}

void CPacketSendQueue::Clear()
{
    std::scoped_lock lock(m_mutex);
    Entry entry;
    while (m_entries.Pop(entry)) {
    }
    // Nothing was moved: storage a burst grew goes back at once.
    m_targetBytes.clear();
    m_sharedBytes = 0;
    m_entryPeak = 0;
    if (!Reset()) {
        m_bodies.Clear();
    }
}

uint64_t CPacketSendQueue::Count()
{
    std::scoped_lock lock(m_mutex);
    return m_entries.Count();
}

uint64_t CPacketSendQueue::BodyCapacity()
{
    std::scoped_lock lock(m_mutex);
    return m_bodies.Capacity();
}

}  // namespace Network

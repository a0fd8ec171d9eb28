#include "network/packet_send_queue.h"

#include "network/wire_bytes.h"

namespace Network {

CPacketSendQueue::CPacketSendQueue() : m_bodies(kInitialBodyCapacity) {}

void CPacketSendQueue::Push(uint32_t type, uint64_t bodySize, const Writer& writer, int32_t mode, int32_t target)
{
    std::scoped_lock lock(m_mutex);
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
}

void CPacketSendQueue::Drain(const Sink& sink)
{
    std::scoped_lock lock(m_mutex);
    Entry entry;
    while (m_entries.Pop(entry)) {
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
    m_drained.notify_all();
}

bool CPacketSendQueue::WaitUntilEmpty(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    if (!m_entries.IsEmpty()) {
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
    m_bodies.Clear();
}

uint64_t CPacketSendQueue::Count()
{
    std::scoped_lock lock(m_mutex);
    return m_entries.Count();
}

}  // namespace Network

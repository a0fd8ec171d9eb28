#pragma once
// Every outgoing message is serialised at once into the send queue by Push, from any thread, and handed to the
// connections by the network thread's drain. The drain only copies bytes into the connections' outgoing buffers,
// so no thread that sends ever waits on a socket.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "core/ring_queue.h"
#include "network/packet.h"
#include "network/packet_body_ring.h"

namespace Network {

class CPacketSendQueue {
public:
    using Writer = std::function<void(uint8_t* body)>;
    // Receives each drained message in order: its mode and target, and the 8 header bytes followed by the body.
    using Sink = std::function<void(int32_t mode, int32_t target, std::span<const uint8_t> header,
                                    std::span<const uint8_t> body)>;

    static constexpr uint64_t kInitialBodyCapacity = 128;

    CPacketSendQueue();

    // Queue one message; the writer fills exactly bodySize bytes and is not called for an empty body.
    void Push(uint32_t type, uint64_t bodySize, const Writer& writer, int32_t mode, int32_t target);
    // Hand every queued message to the sink, oldest first, then wake a waiter of WaitUntilEmpty.
    void Drain(const Sink& sink);
    // Wait once, at most the given time, for a drain to empty the queue; true when it is empty.
    bool WaitUntilEmpty(std::chrono::milliseconds limit);
    // Drop every queued message.
    void Clear();
    uint64_t Count();

private:
    struct Entry {
        int32_t m_mode = 0;
        int32_t m_target = -1;
        std::shared_ptr<Packet> m_packet;
    };

    std::mutex m_mutex;
    std::condition_variable m_drained;
    CPacketBodyRing m_bodies;
    CRingQueue<Entry> m_entries;
};

}  // namespace Network

#pragma once
// Every outgoing message is serialised at once into the send queue by Push, from any thread, and handed to the
// connections by the network thread's drain. The drain only copies bytes into the connections' outgoing buffers,
// so no thread that sends ever waits on a socket.
//
// What one recipient may have queued is capped at what its connection may hold waiting to go out, which it could
// never take more of anyway: a message past the cap is refused, and the drain reports the refusal in its place so
// the endpoint drops those recipients instead of letting them miss a message. Once a drain has emptied the queue,
// storage that a burst grew is given back.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "core/ring_queue.h"
#include "network/packet.h"
#include "network/packet_body_ring.h"
#include "network/send_buffer.h"

namespace Network {

class CPacketSendQueue {
public:
    using Writer = std::function<void(uint8_t* body)>;
    // Receives each drained message in order: its mode and target, and the 8 header bytes followed by the body.
    using Sink = std::function<void(int32_t mode, int32_t target, std::span<const uint8_t> header,
                                    std::span<const uint8_t> body)>;
    // Receives, in order among the messages, each refused message's mode and target.
    using RefusalSink = std::function<void(int32_t mode, int32_t target)>;

    static constexpr uint64_t kInitialBodyCapacity = 128;
    // Queued bytes (headers and bodies) for one recipient: messages to one target (mode 2) count for that target,
    // every other mode for everyone.
    static constexpr uint64_t kMaxQueuedPerRecipient = CSendBuffer::kMaxPending;
    // Storage past these sizes is only a burst's, and is given back at the first drain that moves less than a
    // quarter of it (the burst has gone; a steady flow of that size keeps its storage).
    static constexpr uint64_t kRetainedBodyCapacity = 1ull << 20;
    static constexpr uint64_t kRetainedEntryCapacity = 4096;

    CPacketSendQueue();

    // Queue one message; the writer fills exactly bodySize bytes and is not called for an empty body. False when
    // the message would take a recipient past the cap: nothing is queued, and the drain reports the refusal.
    bool Push(uint32_t type, uint64_t bodySize, const Writer& writer, int32_t mode, int32_t target);
    // Hand every queued message to the sink and every refusal to refused, oldest first, then wake a waiter of
    // WaitUntilEmpty.
    void Drain(const Sink& sink, const RefusalSink& refused);
    // Wait once, at most the given time, for a drain to empty the queue; true when it is empty.
    bool WaitUntilEmpty(std::chrono::milliseconds limit);
    // Drop every queued message.
    void Clear();
    uint64_t Count();
    uint64_t BodyCapacity();

private:
    struct Entry {
        int32_t m_mode = 0;
        int32_t m_target = -1;
        std::shared_ptr<Packet> m_packet;  // none for a refusal
    };

    // True when the message may be queued; otherwise records the refusal once per mode and target.
    bool Admit(uint64_t frameBytes, int32_t mode, int32_t target);
    // With the queue empty: forget the counts, and give back what a burst grew when the last drain moved little.
    // True when storage was given back.
    bool Reset();

    std::mutex m_mutex;
    std::condition_variable m_drained;
    CPacketBodyRing m_bodies;
    CRingQueue<Entry> m_entries;
    std::unordered_map<int32_t, uint64_t> m_targetBytes;
    uint64_t m_sharedBytes = 0;
    uint64_t m_entryPeak = 0;  // most entries queued at once since the last drain
    std::set<std::pair<int32_t, int32_t>> m_refusals;
};

}  // namespace Network

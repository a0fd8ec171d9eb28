#pragma once
// The packet manager's handler of the world's blocks: chunks from the host to the clients (requests 15, keep-alive
// pings 17, chunk data 16), strikes, breaks and placements in both directions (18 to 20, 24 to 26), the host's group
// and liquid changes (21 to 23) and the changes of signal sources (49, 50). Whole chunks are too slow for the
// network thread: chunk requests on the host and chunk data on a client are copied into a ring and finished on the
// handler's own worker thread.
//
// Threads: the network thread runs the receive operations and pushes into the ring; the worker pops one record at
// a time and handles it while holding the ring's lock. Lock order on the worker: the ring's lock, then whatever the
// world takes (the world-client map, the chunk map, a chunk).

#include <atomic>
#include <cstdint>
#include <future>

#include "core/worker_thread.h"
#include "network/packet_handler.h"
#include "network/packet_ring.h"

namespace Multiverse {
struct ChunkRequestPacket;
}

namespace Network {

class IChunkLink;

class CPacketChunk : public CPacketHandler {
public:
    static constexpr auto kWorkerSleep = std::chrono::milliseconds(5);

    // A client that asked for chunks without being in the world; the host drops it with this notice.
    struct ErrorRecord {
        std::atomic<uint8_t> m_flag{0};
        int32_t m_playerId = -1;
        int32_t m_kind = 0;
        uint64_t m_noticeKey = 0;
    };

    CPacketChunk(CVoskNetwork* pNetwork, IChunkLink* pLink) : CPacketHandler(pNetwork), m_link(pLink) {}
    ~CPacketChunk() override { Stop(); }

    void Start() override;
    void Stop() override;

    bool ReceiveOnClient(const Packet& packet, bool& consumed) override;
    bool ReceiveOnServer(int32_t client, const Packet& packet, bool& consumed) override;

    void RunWorker(std::promise<void> finished, bool isClient);
    // Host, on the worker: every entry of one request in order.
    void QueueChunkSends(const Multiverse::ChunkRequestPacket& request);

    ErrorRecord m_error;

private:
    bool IsClient() const;

    IChunkLink* m_link;
    CPacketRing m_ring{4};
    CWorkerThread m_worker;
};

}  // namespace Network

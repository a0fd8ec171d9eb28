// Throughput of the network path on loopback: small messages from Send through the socket to the host's dispatch,
// and large chunk bodies from the host to a client.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/frame_clock.h"
#include "network/block_records.h"
#include "network/packet_handler.h"
#include "network/player_records.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"

namespace {

using namespace Network;

// Counts what arrives at either end and does nothing else with it. The benchmark thread only
// yields while it waits, so the counts rise on another thread, which is why they are atomic.
class CCountingHandler : public CPacketHandler {
public:
    using CPacketHandler::CPacketHandler;
    bool ReceiveOnServer(int32_t, const Packet& packet, bool&) override
    {
        m_messages.fetch_add(1);
        m_bytes.fetch_add(packet.m_length);
        return false;
    }
    bool ReceiveOnClient(const Packet& packet, bool&) override
    {
        m_messages.fetch_add(1);
        m_bytes.fetch_add(packet.m_length);
        return false;
    }
    // Raised before m_bytes, so a waiter that has just seen the message count may still read a
    // byte total that lacks the last packet.
    std::atomic<uint64_t> m_messages{0};
    std::atomic<uint64_t> m_bytes{0};
};

// Host and client in one process, joined over 127.0.0.1. A failed start or a join that takes over
// five seconds leaves ready false, and the benchmarks then skip.
struct Loopback {
    Loopback()
    {
        hostClock.Init();
        clientClock.Init();
        host.SetNetworkClock(&hostClock);
        client.SetNetworkClock(&clientClock);
        // The counters are registered before Start, so no message can be dispatched ahead of them.
        host.GetPacketManager().SetTopicHandler(CPacketManager::kTopicPlayer, &hostCounter);
        client.GetPacketManager().SetTopicHandler(CPacketManager::kTopicPlayer, &clientCounter);
        HostSettings settings;
        // The host starts on port 0 and the client takes the real number from BoundPort, so the
        // host must start first.
        settings.m_port = 0;
        settings.m_hostName = u"host";
        host.SetHostSettings(settings);
        ready = host.Start();
        JoinSettings join;
        join.m_address = u"127.0.0.1";
        join.m_port = host.BoundPort();
        join.m_userName = u"bench";
        client.SetJoinSettings(join);
        ready = ready && client.Start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A negative player id means the join is not finished.
        while (ready && client.GetPlayerId() < 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ready = ready && client.GetPlayerId() >= 0;
    }
    ~Loopback()
    {
        // Both ends stop before the members go. The counters are declared last and so destroyed
        // first, while host and client hold pointers to them.
        client.Stop();
        host.Stop();
    }

    CFrameClock hostClock;
    CFrameClock clientClock;
    CVoskServer host;
    CVoskClient client;
    CCountingHandler hostCounter{&host};
    CCountingHandler clientCounter{&client};
    bool ready = false;
};

// Spins with no time limit, so the target must not exceed the number of messages already sent.
template <typename Counter>
void WaitUntil(const Counter& counter, uint64_t target)
{
    while (counter.load() < target) {
        std::this_thread::yield();
    }
}

void BM_MessagesSendToDispatch(benchmark::State& state)
{
    Loopback loop;
    if (!loop.ready) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const int batch = static_cast<int>(state.range(0));
    Actors::PlayerActionPacket action;
    uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            action.m_actions = static_cast<uint64_t>(i);
            loop.client.Send(kMsgPlayerAction, &action, kSendAll, -1);
        }
        // The handler's count is not reset between iterations, so the target grows too: with a
        // batch of 1000 the third iteration waits for 3000.
        expected += static_cast<uint64_t>(batch);
        WaitUntil(loop.hostCounter.m_messages, expected);
    }
    state.SetItemsProcessed(static_cast<int64_t>(expected));
}
// Wall time, because part of the work runs outside the benchmark thread.
BENCHMARK(BM_MessagesSendToDispatch)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ChunkDataBody(benchmark::State& state)
{
    Loopback loop;
    if (!loop.ready) {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::vector<uint8_t> blocks(static_cast<size_t>(state.range(0)), 0x3C);
    Multiverse::ChunkDataPacket chunk;
    chunk.m_blockBytes = static_cast<uint32_t>(blocks.size());
    chunk.m_blocks = blocks;
    uint64_t sent = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        loop.host.Send(kMsgChunkData, &chunk, kSendTarget, loop.client.GetPlayerId());
        ++sent;
        bytes += chunk.GetSize();
        // One body is in flight at a time, since the next Send waits for this arrival.
        WaitUntil(loop.clientCounter.m_messages, sent);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ChunkDataBody)->Arg(256 * 1024)->Arg(1024 * 1024)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

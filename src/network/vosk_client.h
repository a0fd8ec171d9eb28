#pragma once
// The client endpoint: joins a host from the server list, answers its server information with a join request,
// takes the host's acceptance and from then on reads, dispatches and sends on its network thread.
//
// Threads: the main thread calls Start, Stop, Send, QueueMessage and the connection checks; the client thread reads,
// dispatches and flushes. The receive ring and the outgoing buffer belong to the client thread while it runs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "network/endpoint_settings.h"
#include "network/net_client.h"
#include "network/packet_body_ring.h"
#include "network/packet_send_queue.h"
#include "network/send_buffer.h"
#include "network/vosk_network.h"

namespace Network {

class CVoskClient : public CVoskNetwork {
public:
    static constexpr int kMessagesPerPass = 64;
    // The longest Stop waits for the goodbye and the last queued messages to leave.
    static constexpr std::chrono::milliseconds kFarewellLimit{1000};

    CVoskClient();
    ~CVoskClient() override;

    void CreateSocket() override;
    void SetSocket(CNetClient* pSocket) { m_socket = pSocket; }
    void SetJoinSettings(const JoinSettings& settings) { m_settings = settings; }

    bool Start() override;
    bool CheckConnection() override;
    bool CheckLoadConnection() override { return CheckConnection(); }
    bool Stop() override;
    void Shutdown() override;
    void Send(uint32_t type, const IPacketObj* pPacket, int32_t mode, int32_t target) override;
    bool IsSocketOpen() const override;

    void QueueMessage(uint32_t type, uint64_t bodySize, const CPacketSendQueue::Writer& writer);
    void SetDropped() { m_dropped.exchange(1); }
    bool IsDropped() const { return m_dropped.load() != 0; }
    const ServerInfoPacket& GetServerInfo() const { return m_serverInfo; }
    int32_t GetPlayerId() const { return m_playerId.load(); }

private:
    void ThreadMain(std::promise<void> finished);
    void RunPass();
    void ReadMessages();
    // Handle a lost or broken connection as if the host had said goodbye.
    void HandleLost();
    bool HandleMessage(const Packet& message);
    void SendJoinRequest();
    void Flush();

    std::atomic<unsigned char> m_dropped{0};
    std::atomic<int32_t> m_playerId{-1};
    CPacketBodyRing m_receiveBodies{128};
    CPacketSendQueue m_sendQueue;
    CSendBuffer m_outbox;
    CNetClient* m_socket = nullptr;
    std::unique_ptr<CNetClient> m_ownedSocket;
    JoinSettings m_settings;

    // Client-thread state of the message being received.
    Packet m_message;
    uint8_t m_header[kHeaderSize] = {};
    size_t m_received = 0;
    bool m_bodyPending = false;
    bool m_seenFirstPing = false;
    bool m_halted = false;  // the connection broke: nothing more is read from it
    std::chrono::steady_clock::time_point m_frameStart;
};

}  // namespace Network

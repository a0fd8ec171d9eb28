#pragma once
// The host endpoint: listens on the world's port, welcomes new connections, admits join requests up to the player
// limit, reads and dispatches every client's messages and flushes the send queue to them.
//
// A new connection is welcomed and given the server information at once, in a pending slot of its own: a silent
// connection then costs the others nothing but its place. The places are bounded per address and overall; when all
// are taken, the longest-waiting quiet connection of the address that holds the most makes room for a newcomer, so
// many quiet addresses cannot keep an honest player from a place. Every time limit runs on the network clock.
//
// Threads: the main thread runs Start, Stop, Send and QueueDisconnect; the server thread runs everything else.
// m_stateLock guards the pending slots, the pending joins, the client map, the name map and the leaving players; the
// server thread holds it for each step of its pass, and the main thread in Start and Stop. The counts are
// published as atomics, so the game link's callbacks (which run under m_stateLock) may read them. The send queue
// and the disconnect queue have their own locks, taken after m_stateLock.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/locked_queue.h"
#include "network/endpoint_settings.h"
#include "network/known_names.h"
#include "network/net_server.h"
#include "network/packet_body_ring.h"
#include "network/packet_send_queue.h"
#include "network/send_buffer.h"
#include "network/vosk_network.h"

namespace Network {

class IUserDirectory;

// An accepted connection in its pending slot: welcomed, given the server information, and awaited to ask to join.
struct PendingSlot {
    ClientData m_client;
    uint8_t m_header[kHeaderSize] = {};
    size_t m_received = 0;
    SteadyTime m_acceptTime;
};

// A connection that asked to join and whose join request is awaited.
struct ClientDataEx {
    ClientData m_client;
    uint8_t m_closing = 0;
    uint32_t m_type = 0;
    uint32_t m_length = 0;
    uint8_t m_header[kHeaderSize] = {};
    size_t m_headerReceived = 0;
    uint8_t m_body[132] = {};
    size_t m_bodyReceived = 0;
    SteadyTime m_since;
    bool m_held = false;  // its request waits for the player's last visit to be torn down
    SteadyTime m_heldSince;
};

// A connected client.
struct ClientVoskData {
    ClientData m_client;
    uint32_t m_playerId = 0;
    Packet m_message;
    uint8_t m_header[kHeaderSize] = {};
    size_t m_received = 0;       // bytes of the header, then of the body
    bool m_bodyPending = false;
    SteadyTime m_frameStart;
    CPacketBodyRing m_bodies{16};
    CSendBuffer m_outbox;
    bool m_failed = false;
    bool m_leaving = false;  // said goodbye; its disconnect is queued
    bool m_ready = false;    // sent its ready message: introduced to the others, and they to it
};

struct DisconnectRequest {
    uint32_t m_playerId = 0;
    uint32_t m_kind = 0;
    uint64_t m_noticeKey = 0;
};

class CVoskServer : public CVoskNetwork {
public:
    // Pending slots read in one pass, in turn.
    static constexpr size_t kSlotReadsPerPass = 32;
    // Messages read from one client in one pass, so a flood from one never starves the others.
    static constexpr int kMessagesPerPass = 64;
    // Names keep their ids while the host runs; past this many, a new name makes the table forget the name seen
    // least recently whose player is not connected.
    static constexpr uint64_t kMaxKnownNames = 65536;

    CVoskServer();
    ~CVoskServer() override;

    void CreateSocket() override;
    // Use a socket the game layer built (tests hand in their own).
    void SetSocket(CNetServer* pSocket);
    void SetHostSettings(const HostSettings& settings) { m_settings = settings; }
    void SetUserDirectory(IUserDirectory* pUsers) { m_users = pUsers; }

    bool Start() override;
    bool CheckConnection() override;
    bool Stop() override;
    void Shutdown() override;
    void Send(uint32_t type, const IPacketObj* pPacket, int32_t mode, int32_t target) override;
    bool IsSocketOpen() const override;

    void SendEmpty(uint32_t type, int32_t mode, int32_t target);
    void QueueDisconnect(uint32_t playerId, uint32_t kind, uint64_t noticeKey);
    // Write {6, 12} and the body straight to a socket; true when both went out.
    bool SendError(uint64_t socket, int32_t kind, uint64_t noticeKey);
    // The joined players, the host's own included.
    uint64_t GetPlayerCount();
    uint64_t ClientCount();
    uint64_t PendingJoinCount();
    // Pending joins whose request waits for players still leaving.
    uint64_t HeldJoinCount();
    uint16_t BoundPort() const;
    uint32_t HostPlayerId() const { return m_hostPlayerId; }

private:
    using ClientMap = std::map<uint32_t, std::unique_ptr<ClientVoskData>>;

    void ThreadMain(std::promise<void> finished);
    // Answers whether the pass was idle: nobody connected or connecting, and the world had nothing to do.
    bool RunPass();
    bool OnAccept(const ClientData& client);
    void DrainDisconnects();
    void ServePendingSlots();
    // Connections from the address that have not joined yet: in a pending slot, or a pending join.
    uint32_t UnjoinedFrom(uint32_t address) const;
    // Room for one more connection when every place is taken: the quiet connection that has waited longest, of the
    // address that holds the most, is told the server is full and closed. False when no slot can be freed.
    bool MakeRoom();
    // Players from the address who left and are still being torn down.
    uint32_t LeavingFrom(uint32_t address);
    void PollPendingJoins();
    // The join handling: false when the pending join is to be dropped.
    bool PollPendingJoin(ClientDataEx& join);
    bool OnClientConnect(ClientDataEx& join);
    // The join waits, its request kept, until the players it waits for have left; refused with the notice once it
    // has waited the held-join limit. False when refused.
    bool HoldJoin(ClientDataEx& join, uint64_t noticeKey);
    void DropPendingJoin(uint64_t socket);
    void RefuseJoin(ClientDataEx& join, uint64_t noticeKey);
    void OnClientReady(uint32_t playerId);
    void PollClients();
    // False when the client is to be disconnected.
    bool PollClient(ClientVoskData& client);
    bool HandleMessage(ClientVoskData& client);
    void DisconnectClient(uint32_t playerId);
    void FlushSendQueue();
    void SendIntroduction(uint32_t aboutPlayer, int32_t toPlayer);
    uint64_t PlayerCountLocked() const;
    // The host's own player, a connected client, or a pawn the game still holds.
    bool IsPlayerConnected(uint32_t playerId);
    // Connected, or still leaving: its name keeps its id.
    bool IsNameInUse(uint32_t playerId);
    void PublishCounts();

    std::atomic<uint8_t> m_hosting{0};
    std::atomic<uint64_t> m_clientCount{0};
    std::atomic<uint64_t> m_pendingJoinCount{0};
    std::atomic<uint64_t> m_heldJoinCount{0};
    uint32_t m_nextPlayerId = 0;
    uint32_t m_hostPlayerId = 0;
    uint32_t m_maxPlayers = 0;
    HostSettings m_settings;
    IUserDirectory* m_users = nullptr;
    CNetServer* m_socket = nullptr;
    std::unique_ptr<CNetServer> m_ownedSocket;

    std::mutex m_stateLock;
    std::deque<PendingSlot> m_slots;  // in the order they are read
    std::unordered_map<uint64_t, std::unique_ptr<ClientDataEx>> m_pendingJoins;
    std::vector<std::pair<uint32_t, uint32_t>> m_leaving;  // players who left (id, address), until torn down
    ClientMap m_clients;
    CKnownNames m_names{kMaxKnownNames};

    CWakeRecord m_disconnectWake;
    CLockedQueue<DisconnectRequest> m_disconnects;
    CPacketSendQueue m_sendQueue;
};

}  // namespace Network

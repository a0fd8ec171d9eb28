#pragma once
// The one object through which gameplay code reaches the network: the host (CVoskServer) or the client
// (CVoskClient). Send may be called from any thread and never waits on the network; the endpoint's own network
// thread reads, dispatches, flushes and runs the world's network tick.

#include <chrono>
#include <cstdint>
#include <mutex>

#include "core/frame_clock.h"
#include "core/worker_thread.h"
#include "network/connection_records.h"
#include "network/packet.h"
#include "network/packet_manager.h"
#include "network/socket_types.h"

namespace Network {

class IGameLink;
class IUserDirectory;

using SteadyTime = std::chrono::steady_clock::time_point;

// Notice keys the endpoints set or send.
inline constexpr uint64_t kNoticeStarting = 0xd829ceda7b0f1dcfull;
inline constexpr uint64_t kNoticeConnected = 0x8273db1d98ea4b2aull;
inline constexpr uint64_t kNoticeConnectionLost = 0xb2b6c3d4d4477680ull;
inline constexpr uint64_t kNoticeServerFull = 0x82101f56343c6f07ull;
inline constexpr uint64_t kNoticeJoinTimedOut = 0x017260ba7465a814ull;
inline constexpr uint64_t kNoticeWrongVersion = 0xa973c52e183b4be9ull;
inline constexpr uint64_t kNoticeWrongJoinPassword = 0xed53d62efb136db2ull;
inline constexpr uint64_t kNoticeNamePlaying = 0xcefe1c4e5eaa9437ull;
inline constexpr uint64_t kNoticeCredentialMismatch = 0x4bd9fbb0860976beull;
inline constexpr uint64_t kNoticeUserRecordFailed = 0xa15361473b8c32caull;
inline constexpr uint64_t kNoticeNoWorldClient = 0x9f756680aecf8db9ull;

inline constexpr int32_t kStatusLost = 0;
inline constexpr int32_t kStatusInformation = 1;
inline constexpr int32_t kStatusError = 2;

// The limits that keep slow, silent or numerous peers from holding the connection slots or the network thread.
struct NetworkLimits {
    std::chrono::milliseconds m_halfFrame{5000};      // a frame whose first byte arrived must be complete by then
    std::chrono::milliseconds m_pendingSlot{3000};    // an accepted connection must ask to join by then
    std::chrono::milliseconds m_pendingJoin{5000};    // a pending join must send its join request by then
    // A join request whose player is still leaving (its files being written), or whose address has left too many
    // such players, waits for them; it is refused when they take longer than this.
    std::chrono::milliseconds m_heldJoin{10000};
    std::chrono::milliseconds m_sendStall{10000};     // a peer must take some of its waiting bytes by then
    uint32_t m_unjoinedPerAddress = 8;                // connections from one address that may wait to join at once
    uint32_t m_unjoined = 512;                        // connections from all addresses that may wait to join at once
    uint32_t m_leavingPerAddress = 4;                 // players from one address still leaving before its joins wait
};

class CVoskNetwork {
public:
    CVoskNetwork();
    virtual ~CVoskNetwork() = default;
    CVoskNetwork(const CVoskNetwork&) = delete;
    CVoskNetwork& operator=(const CVoskNetwork&) = delete;

    virtual void CreateSocket() = 0;
    virtual bool Start() = 0;
    virtual bool CheckConnection() = 0;
    virtual bool CheckLoadConnection() { return true; }
    virtual bool Stop() = 0;
    virtual void Shutdown() = 0;
    // Serialise the packet at once into the send queue; the caller may reuse it on return.
    virtual void Send(uint32_t type, const IPacketObj* pPacket, int32_t mode, int32_t target) = 0;
    virtual bool IsSocketOpen() const = 0;

    void SetLink(IGameLink* pLink) { m_link = pLink; }
    IGameLink* GetLink() const { return m_link; }
    // Each endpoint ticks its network clock once per pass; by default the frame context's.
    void SetNetworkClock(CFrameClock* pClock) { m_networkClock = pClock; }
    // May be called while the network thread runs; the thread takes the new limits at its next pass.
    void SetLimits(const NetworkLimits& limits)
    {
        std::scoped_lock lock(m_limitsLock);
        m_newLimits = limits;
    }

    ErrorCodePacket GetStatus() const { return m_packetManager.m_connection.GetStatus(); }
    CPacketManager& GetPacketManager() { return m_packetManager; }

    uint16_t m_port = kDefaultPort;
    uint32_t m_socketKind = kSocketStream;

protected:
    // The pause after a network pass: 0.1 ms. A host that nobody is connected or connecting to, whose world's last
    // tick found nothing to do, pauses longer: waking ten thousand times a second to find nothing costs a good part
    // of a core, and what such a pass would serve (the host's own player) takes no notice of 5 ms.
    static constexpr std::chrono::microseconds kPassPause{100};
    static constexpr std::chrono::microseconds kIdlePassPause{5000};
    static void PassSleep(std::chrono::microseconds pause = kPassPause);
    // Ticks the network clock at the start of a pass; PassTime is then the clock's reading, which the endpoint's
    // time limits measure (a test may give the endpoint a clock that it moves on by hand).
    void TickClock();
    SteadyTime PassTime() const { return m_passTime; }
    // At the start of each pass: take limits set meanwhile.
    void RefreshLimits()
    {
        std::scoped_lock lock(m_limitsLock);
        m_limits = m_newLimits;
    }

    CPacketManager m_packetManager;
    ServerInfoPacket m_serverInfo;
    CWorkerThread m_thread;
    IGameLink* m_link = nullptr;
    CFrameClock* m_networkClock = nullptr;
    NetworkLimits m_limits;  // the network thread's copy
    SteadyTime m_passTime;

private:
    std::mutex m_limitsLock;
    NetworkLimits m_newLimits;
};

}  // namespace Network

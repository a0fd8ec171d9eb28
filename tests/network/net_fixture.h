#pragma once
// A host and its clients in one process, on 127.0.0.1 and a port the system picks, with a game link and a user
// directory that record what the endpoints ask of them, and a raw peer that speaks bytes.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "network/game_link.h"
#include "network/packet_handler.h"
#include "network/user_directory.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"

namespace NetTest {

// Poll the condition every millisecond for at most the limit. The default limits are generous because a
// sanitizer build on a busy two-core machine can take seconds for a join; they only cost time when a test fails.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(15));

class CFakeLink : public Network::IGameLink {
public:
    bool IsPlayerActive(uint32_t playerId) override;
    bool IsPlayerLeaving(uint32_t playerId) override;
    bool AdmitPlayer(uint32_t playerId, const std::u16string& name, Actors::PlayerConnectPacket& acceptance,
                     std::vector<uint8_t>& storage) override;
    bool DescribePlayer(uint32_t playerId, Actors::PlayerNewPacket& intro, std::vector<uint8_t>& storage) override;
    void MarkReady(uint32_t playerId) override;
    void RemovePlayer(uint32_t playerId) override;
    void OnHostStarted(uint32_t playerId, const std::u16string& name) override;
    void OnRoundTrip(uint32_t playerId, float seconds) override;
    void ReadWorldClock(Multiverse::WorldClockPingPacket& clock) override;
    void WriteWorldClock(const Multiverse::WorldClockPingPacket& clock) override;
    void OnJoinAccepted(const Actors::PlayerConnectPacket& acceptance, const std::u16string& name) override;

    std::mutex m_lock;
    std::map<uint32_t, std::u16string> m_players;  // registered pawns
    std::set<uint32_t> m_ready;
    std::vector<std::pair<uint32_t, float>> m_roundTrips;
    Multiverse::WorldClockPingPacket m_clock;
    std::atomic<int> m_clockWrites{0};
    std::atomic<int> m_acceptances{0};
    std::atomic<int> m_acceptedId{-1};
    // Players who left and are still being torn down, as the test says; with m_leaveSlowly every player who leaves
    // counts as leaving until the test lets it go.
    std::set<uint32_t> m_leaving;
    std::atomic<bool> m_leaveSlowly{false};
};

class CFakeUsers : public Network::IUserDirectory {
public:
    Result Authenticate(std::u16string_view name, uint8_t flag, const std::array<uint8_t, 16>& credential,
                        uint8_t newFlag, const std::array<uint8_t, 16>& newCredential) override;

    std::mutex m_lock;
    std::map<std::u16string, std::array<uint8_t, 16>> m_records;
    std::u16string m_brokenName;  // a name whose record cannot be written
};

// Records every message type a client's handlers are offered.
class CRecordingHandler : public Network::CPacketHandler {
public:
    using CPacketHandler::CPacketHandler;
    bool ReceiveOnClient(const Network::Packet& packet, bool& consumed) override;
    int Count(uint32_t type);
    std::vector<uint8_t> LastBody(uint32_t type);

    std::mutex m_lock;
    std::map<uint32_t, int> m_counts;
    std::map<uint32_t, std::vector<uint8_t>> m_bodies;
};

// A test client with its own link, clock and recorder.
struct TestClient {
    TestClient(uint16_t port, const std::u16string& name);
    ~TestClient();
    bool Joined() const { return link.m_acceptances.load() > 0; }

    CFakeLink link;
    CFrameClock clock;
    Network::CVoskClient client;
    CRecordingHandler recorder{&client};
};

// A host on a free port whose network clock stands still until the test moves it on (Advance): its time limits (the
// game's own) run out only when a test says so, however slowly a loaded machine runs the test and the host.
struct TestHost {
    explicit TestHost(uint32_t maxPlayers = 8,
                      const std::function<void(Network::HostSettings&)>& configure = nullptr);
    ~TestHost();
    // Moves the host's clock on; its next pass measures its limits against the new time.
    static void Advance(std::chrono::milliseconds time);

    CFakeLink link;
    CFakeUsers users;
    CFrameClock clock;
    Network::CVoskServer server;
    Network::HostSettings settings;
    uint16_t port = 0;
};

// A plain socket to the host that sends and reads raw bytes.
class CRawPeer {
public:
    // From the given loopback address (all of 127.0.0.0/8 is loopback), or the system's choice.
    explicit CRawPeer(uint16_t port, const char* source = nullptr);
    ~CRawPeer();
    bool Connected() const { return m_fd >= 0; }
    bool Send(const std::vector<uint8_t>& bytes);
    bool SendFrame(uint32_t type, const std::vector<uint8_t>& body);
    bool SendHeader(uint32_t type, uint32_t length);
    // Read one frame within the limit; false on a timeout or a closed connection.
    bool ReadFrame(uint32_t& type, std::vector<uint8_t>& body, std::chrono::milliseconds limit = std::chrono::seconds(15));
    // Read frames until one of the type arrives.
    bool ReadUntil(uint32_t type, std::vector<uint8_t>& body, std::chrono::milliseconds limit = std::chrono::seconds(15));
    // True when the host sent the first bytes of its welcome (message 7); false when it closed the connection
    // without a word.
    bool Welcomed(std::chrono::milliseconds limit = std::chrono::seconds(15));
    // True once the host has closed this connection (reads end), within the limit.
    bool WaitClosed(std::chrono::milliseconds limit = std::chrono::seconds(15));
    // The whole welcome: 7, server information, 2, the join request; true when message 4 arrives.
    bool Join(const std::u16string& name, uint64_t version = 0);
    // Stop reading: shrink the receive buffer so the host's writes back up.
    void StopReading();

private:
    bool ReadExact(uint8_t* bytes, size_t count, std::chrono::steady_clock::time_point deadline);
    int m_fd = -1;
};

std::vector<uint8_t> JoinRequestBody(const std::u16string& name, uint64_t version);

}  // namespace NetTest

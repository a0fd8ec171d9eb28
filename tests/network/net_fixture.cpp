#include "network/net_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "core/version.h"
#include "network/connection_records.h"
#include "network/wire_bytes.h"

using namespace Network;

namespace NetTest {

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, so that a condition met during the final sleep still counts and a limit of
    // zero still checks once.
    return condition();
}

bool CFakeLink::IsPlayerActive(uint32_t playerId)
{
    std::scoped_lock lock(m_lock);
    return m_players.count(playerId) != 0;
}

bool CFakeLink::IsPlayerLeaving(uint32_t playerId)
{
    std::scoped_lock lock(m_lock);
    return m_leaving.count(playerId) != 0;
}

bool CFakeLink::AdmitPlayer(uint32_t playerId, const std::u16string& name, Actors::PlayerConnectPacket& acceptance,
                            std::vector<uint8_t>& /*storage*/)
{
    std::scoped_lock lock(m_lock);
    // An id that is already held simply gets the new name; this fake turns nobody away.
    m_players[playerId] = name;
    acceptance.m_playerId = static_cast<int32_t>(playerId);
    acceptance.m_position = {1.0f, 70.0f, 2.0f};
    return true;
}

bool CFakeLink::DescribePlayer(uint32_t playerId, Actors::PlayerNewPacket& intro, std::vector<uint8_t>& storage)
{
    std::scoped_lock lock(m_lock);
    auto found = m_players.find(playerId);
    // An unknown id leaves both the packet and the storage as they were.
    if (found == m_players.end()) {
        return false;
    }
    storage = EncodeWireText(found->second);
    intro.m_playerId = static_cast<int32_t>(playerId);
    intro.m_name = storage;
    return true;
}

void CFakeLink::MarkReady(uint32_t playerId)
{
    std::scoped_lock lock(m_lock);
    m_ready.insert(playerId);
}

void CFakeLink::RemovePlayer(uint32_t playerId)
{
    std::scoped_lock lock(m_lock);
    m_players.erase(playerId);
    m_ready.erase(playerId);
    // With m_leaveSlowly set, the id stops being active at once but is reported as leaving, which
    // lets a test hold a player between the two states.
    if (m_leaveSlowly) {
        m_leaving.insert(playerId);
    }
}

void CFakeLink::OnHostStarted(uint32_t playerId, const std::u16string& name)
{
    std::scoped_lock lock(m_lock);
    m_players[playerId] = name;
}

void CFakeLink::OnRoundTrip(uint32_t playerId, float seconds)
{
    std::scoped_lock lock(m_lock);
    m_roundTrips.push_back({playerId, seconds});
}

void CFakeLink::ReadWorldClock(Multiverse::WorldClockPingPacket& clock)
{
    std::scoped_lock lock(m_lock);
    clock = m_clock;
}

void CFakeLink::WriteWorldClock(const Multiverse::WorldClockPingPacket& clock)
{
    std::scoped_lock lock(m_lock);
    m_clock = clock;
    ++m_clockWrites;
}

void CFakeLink::OnJoinAccepted(const Actors::PlayerConnectPacket& acceptance, const std::u16string& /*name*/)
{
    // The id is stored before the count goes up, so that a test waiting on the count does not go
    // on to read the previous id.
    m_acceptedId.store(acceptance.m_playerId);
    ++m_acceptances;
}

IUserDirectory::Result CFakeUsers::Authenticate(std::u16string_view name, uint8_t /*flag*/,
                                                const std::array<uint8_t, 16>& credential, uint8_t /*newFlag*/,
                                                const std::array<uint8_t, 16>& newCredential)
{
    std::scoped_lock lock(m_lock);
    // Tested before the records, so this name gets a file error whether or not it is known, and no
    // record is made for it.
    if (name == m_brokenName) {
        return kFileError;
    }
    auto found = m_records.find(std::u16string(name));
    if (found == m_records.end()) {
        m_records[std::u16string(name)] = newCredential;  // the first player to use a name owns it
        return kAccepted;
    }
    if (found->second != credential) {
        return kRefused;
    }
    // Each accepted login replaces the credential. If the first login stores A, the second must
    // present A and may hand over B; after that A is refused. A refused login leaves the record
    // alone.
    found->second = newCredential;
    return kAccepted;
}

bool CRecordingHandler::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    std::scoped_lock lock(m_lock);
    ++m_counts[packet.m_type];
    // The body is copied, so LastBody can return it after the packet is gone.
    m_bodies[packet.m_type] = std::vector<uint8_t>(packet.m_body, packet.m_body + packet.m_length);
    return false;
}

int CRecordingHandler::Count(uint32_t type)
{
    std::scoped_lock lock(m_lock);
    return m_counts[type];
}

std::vector<uint8_t> CRecordingHandler::LastBody(uint32_t type)
{
    std::scoped_lock lock(m_lock);
    return m_bodies[type];
}

namespace {

// The hosts' clock, in nanoseconds; it moves only when a test advances it.
std::atomic<int64_t> s_hostNanoseconds{1'000'000'000'000};

int64_t HostCounter() { return s_hostNanoseconds.load(); }

// Returns at once and moves no time: the host's clock changes through Advance alone.
void HostSleep(double /*seconds*/) {}

}  // namespace

TestClient::TestClient(uint16_t port, const std::u16string& name)
{
    clock.Init();
    client.SetNetworkClock(&clock);
    client.SetLink(&link);
    client.GetPacketManager().SetTopicHandler(CPacketManager::kTopicPlayer, &recorder);
    JoinSettings settings;
    settings.m_address = u"127.0.0.1";
    settings.m_port = port;
    settings.m_userName = name;
    client.SetJoinSettings(settings);
}

// Stops the client while the link, recorder and clock it was given still exist, since members are
// destroyed after this body.
TestClient::~TestClient() { client.Stop(); }

TestHost::TestHost(uint32_t maxPlayers, const std::function<void(HostSettings&)>& configure)
{
    // The time source goes in before Init, so the clock starts on the test's counter.
    clock.SetTimeSource(&HostCounter, &HostSleep);
    clock.Init();
    server.SetNetworkClock(&clock);
    server.SetLink(&link);
    server.SetUserDirectory(&users);
    // Port 0 lets the system pick a free port, so hosts in parallel runs do not collide; the real
    // number is read back once Start has succeeded.
    settings.m_port = 0;
    settings.m_maxPlayers = maxPlayers;
    settings.m_hostName = u"host";
    // Runs after the defaults are filled in, so a test can override any of them.
    if (configure) {
        configure(settings);
    }
    server.SetHostSettings(settings);
    if (server.Start()) {
        port = server.BoundPort();
    }
}

TestHost::~TestHost() { server.Stop(); }

void TestHost::Advance(std::chrono::milliseconds time)
{
    // The counter is shared, so this moves time for every TestHost in the process.
    s_hostNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(time).count();
}

CRawPeer::CRawPeer(uint16_t port, const char* source)
{
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    // Binding to a given local address before connecting lets a peer appear to come from another
    // machine. The local port stays 0, so the system picks it. On failure m_fd is -1, which the
    // destructor skips.
    if (source != nullptr) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, source, &local.sin_addr) != 1 ||
            bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0) {
            close(m_fd);
            m_fd = -1;
            return;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

CRawPeer::~CRawPeer()
{
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool CRawPeer::Send(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the host into a false result instead of a SIGPIPE that would end the test
        // program.
        const ssize_t sent = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Sends the 8 bytes of type and length alone, so a test can announce a body that it sends later,
// in pieces or not at all.
bool CRawPeer::SendHeader(uint32_t type, uint32_t length)
{
    std::vector<uint8_t> header(8);
    PutU32(header.data(), type);
    PutU32(header.data() + 4, length);
    return Send(header);
}

bool CRawPeer::SendFrame(uint32_t type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> frame(8 + body.size());
    PutU32(frame.data(), type);
    // The length counts the body without the header: a body of 5 bytes makes a frame of 13 with 5
    // in this field.
    PutU32(frame.data() + 4, static_cast<uint32_t>(body.size()));
    std::copy(body.begin(), body.end(), frame.begin() + 8);
    return Send(frame);
}

// Fills the buffer completely or returns false on a close, an error or the deadline. Bytes read
// before a failure are gone from the stream, so the next read may not begin at a frame. A count of
// zero succeeds at once, which is how empty bodies pass.
bool CRawPeer::ReadExact(uint8_t* bytes, size_t count, std::chrono::steady_clock::time_point deadline)
{
    size_t done = 0;
    while (done < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{m_fd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        const ssize_t got = recv(m_fd, bytes + done, count - done, 0);
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

bool CRawPeer::ReadFrame(uint32_t& type, std::vector<uint8_t>& body, std::chrono::milliseconds limit)
{
    // One deadline covers header and body together, so a slow header leaves less time for the
    // body.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint8_t header[8];
    if (!ReadExact(header, 8, deadline)) {
        return false;
    }
    type = GetU32(header);
    body.resize(GetU32(header + 4));
    return ReadExact(body.data(), body.size(), deadline);
}

// Frames of other types are read and dropped on the way, so a test that needs them has to ask for
// them first.
bool CRawPeer::ReadUntil(uint32_t type, std::vector<uint8_t>& body, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint32_t got = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!ReadFrame(got, body, left)) {
            return false;
        }
        if (got == type) {
            return true;
        }
    }
    return false;
}

bool CRawPeer::Welcomed(std::chrono::milliseconds limit)
{
    uint32_t type = 0;
    std::vector<uint8_t> body;
    // The ping must be the very first frame; another type gives false and has been consumed.
    return ReadFrame(type, body, limit) && type == kMsgPing;
}

bool CRawPeer::WaitClosed(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    uint8_t scrap[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd entry{m_fd, POLLIN, 0};
        if (poll(&entry, 1, 10) <= 0) {
            continue;
        }
        const ssize_t got = recv(m_fd, scrap, sizeof(scrap), 0);
        // Pending data is thrown away until recv reports the end: 0 for an orderly close, negative
        // for a reset. Both count as closed.
        if (got <= 0) {
            return true;
        }
    }
    return false;
}

std::vector<uint8_t> JoinRequestBody(const std::u16string& name, uint64_t version)
{
    const auto units = EncodeWireText(name);
    OnConnectPacket request;
    // Version 0 stands for the current protocol version, so it cannot itself be sent as a version.
    request.m_version = version == 0 ? kProtocolVersion : version;
    // A unit is two bytes, so 8 encoded bytes give 4. The count is cast to one byte, which limits
    // a name to 255 units.
    request.m_nameUnits = static_cast<uint8_t>(units.size() / 2);
    request.m_name = units;
    std::vector<uint8_t> body(request.GetSize());
    request.Write(body.data());
    return body;
}

// Follows the order of the handshake: wait for the server info, send an empty join frame, then the
// connect request, then wait for the reply. True means that a reply came; its contents are not
// checked.
bool CRawPeer::Join(const std::u16string& name, uint64_t version)
{
    std::vector<uint8_t> body;
    if (!ReadUntil(kMsgServerInfo, body)) {
        return false;
    }
    if (!SendHeader(kMsgJoin, 0) || !SendFrame(kMsgConnect, JoinRequestBody(name, version))) {
        return false;
    }
    return ReadUntil(kMsgConnect, body);
}

void CRawPeer::StopReading()
{
    // Nothing is shut down here. The small receive buffer fills soon once the test stops reading,
    // so data backs up on the host's side after fewer bytes.
    const int small = 4096;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
}

}  // namespace NetTest

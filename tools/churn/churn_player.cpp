/*
 * Plays one short session of a player against a host on the loopback address, over a blocking TCP
 * socket. JoinAndLeave first loops over incoming frames until the host hands out a player id, then
 * alternates timed movement records with reads until the stay is over. Both directions use the
 * same framing: a header holding the message type and the body length, then the body. Reads are
 * bounded by a deadline, and a separate closed flag tells a lost connection from mere silence,
 * which the two loops treat differently.
 */
#include "churn/churn_player.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "network/connection_records.h"
#include "network/packet.h"
#include "network/player_records.h"
#include "network/wire_bytes.h"

namespace Churn {

namespace {

using Clock = std::chrono::steady_clock;

// One TCP connection to the host, closed when it goes.
class CConnection {
public:
    explicit CConnection(uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // A failed connect gives the descriptor back at once and resets it to -1, so Open() and
        // the destructor need only this one field.
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~CConnection()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    // A copy would hold the same descriptor, and both destructors would close it.
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    bool Open() const { return m_fd >= 0; }

    bool SendFrame(uint32_t type, const std::vector<uint8_t>& body)
    {
        std::vector<uint8_t> frame(Network::kHeaderSize + body.size());
        Network::PutU32(frame.data(), type);
        Network::PutU32(frame.data() + 4, static_cast<uint32_t>(body.size()));
        std::copy(body.begin(), body.end(), frame.begin() + Network::kHeaderSize);
        size_t done = 0;
        // send may take only part of the frame, so the loop continues from the first unsent byte.
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the process.
        while (done < frame.size()) {
            const ssize_t sent = send(m_fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            done += static_cast<size_t>(sent);
        }
        return true;
    }

    // One frame, or false when the deadline passes or the connection ends first (closed tells which).
    bool ReadFrame(uint32_t& type, std::vector<uint8_t>& body, Clock::time_point deadline, bool& closed)
    {
        uint8_t header[Network::kHeaderSize];
        if (!ReadExact(header, sizeof(header), deadline, closed)) {
            return false;
        }
        type = Network::GetU32(header);
        body.resize(Network::GetU32(header + 4));
        // An empty body succeeds at once, even past the deadline, because there is nothing to wait
        // for.
        return ReadExact(body.data(), body.size(), deadline, closed);
    }

private:
    bool ReadExact(uint8_t* bytes, size_t count, Clock::time_point deadline, bool& closed)
    {
        size_t done = 0;
        while (done < count) {
            // The remaining time is worked out afresh on each pass, so data trickling in cannot
            // extend the deadline. It is cut to whole milliseconds: with 0.6 ms left it counts as
            // expired.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return false;
            }
            pollfd entry{m_fd, POLLIN, 0};
            if (poll(&entry, 1, static_cast<int>(left)) <= 0) {
                continue;
            }
            const ssize_t got = recv(m_fd, bytes + done, count - done, 0);
            // Zero means the host ended the stream and a negative value is an error; both set
            // closed, while running out of time leaves it untouched.
            if (got <= 0) {
                closed = true;
                return false;
            }
            done += static_cast<size_t>(got);
        }
        return true;
    }

    int m_fd = -1;
};

std::vector<uint8_t> JoinRequest(const std::u16string& name)
{
    const std::vector<uint8_t> units = Network::EncodeWireText(name);
    Network::OnConnectPacket request;
    request.m_version = Network::ProtocolVersion;
    // The count is in 16-bit units, half the byte length: a name encoded in 12 bytes gives 6.
    request.m_nameUnits = static_cast<uint8_t>(units.size() / 2);
    request.m_name = units;
    std::vector<uint8_t> body(request.GetSize());
    request.Write(body.data());
    return body;
}

std::vector<uint8_t> Movement(int32_t playerId, float yaw)
{
    Actors::RigidTransformPacket record;
    record.m_playerId = playerId;
    record.m_yaw = yaw;
    std::vector<uint8_t> body(record.GetSize());
    record.Write(body.data());
    return body;
}

}  // namespace

const char* JoinResultName(JoinResult result)
{
    switch (result) {
    case JoinResult::kJoined:
        return "joined";
    case JoinResult::kNoConnection:
        return "no connection";
    case JoinResult::kRefused:
        return "refused";
    case JoinResult::kTimedOut:
        return "timed out";
    }
    return "?";
}

JoinOutcome JoinAndLeave(uint16_t port, const std::u16string& name, std::chrono::milliseconds stay,
                         std::chrono::milliseconds limit)
{
    JoinOutcome outcome;
    CConnection connection(port);
    if (!connection.Open()) {
        return outcome;
    }
    // One deadline spans the whole handshake, however many frames arrive before the acceptance.
    const auto deadline = Clock::now() + limit;
    uint32_t type = 0;
    std::vector<uint8_t> body;
    bool closed = false;
    // Until the acceptance: the welcome (7), the server information (1), then the answer to the join request.
    bool asked = false;
    int32_t playerId = -1;
    while (playerId < 0) {
        if (!connection.ReadFrame(type, body, deadline, closed)) {
            outcome.m_result = closed ? JoinResult::kNoConnection : JoinResult::kTimedOut;
            return outcome;
        }
        if (type == Network::kMsgError && body.size() == Network::ErrorCodePacket::kSize) {
            outcome.m_result = JoinResult::kRefused;
            outcome.m_noticeKey = Network::GetU64(body.data() + 4);
            return outcome;
        }
        if (type == Network::kMsgServerInfo && !asked) {
            // The connect request goes out only if the join message was sent. Once both are sent,
            // asked keeps a repeated server information message from triggering a second request.
            asked = connection.SendFrame(Network::kMsgJoin, {}) &&
                    connection.SendFrame(Network::kMsgConnect, JoinRequest(name));
        } else if (type == Network::kMsgConnect && body.size() >= 4) {
            playerId = Network::GetI32(body.data());
        }
    }
    connection.SendFrame(Network::kMsgPlayerReady, {});
    // The stay: what the host sends is read (so its writes never back up), and the pawn turns a little every 0.1 s
    // as a player's movement records would.
    const auto leave = Clock::now() + stay;
    auto nextMove = Clock::now();
    float yaw = 0.0f;
    while (Clock::now() < leave) {
        if (Clock::now() >= nextMove) {
            yaw += 0.05f;
            if (!connection.SendFrame(Network::kMsgRigidMovement, Movement(playerId, yaw))) {
                outcome.m_result = JoinResult::kNoConnection;
                return outcome;
            }
            // Stepping from the planned time, not the current one, keeps late passes from slowing
            // the rate. A stay of 500 ms plans records at 0, 100, 200, 300 and 400 ms.
            nextMove += std::chrono::milliseconds(100);
        }
        const auto until = std::min(nextMove, leave);
        // Running into the deadline is normal here, as it only means the next movement or the
        // leave is due; only a closed connection ends the stay early.
        if (!connection.ReadFrame(type, body, until, closed) && closed) {
            outcome.m_result = JoinResult::kNoConnection;
            return outcome;
        }
    }
    connection.SendFrame(Network::kMsgDisconnect, {});
    outcome.m_result = JoinResult::kJoined;
    return outcome;
}

}  // namespace Churn

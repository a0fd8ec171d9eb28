/*
 * Runs one connection to a host: the main thread opens the socket and starts a worker, which reads
 * frames, acts on them and writes out queued messages pass by pass. A frame is an eight-byte
 * header, type then length, followed by a body that may be empty. Received messages go to the
 * packet manager first, and what it does not take drives the join: server information is answered
 * with a join request, and the acceptance yields the player id. Senders reach the worker through
 * m_sendQueue, while m_dropped tells the main thread that the connection failed.
 */
#include "network/vosk_client.h"

#include "core/debug_log.h"
#include "network/game_link.h"
#include "network/message_validation.h"
#include "network/net_client_posix.h"
#include "network/player_records.h"
#include "network/wire_bytes.h"

namespace Network {

CVoskClient::CVoskClient() = default;

CVoskClient::~CVoskClient() { Stop(); }

void CVoskClient::CreateSocket()
{
    m_ownedSocket = std::make_unique<CNetClientPosix>();
    m_socket = m_ownedSocket.get();
}

bool CVoskClient::IsSocketOpen() const { return m_socket != nullptr && m_socket->m_open.load() != 0; }

bool CVoskClient::Start()
{
    m_packetManager.m_connection.SetStatus(kStatusInformation, kNoticeStarting);
    if (m_socket == nullptr) {
        CreateSocket();
    }
    // An open socket means a session is already running, so Start refuses before it touches the
    // state the worker is using.
    if (IsSocketOpen()) {
        return false;
    }
    m_socket->m_kind = m_socketKind;
    m_socket->m_port = m_settings.m_port;
    m_socket->m_hostName = m_settings.m_address;
    if (!m_socket->Connect()) {
        return false;
    }
    m_port = m_settings.m_port;
    m_packetManager.m_connection.SetStatus(kStatusInformation, kNoticeConnected);
    // The worker does not exist yet, so this state can be reset without a lock. Leftover
    // m_received or m_bodyPending would make the new connection's first bytes be read as the
    // middle of an old frame.
    m_dropped.store(0);
    m_playerId.store(-1);
    m_message = Packet{};
    m_received = 0;
    m_bodyPending = false;
    m_seenFirstPing = false;
    m_halted = false;
    m_outbox.Clear();
    m_packetManager.Start();
    StartWorkerThread(m_thread, [this](std::promise<void> finished) { ThreadMain(std::move(finished)); });
    return true;
}

// False has two causes: a closed socket, which also sets the lost status, and a connection marked
// dropped while its socket is still open, which leaves the status alone.
bool CVoskClient::CheckConnection()
{
    if (!IsSocketOpen()) {
        m_packetManager.m_connection.SetStatus(kStatusLost, kNoticeConnectionLost);
        return false;
    }
    return m_dropped.load() == 0;
}

bool CVoskClient::Stop()
{
    if (!IsSocketOpen()) {
        return false;
    }
    // The thread stops first, so the goodbye never interleaves with its writes; the goodbye then follows whatever
    // was still queued.
    m_packetManager.Stop();
    m_thread.Stop();
    // After a halt the connection is already broken, so there is no one to say goodbye to and the
    // queue is simply cleared below.
    if (!m_halted) {
        m_sendQueue.Drain(
            [this](int32_t, int32_t, std::span<const uint8_t> header, std::span<const uint8_t> body) {
                m_outbox.Append(header);
                m_outbox.Append(body);
            },
            nullptr);
        // Type in the first four bytes, lowest byte first, then a length of zero: a complete frame
        // without a body.
        const uint8_t goodbye[kHeaderSize] = {kMsgDisconnect, 0, 0, 0, 0, 0, 0, 0};
        m_outbox.Append(goodbye);
        m_outbox.SetStallLimit(kFarewellLimit);
        const auto deadline = std::chrono::steady_clock::now() + kFarewellLimit;
        // Whatever the socket refuses is retried after a short pause until the buffer is empty,
        // the socket fails or kFarewellLimit runs out, so an unresponsive host delays Stop by
        // about a second at worst.
        while (m_outbox.Pending() != 0 && std::chrono::steady_clock::now() < deadline) {
            const SocketResult result = m_outbox.Flush(
                [this](const uint8_t* bytes, size_t count, size_t& done) { return m_socket->WriteSome(bytes, count, done); });
            if (result == kSocketError) {
                break;
            }
            if (result == kSocketNothingYet) {
                PassSleep();
            }
        }
    }
    m_sendQueue.Clear();
    m_outbox.Clear();
    m_receiveBodies.Clear();
    m_socket->Close();
    return true;
}

void CVoskClient::Shutdown()
{
    Stop();
    if (m_socket != nullptr) {
        m_socket->Shutdown();
    }
}

void CVoskClient::Send(uint32_t type, const IPacketObj* pPacket, int32_t mode, int32_t target)
{
    const uint64_t size = pPacket != nullptr ? pPacket->GetSize() : 0;
    m_sendQueue.Push(type, size, [pPacket](uint8_t* body) { pPacket->Write(body); }, mode, target);
}

void CVoskClient::QueueMessage(uint32_t type, uint64_t bodySize, const CPacketSendQueue::Writer& writer)
{
    m_sendQueue.Push(type, bodySize, writer, kSendAll, -1);
}

void CVoskClient::ThreadMain(std::promise<void> finished)
{
    while (m_thread.IsRunning()) {
        RunPass();
        PassSleep();
    }
    finished.set_value();
}

void CVoskClient::RunPass()
{
    TickClock();
    RefreshLimits();
    if (!m_halted) {
        ReadMessages();
    }
    if (!m_halted) {
        Flush();
    }
    // The link is ticked even after a halt, so the world keeps running when the connection is
    // gone.
    if (m_link != nullptr) {
        m_link->NetworkTick();
    }
}

void CVoskClient::HandleLost()
{
    // A made-up goodbye goes through the normal dispatch, so a broken connection takes the same
    // path as a real one. Clearing the partial frame afterwards keeps the half-frame check from
    // firing for it later.
    Packet goodbye;
    goodbye.m_type = kMsgDisconnect;
    HandleMessage(goodbye);
    m_halted = true;
    m_bodyPending = false;
    m_received = 0;
}

void CVoskClient::ReadMessages()
{
    // The cap lets a host that sends without pause still leave room in each pass for Flush and the
    // link's tick.
    for (int handled = 0; handled < kMessagesPerPass && !m_halted; ++handled) {
        if (!m_bodyPending) {
            const size_t before = m_received;
            const SocketResult result = m_socket->ReadSome(m_header, kHeaderSize, m_received);
            // The time is taken at the frame's first byte only. If three header bytes arrive now
            // and five in a later pass, the later read finds before at 3 and keeps the earlier
            // time.
            if (before == 0 && m_received > 0) {
                m_frameStart = std::chrono::steady_clock::now();
            }
            if (result == kSocketNothingYet) {
                break;
            }
            if (result != kSocketDone) {
                HandleLost();
                return;
            }
            // The same counter serves header and body, so it must return to zero before the body
            // is read.
            m_received = 0;
            m_message.m_type = GetU32(m_header);
            m_message.m_length = GetU32(m_header + 4);
            m_message.m_body = nullptr;
            if (m_message.m_type >= kMessageTypeEnd) {
                DebugLog(kLogWarning, kLogChannelNetwork, "STRANGE CODE~~~~: %d", static_cast<int>(m_message.m_type));
            }
            // The length comes from the host, so it is checked before Allocate is asked for that
            // many bytes.
            if (!IsHeaderAcceptable(m_message.m_type, m_message.m_length, Direction::kHostToClient)) {
                DebugLog(kLogWarning, kLogChannelNetwork, "Malformed message %u (%u bytes) from the host",
                         m_message.m_type, m_message.m_length);
                HandleLost();
                return;
            }
            if (m_message.m_length == 0) {
                // Empty messages before the host's first 7 are dropped, and that 7 itself.
                if (!m_seenFirstPing) {
                    m_seenFirstPing = m_message.m_type == kMsgPing;
                    continue;
                }
                HandleMessage(m_message);
                continue;
            }
            m_receiveBodies.Allocate(&m_message.m_body, m_message.m_length);
            // If the body is incomplete, the next pass skips the header and continues here: with
            // 60 of 100 bytes read, m_received stays at 60 and the rest follows.
            m_bodyPending = true;
        }
        const SocketResult result = m_socket->ReadSome(m_message.m_body, m_message.m_length, m_received);
        if (result == kSocketNothingYet) {
            break;
        }
        if (result != kSocketDone) {
            m_receiveBodies.PopNewest(m_message.m_length);
            HandleLost();
            return;
        }
        const bool valid = ValidateBody(m_message.m_type, Direction::kHostToClient, m_message.Body());
        if (valid) {
            HandleMessage(m_message);
        } else {
            DebugLog(kLogWarning, kLogChannelNetwork, "Malformed message %u (%u bytes) from the host",
                     m_message.m_type, m_message.m_length);
        }
        // The body lives in the ring, so it is released after the handler has finished with it,
        // and before HandleLost on the failing path.
        m_receiveBodies.PopNewest(m_message.m_length);
        m_bodyPending = false;
        m_received = 0;
        if (!valid) {
            HandleLost();
            return;
        }
    }
    // Applies to a partial header as well as a partial body. With the default limit, a frame begun
    // at 0 ms and still incomplete at 5000 ms ends the connection.
    if ((m_received > 0 || m_bodyPending) && std::chrono::steady_clock::now() - m_frameStart >= m_limits.m_halfFrame) {
        DebugLog(kLogWarning, kLogChannelNetwork, "The host stopped in the middle of a message");
        HandleLost();
    }
}

// Returns false when the packet manager has dealt with the message, true when it was left to this
// method, whether or not a branch below matched.
bool CVoskClient::HandleMessage(const Packet& message)
{
    if (m_packetManager.HandleClientPacket(message)) {
        return false;
    }
    if (message.m_type == kMsgServerInfo) {
        m_serverInfo.Read(message.Body());
        SendJoinRequest();
        if (m_link != nullptr) {
            m_link->OnServerInfo(m_serverInfo);
        }
    } else if (message.m_type == kMsgConnect) {
        Actors::PlayerConnectPacket acceptance;
        // An acceptance that cannot be read leaves the player id at -1 and the link uninformed.
        if (acceptance.Read(message.Body())) {
            m_playerId.store(acceptance.m_playerId);
            if (m_link != nullptr) {
                m_link->OnJoinAccepted(acceptance, m_settings.m_userName);
            }
            DebugLog(kLogInfo, kLogChannelNetwork, "Connected: %u", static_cast<unsigned>(acceptance.m_playerId));
        }
    }
    return true;
}

void CVoskClient::SendJoinRequest()
{
    // The empty join must be queued ahead of the request: the host's pending slot expects exactly
    // that frame first and closes the connection on anything else.
    QueueMessage(kMsgJoin, 0, nullptr);
    OnConnectPacket request;
    request.m_byteOrder = 1;
    request.m_joinPasswordFlag = m_settings.m_joinPasswordFlag;
    request.m_credentialFlag = m_settings.m_credentialFlag;
    request.m_newCredentialFlag = m_settings.m_newCredentialFlag;
    request.m_joinPassword = m_settings.m_joinPassword;
    request.m_credential = m_settings.m_credential;
    request.m_newCredential = m_settings.m_newCredential;
    request.m_version = ProtocolVersion;
    // The name is cut to what the host's join buffer holds.
    std::u16string name = m_settings.m_userName.substr(0, OnConnectPacket::kMaxNameUnits - 1);
    const std::vector<uint8_t> units = EncodeWireText(name);
    // The encoded text has two bytes per unit, so a ten-unit name gives 20 bytes and a count of
    // 10.
    request.m_nameUnits = static_cast<uint8_t>(units.size() / 2);
    request.m_name = units;
    Send(kMsgConnect, &request, kSendAll, -1);
}

void CVoskClient::Flush()
{
    // A message the queue or the outgoing buffer could not hold is lost: the connection cannot go on without it.
    m_sendQueue.Drain(
        [this](int32_t, int32_t, std::span<const uint8_t> header, std::span<const uint8_t> body) {
            if (!m_outbox.Append(header) || !m_outbox.Append(body)) {
                SetDropped();
            }
        },
        [this](int32_t, int32_t) { SetDropped(); });
    // Set again every pass because RefreshLimits may have brought in a new value.
    m_outbox.SetStallLimit(m_limits.m_sendStall);
    const SocketResult result = m_outbox.Flush(
        [this](const uint8_t* bytes, size_t count, size_t& done) { return m_socket->WriteSome(bytes, count, done); });
    if (result == kSocketError) {
        // m_dropped informs the main thread through CheckConnection, while m_halted stops this
        // thread from reading or writing further.
        SetDropped();
        m_halted = true;
    }
}

}  // namespace Network

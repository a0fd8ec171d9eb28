/*
 * Hosts the game for remote players: a worker thread accepts connections, moves them through the
 * stages of joining, reads messages from joined clients and distributes queued messages to them. A
 * connection starts in m_slots, moves to m_pendingJoins once it asks to join, and counts as a
 * player when it is in m_clients. These tables are guarded by m_stateLock, which RunPass holds
 * while it works on them, and their sizes are published as atomics for other threads. Disconnects
 * asked for elsewhere are queued and carried out at the start of a pass.
 */
#include "network/vosk_server.h"

#include <algorithm>
#include <thread>
#include <unordered_map>

#include "core/debug_log.h"
#include "network/game_link.h"
#include "network/message_validation.h"
#include "network/net_server_posix.h"
#include "network/user_directory.h"
#include "network/wire_bytes.h"

namespace Network {

CVoskServer::CVoskServer() : m_disconnects(&m_disconnectWake) {}

CVoskServer::~CVoskServer() { Stop(); }

void CVoskServer::CreateSocket()
{
    m_ownedSocket = std::make_unique<CNetServerPosix>();
    SetSocket(m_ownedSocket.get());
}

void CVoskServer::SetSocket(CNetServer* pSocket)
{
    m_socket = pSocket;
    m_socket->m_port = kDefaultPort;
    m_socket->m_backlog = kListenBacklog;
    // OnAccept changes m_slots without taking a lock itself, so it relies on being called from
    // within the poll that RunPass makes under m_stateLock.
    m_socket->m_onAccept = [this](const ClientData& client) { return OnAccept(client); };
}

bool CVoskServer::IsSocketOpen() const { return m_socket != nullptr && m_socket->m_open.load() != 0; }

uint16_t CVoskServer::BoundPort() const { return m_socket != nullptr ? m_socket->GetAddress().m_port : 0; }

bool CVoskServer::Start()
{
    m_packetManager.m_connection.SetStatus(kStatusInformation, kNoticeStarting);
    if (m_socket == nullptr) {
        CreateSocket();
    }
    // The host's own credential is checked like any joining player's.
    if (m_users != nullptr) {
        // The check comes before the socket is opened, so a host whose credential is refused never
        // becomes reachable.
        const auto result = m_users->Authenticate(m_settings.m_hostName, m_settings.m_credentialFlag,
                                                  m_settings.m_credential, m_settings.m_newCredentialFlag,
                                                  m_settings.m_newCredential);
        if (result == IUserDirectory::kRefused) {
            m_packetManager.m_connection.SetStatus(kStatusError, kNoticeCredentialMismatch);
            return false;
        }
        if (result == IUserDirectory::kFileError) {
            m_packetManager.m_connection.SetStatus(kStatusError, kNoticeUserRecordFailed);
            return false;
        }
        // Only kAccepted goes on; a result other than the two handled above fails without setting
        // an error notice.
        if (result != IUserDirectory::kAccepted) {
            return false;
        }
    }
    m_packetManager.m_connection.SetStatus(kStatusInformation, kNoticeStarting);
    if (IsSocketOpen()) {
        return false;
    }
    {
        std::scoped_lock lock(m_stateLock);
        m_maxPlayers = m_settings.m_maxPlayers;
        // The host takes a place itself, so m_hosting is added to the number of clients wherever
        // players are counted.
        m_hosting = 1;
        m_slots.clear();
        m_leaving.clear();
    }
    m_socket->m_kind = m_socketKind;
    m_socket->m_port = m_settings.m_port;
    if (!m_socket->Start()) {
        // Without a listening socket there is no host player, so the count taken above is given
        // back.
        m_hosting = 0;
        return false;
    }
    // The port is read back from the socket because it can differ from the one asked for, as when
    // port 0 lets the system choose.
    m_port = m_socket->GetAddress().m_port;
    // These fields stay the same for the whole game; the player count is filled in by OnAccept
    // just before the information is sent.
    m_serverInfo = ServerInfoPacket{};
    m_serverInfo.m_marker = 1;
    m_serverInfo.m_range = m_settings.m_range;
    m_serverInfo.m_joinPasswordFlag = m_settings.m_joinPasswordFlag;
    m_serverInfo.m_maxPlayers = m_settings.m_maxPlayers;
    m_serverInfo.m_version = ProtocolVersion;
    m_packetManager.Start();
    {
        std::scoped_lock lock(m_stateLock);
        // The host draws its id from the same counter as other players, and its name is entered in
        // m_names, before the worker can process a first join.
        m_hostPlayerId = m_nextPlayerId++;
        m_names.Insert(m_settings.m_hostName, m_hostPlayerId, nullptr);
    }
    // The link learns of the host player before the worker starts, so its first NetworkTick cannot
    // come earlier than this call.
    if (m_link != nullptr) {
        m_link->OnHostStarted(m_hostPlayerId, m_settings.m_hostName);
    }
    StartWorkerThread(m_thread, [this](std::promise<void> finished) { ThreadMain(std::move(finished)); });
    return true;
}

bool CVoskServer::CheckConnection()
{
    if (!IsSocketOpen()) {
        m_packetManager.m_connection.SetStatus(kStatusLost, kNoticeConnectionLost);
        return false;
    }
    return true;
}

bool CVoskServer::Stop()
{
    if (!IsSocketOpen()) {
        return false;
    }
    m_packetManager.Stop();
    // The worker must have ended before the sockets and tables below are taken apart, since its
    // passes use them throughout.
    m_thread.Stop();
    const bool stopped = m_socket->Stop();
    std::scoped_lock lock(m_stateLock);
    // Requests still queued refer to players of the game that is ending, so they are popped and
    // thrown away.
    DisconnectRequest dropped;
    while (m_disconnects.TryPop(dropped)) {
    }
    // Connections that never became clients are closed now rather than served by the next game.
    for (auto& [socket, join] : m_pendingJoins) {
        m_socket->CloseSocket(socket);
    }
    m_pendingJoins.clear();
    for (const PendingSlot& slot : m_slots) {
        m_socket->CloseSocket(slot.m_client.m_socket);
    }
    m_slots.clear();
    m_leaving.clear();
    for (auto& [id, client] : m_clients) {
        m_socket->CloseSocket(client->m_client.m_socket);
    }
    m_clients.clear();
    m_names.Clear();
    m_sendQueue.Clear();
    m_hosting = 0;
    // Without this the atomics would go on reporting the last pass's clients, as no further pass
    // will refresh them.
    PublishCounts();
    return stopped;
}

void CVoskServer::Shutdown()
{
    Stop();
    if (m_socket != nullptr) {
        m_socket->Shutdown();
    }
}

void CVoskServer::Send(uint32_t type, const IPacketObj* pPacket, int32_t mode, int32_t target)
{
    const uint64_t size = pPacket != nullptr ? pPacket->GetSize() : 0;
    m_sendQueue.Push(type, size, [pPacket](uint8_t* body) { pPacket->Write(body); }, mode, target);
}

void CVoskServer::SendEmpty(uint32_t type, int32_t mode, int32_t target)
{
    m_sendQueue.Push(type, 0, nullptr, mode, target);
}

void CVoskServer::QueueDisconnect(uint32_t playerId, uint32_t kind, uint64_t noticeKey)
{
    m_disconnects.Push(DisconnectRequest{playerId, kind, noticeKey});
}

// Writes straight to the socket, which suits connections that have no outgoing buffer yet. A
// joined client's notice must go through its m_outbox instead, or it could land in the middle of a
// half-sent frame. The result is true only if the socket took the whole frame.
bool CVoskServer::SendError(uint64_t socket, int32_t kind, uint64_t noticeKey)
{
    uint8_t frame[kHeaderSize + ErrorCodePacket::kSize];
    PutU32(frame, kMsgError);
    PutU32(frame + 4, ErrorCodePacket::kSize);
    ErrorCodePacket body;
    body.m_kind = kind;
    body.m_noticeKey = noticeKey;
    body.Write(frame + kHeaderSize);
    return m_socket->Write(socket, frame, sizeof(frame)) == kSocketDone;
}

// Only joined players take a place. A join still waiting for its request takes none: connections that ask to join
// and then say nothing would otherwise fill every free place of a small world for as long as they are let wait.
// The limit is checked again when a request is accepted.
uint64_t CVoskServer::PlayerCountLocked() const { return m_clients.size() + m_hosting; }

// Call with m_stateLock held, since it walks the tables. Held joins are a subset of pending joins,
// so three pending joins of which one is held give 3 and 1.
void CVoskServer::PublishCounts()
{
    m_clientCount.store(m_clients.size());
    m_pendingJoinCount.store(m_pendingJoins.size());
    m_heldJoinCount.store(static_cast<uint64_t>(std::count_if(m_pendingJoins.begin(), m_pendingJoins.end(),
                                                              [](const auto& join) { return join.second->m_held; })));
}

// Uses the published counts, so a caller needs no lock but may see the state of the last pass.
// Three clients and a running host give 4.
uint64_t CVoskServer::GetPlayerCount() { return m_clientCount.load() + m_hosting.load(); }

uint64_t CVoskServer::ClientCount() { return m_clientCount.load(); }

uint64_t CVoskServer::PendingJoinCount() { return m_pendingJoinCount.load(); }

uint64_t CVoskServer::HeldJoinCount() { return m_heldJoinCount.load(); }

void CVoskServer::ThreadMain(std::promise<void> finished)
{
    while (m_thread.IsRunning()) {
        // RunPass returns true when it found nothing to serve, which selects the 5 ms pause in
        // place of 0.1 ms.
        PassSleep(RunPass() ? kIdlePassPause : kPassPause);
    }
    finished.set_value();
}

bool CVoskServer::RunPass()
{
    bool alone = false;
    TickClock();
    RefreshLimits();
    // Done before the lock below because DrainDisconnects takes m_stateLock itself, once per
    // request.
    DrainDisconnects();
    {
        std::scoped_lock lock(m_stateLock);
        if (m_socketKind == kSocketStream) {
            m_socket->PollAccept();
        } else {
            m_socket->PollDatagram();
        }
        ServePendingSlots();
        PollPendingJoins();
        PollClients();
        // Flushing after the polls lets messages that were queued while handling this pass's input
        // leave in the same pass.
        FlushSendQueue();
        PublishCounts();
        // Read while the lock is still held; the tables may not be looked at after the block ends.
        alone = m_slots.empty() && m_pendingJoins.empty() && m_clients.empty();
    }
    if (m_link != nullptr) {
        // The tick runs with the lock released, so a long one does not hold up threads that need
        // the tables. NetworkTickIdle is asked only when no connection exists in any stage, and
        // without a link the short pause is always used.
        m_link->NetworkTick();
        return alone && m_link->NetworkTickIdle();
    }
    return false;
}

bool CVoskServer::OnAccept(const ClientData& client)
{
    if (m_settings.m_joinable == 0) {
        return false;
    }
    // One address may hold only a few connections that have not joined, so its silent connections cannot take every
    // place. A connection turned away for want of room is told the server is full, so a player behind the same
    // address learns why and may try again.
    if (UnjoinedFrom(client.m_address) >= m_limits.m_unjoinedPerAddress ||
        (m_slots.size() + m_pendingJoins.size() >= m_limits.m_unjoined && !MakeRoom())) {
        SendError(client.m_socket, kStatusError, kNoticeServerFull);
        return false;
    }
    // The greeting must precede the server information: the client drops empty messages until it
    // has seen this one.
    const uint8_t hello[kHeaderSize] = {kMsgPing, 0, 0, 0, 0, 0, 0, 0};
    m_socket->Write(client.m_socket, hello, sizeof(hello));
    PendingSlot slot;
    slot.m_client = client;
    slot.m_acceptTime = PassTime();
    // The new connection is not counted, as it has not joined: a host with two clients reports 3.
    m_serverInfo.m_players = static_cast<uint32_t>(PlayerCountLocked());
    m_serverInfo.m_millisecondsSinceAccept = 0;
    uint8_t frame[kHeaderSize + ServerInfoPacket::kSize];
    PutU32(frame, kMsgServerInfo);
    PutU32(frame + 4, ServerInfoPacket::kSize);
    m_serverInfo.Write(frame + kHeaderSize);
    m_socket->Write(client.m_socket, frame, sizeof(frame));
    m_slots.push_back(slot);
    return true;
}

// Counts both stages before joining, so two open slots and one pending join from the same address
// give 3. Joined clients are not included.
uint32_t CVoskServer::UnjoinedFrom(uint32_t address) const
{
    uint32_t count = 0;
    for (const PendingSlot& slot : m_slots) {
        count += slot.m_client.m_address == address ? 1 : 0;
    }
    for (const auto& [socket, join] : m_pendingJoins) {
        count += join->m_client.m_address == address ? 1 : 0;
    }
    return count;
}

// Gives up one slot to admit a newcomer. It finds the address with the most slots, then closes
// that address's oldest slot that has not sent a byte. False means every slot of that address has
// begun to send, and nothing was closed.
bool CVoskServer::MakeRoom()
{
    std::unordered_map<uint32_t, uint32_t> held;
    uint32_t most = 0;
    uint32_t crowded = 0;
    for (const PendingSlot& slot : m_slots) {
        const uint32_t count = ++held[slot.m_client.m_address];
        // The strict comparison keeps the address that reached the highest count first. For slots
        // from A, B, B, A the counts run 1, 1, 2, 2, so B is chosen.
        if (count > most) {
            most = count;
            crowded = slot.m_client.m_address;
        }
    }
    auto quiet = m_slots.end();
    for (auto slot = m_slots.begin(); slot != m_slots.end(); ++slot) {
        // A slot that has sent part of its header is spared, since it may be in the middle of
        // asking to join.
        if (slot->m_client.m_address == crowded && slot->m_received == 0 &&
            (quiet == m_slots.end() || slot->m_acceptTime < quiet->m_acceptTime)) {
            quiet = slot;
        }
    }
    if (quiet == m_slots.end()) {
        return false;
    }
    SendError(quiet->m_client.m_socket, kStatusError, kNoticeServerFull);
    m_socket->CloseSocket(quiet->m_client.m_socket);
    m_slots.erase(quiet);
    return true;
}

uint32_t CVoskServer::LeavingFrom(uint32_t address)
{
    // Entries are removed lazily, here, once the link says the player has finished leaving.
    // Without a link no player can be leaving, so the list empties.
    std::erase_if(m_leaving, [this](const std::pair<uint32_t, uint32_t>& left) {
        return m_link == nullptr || !m_link->IsPlayerLeaving(left.first);
    });
    return static_cast<uint32_t>(std::count_if(m_leaving.begin(), m_leaving.end(),
                                               [&](const auto& left) { return left.second == address; }));
}

void CVoskServer::DrainDisconnects()
{
    DisconnectRequest request;
    while (m_disconnects.TryPop(request)) {
        std::scoped_lock lock(m_stateLock);
        auto found = m_clients.find(request.m_playerId);
        // The client may have gone since the request was queued, or been asked for twice; either
        // way nothing is left to do.
        if (found == m_clients.end()) {
            continue;
        }
        // A kind of zero disconnects without a notice.
        if (request.m_kind != 0) {
            // The notice goes behind whatever the client still has to receive, so no frame is cut in two; what
            // the socket does not take at once is lost with the connection.
            FlushSendQueue();
            // The flush can itself disconnect failing clients, this one included, which would
            // leave the iterator dangling, so the client is looked up again.
            found = m_clients.find(request.m_playerId);
            if (found == m_clients.end()) {
                continue;
            }
            ClientVoskData& client = *found->second;
            uint8_t frame[kHeaderSize + ErrorCodePacket::kSize];
            PutU32(frame, kMsgError);
            PutU32(frame + 4, ErrorCodePacket::kSize);
            ErrorCodePacket notice;
            notice.m_kind = static_cast<int32_t>(request.m_kind);
            notice.m_noticeKey = request.m_noticeKey;
            notice.Write(frame + kHeaderSize);
            // If the buffer has no room for the notice, it is skipped and the client is
            // disconnected all the same.
            if (client.m_outbox.Append(frame, PassTime())) {
                const uint64_t socket = client.m_client.m_socket;
                client.m_outbox.Flush(
                    [&](const uint8_t* bytes, size_t count, size_t& done) {
                        return m_socket->WriteSome(socket, bytes, count, done);
                    },
                    PassTime());
            }
        }
        DisconnectClient(request.m_playerId);
        PublishCounts();
    }
}

void CVoskServer::ServePendingSlots()
{
    const SteadyTime now = PassTime();
    // A few slots a pass, in turn: a crowd of silent connections costs each pass little, and each slot is still read
    // every few passes.
    for (size_t turn = std::min(m_slots.size(), kSlotReadsPerPass); turn > 0; --turn) {
        // The slot is worked on as a copy taken out of the queue. Every branch must therefore
        // close its socket, hand it to m_pendingJoins or put the slot back, or the connection
        // would be lost track of.
        PendingSlot slot = m_slots.front();
        m_slots.pop_front();
        const uint64_t socket = slot.m_client.m_socket;
        const SocketResult result = m_socket->ReadSome(socket, slot.m_header, kHeaderSize, slot.m_received);
        if (result == kSocketError || result == kSocketClosed || result == kSocketBadKind) {
            m_socket->CloseSocket(socket);
        } else if (result == kSocketDone) {
            const uint32_t type = GetU32(slot.m_header);
            const uint32_t length = GetU32(slot.m_header + 4);
            if (type == kMsgJoin && length == 0) {
                // The host counts too: with a maximum of 4, a host and three clients make 4 < 4
                // false, and the join is refused as full.
                if (PlayerCountLocked() < m_maxPlayers) {
                    auto join = std::make_unique<ClientDataEx>();
                    join->m_client = slot.m_client;
                    // The pending join gets a time of its own, so the wait already spent in the
                    // slot does not count against it.
                    join->m_since = now;
                    m_pendingJoins[socket] = std::move(join);
                } else {
                    SendError(socket, kStatusError, kNoticeServerFull);
                    m_socket->CloseSocket(socket);
                }
            } else {
                // An enquiry's goodbye (3) or anything else ends the slot without a word.
                m_socket->CloseSocket(socket);
            }
        } else if (now - slot.m_acceptTime >= m_limits.m_pendingSlot) {
            SendError(socket, kStatusError, kNoticeJoinTimedOut);
            m_socket->CloseSocket(socket);
        } else {
            // Puts back the bytes read so far together with their count, so the next turn
            // continues the same header.
            m_slots.push_back(slot);
        }
    }
}

void CVoskServer::PollClients()
{
    // DisconnectClient erases from m_clients, which must not happen while the loop walks it, so
    // the ids are gathered first.
    std::vector<uint32_t> dropped;
    for (auto& [id, client] : m_clients) {
        if (!PollClient(*client)) {
            dropped.push_back(id);
        }
    }
    for (uint32_t id : dropped) {
        DisconnectClient(id);
    }
}

// Reads on from wherever the last pass stopped and returns false when the client has to be
// disconnected. It never disconnects by itself, because PollClients is still walking the table.
bool CVoskServer::PollClient(ClientVoskData& client)
{
    const uint64_t socket = client.m_client.m_socket;
    for (int handled = 0; handled < kMessagesPerPass && !client.m_leaving; ++handled) {
        if (!client.m_bodyPending) {
            const size_t before = client.m_received;
            const SocketResult result = m_socket->ReadSome(socket, client.m_header, kHeaderSize, client.m_received);
            // Marks the frame's first byte, not the latest one, so sending a byte now and then
            // does not extend the time allowed.
            if (before == 0 && client.m_received > 0) {
                client.m_frameStart = PassTime();
            }
            if (result == kSocketNothingYet) {
                break;
            }
            if (result != kSocketDone) {
                return false;
            }
            client.m_message.m_type = GetU32(client.m_header);
            client.m_message.m_length = GetU32(client.m_header + 4);
            // From here the counter measures the body; a message without one leaves it at zero,
            // ready for the next header.
            client.m_received = 0;
            // The header is measured before anything is allocated for its body.
            if (!IsHeaderAcceptable(client.m_message.m_type, client.m_message.m_length, Direction::kClientToHost)) {
                DebugLog(kLogWarning, kLogChannelNetwork, "Malformed message %u (%u bytes) from %u",
                         client.m_message.m_type, client.m_message.m_length, client.m_playerId);
                return false;
            }
            if (client.m_message.m_length == 0) {
                client.m_message.m_body = nullptr;
                if (!HandleMessage(client)) {
                    return false;
                }
                continue;
            }
            client.m_bodies.Allocate(&client.m_message.m_body, client.m_message.m_length);
            // Remembers across passes that the header has been consumed, so the next read goes to
            // the body and not to m_header.
            client.m_bodyPending = true;
        }
        const SocketResult result =
            m_socket->ReadSome(socket, client.m_message.m_body, client.m_message.m_length, client.m_received);
        if (result == kSocketNothingYet) {
            break;
        }
        if (result != kSocketDone) {
            DebugLog(kLogWarning, kLogChannelNetwork, "Force Disconnect (Cant read packet)!");
            return false;
        }
        // The answer is kept until the ring and counters are tidied, because the message body must
        // stay in place while HandleMessage uses it.
        const bool keep = HandleMessage(client);
        client.m_bodies.PopNewest(client.m_message.m_length);
        client.m_bodyPending = false;
        client.m_received = 0;
        if (!keep) {
            return false;
        }
    }
    // A frame whose first byte arrived long ago: the peer stopped in the middle of it.
    if ((client.m_received > 0 || client.m_bodyPending) && PassTime() - client.m_frameStart >= m_limits.m_halfFrame) {
        DebugLog(kLogWarning, kLogChannelNetwork, "Force Disconnect (half a message)! %u", client.m_playerId);
        return false;
    }
    return true;
}

// Returns false for a malformed body, which costs the client its connection. A goodbye returns
// true, since its disconnect has been queued and will be carried out by DrainDisconnects.
bool CVoskServer::HandleMessage(ClientVoskData& client)
{
    Packet& message = client.m_message;
    std::span<uint8_t> body(message.m_body, message.m_length);
    if (!ValidateBody(message.m_type, Direction::kClientToHost, body)) {
        DebugLog(kLogWarning, kLogChannelNetwork, "Malformed message %u (%u bytes) from %u", message.m_type,
                 message.m_length, client.m_playerId);
        return false;
    }
    // Comes after validation, since it works on the body's contents, and before any handler reads
    // them. The id is the one the host gave this connection, so a client cannot speak for another
    // player.
    ForceSenderId(message.m_type, body, static_cast<int32_t>(client.m_playerId));
    if (m_packetManager.HandleServerPacket(static_cast<int32_t>(client.m_playerId), message)) {
        // A goodbye: the disconnect is queued; read nothing more from this client.
        client.m_leaving = true;
        return true;
    }
    // A pawn is made ready once per game; a repeated ready message would only introduce everyone again.
    if (message.m_type == kMsgPlayerReady && !client.m_ready) {
        client.m_ready = true;
        OnClientReady(client.m_playerId);
    }
    return true;
}

// Call with m_stateLock held and not from within a loop over m_clients. An unknown id is ignored,
// so a client found failing in two places is removed once.
void CVoskServer::DisconnectClient(uint32_t playerId)
{
    auto found = m_clients.find(playerId);
    if (found == m_clients.end()) {
        return;
    }
    if (m_link != nullptr) {
        // Announced while the client is still in the table, before its socket closes and its
        // record is erased.
        m_link->AnnouncePlayer(playerId, 1);
    }
    m_socket->CloseSocket(found->second->m_client.m_socket);
    // Copied before the erase below destroys the record; m_leaving needs the address for
    // LeavingFrom.
    const uint32_t address = found->second->m_client.m_address;
    m_clients.erase(found);
    m_names.Touch(playerId);
    m_packetManager.m_ping.Forget(playerId);
    if (m_link != nullptr) {
        m_link->RemovePlayer(playerId);
        m_leaving.emplace_back(playerId, address);
    }
    // Queued after the erase, so it reaches the remaining clients and not the one that left. The
    // body is the four-byte player id.
    m_sendQueue.Push(kMsgPlayerLeft, 4, [playerId](uint8_t* body) { PutU32(body, playerId); }, kSendAll, -1);
    DebugLog(kLogInfo, kLogChannelNetwork, "Disconnected: %u", static_cast<unsigned>(m_clients.size()));
}

// Works in two steps, first filling each client's own buffer, then writing the buffers to the
// sockets, so one slow client does not hold up the others. The caller must hold m_stateLock.
void CVoskServer::FlushSendQueue()
{
    // Copy every queued message into the outgoing buffers of the clients it is addressed to. A client that cannot
    // take a message (its buffer is full, or the queue refused the message for it) fails: it would miss it.
    const auto forEachRecipient = [this](int32_t mode, int32_t target, auto&& fn) {
        // A target that has left or failed is passed over silently. With clients 2, 3 and 5, a
        // message to all but 3 goes to 2 and 5.
        if (mode == kSendTarget) {
            auto found = m_clients.find(static_cast<uint32_t>(target));
            if (found != m_clients.end() && !found->second->m_failed) {
                fn(*found->second);
            }
            return;
        }
        for (auto& [id, client] : m_clients) {
            if ((mode == kSendAllButTarget && static_cast<int32_t>(id) == target) || client->m_failed) {
                continue;
            }
            fn(*client);
        }
    };
    m_sendQueue.Drain(
        [&](int32_t mode, int32_t target, std::span<const uint8_t> header, std::span<const uint8_t> body) {
            forEachRecipient(mode, target, [&](ClientVoskData& client) {
                // If the header does not fit, the body is not tried. Marking the client failed
                // keeps later messages out of a buffer whose stream may now end with a header
                // lacking its body.
                client.m_failed =
                    !client.m_outbox.Append(header, PassTime()) || !client.m_outbox.Append(body, PassTime());
            });
        },
        [&](int32_t mode, int32_t target) {
            forEachRecipient(mode, target, [](ClientVoskData& client) {
                DebugLog(kLogWarning, kLogChannelNetwork, "Force Disconnect (send queue full)! %u", client.m_playerId);
                client.m_failed = true;
            });
        });
    std::vector<uint32_t> failed;
    for (auto& [id, client] : m_clients) {
        client->m_outbox.SetStallLimit(m_limits.m_sendStall);
        const uint64_t socket = client->m_client.m_socket;
        const auto writeSome = [&](const uint8_t* bytes, size_t count, size_t& done) {
            return m_socket->WriteSome(socket, bytes, count, done);
        };
        // A failed client still gets this one attempt to receive what its buffer holds before it
        // is disconnected below.
        const SocketResult result = client->m_outbox.Flush(writeSome, PassTime());
        if (client->m_failed || result == kSocketError) {
            failed.push_back(id);
        }
    }
    for (uint32_t id : failed) {
        // Runs after the loop because it erases from m_clients. The departure messages it queues
        // come too late for the Drain above and go out with the next flush.
        DisconnectClient(id);
    }
}

}  // namespace Network

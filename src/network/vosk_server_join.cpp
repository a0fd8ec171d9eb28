// The host's side of admitting a player: the pending join's request is read, checked and accepted or refused, and
// a ready player and the others who are ready are introduced to each other.

#include <algorithm>

#include "core/debug_log.h"
#include "core/utf.h"
#include "network/game_link.h"
#include "network/message_validation.h"
#include "network/user_directory.h"
#include "network/vosk_server.h"
#include "network/wire_bytes.h"

namespace Network {

namespace {

// The closing mark of a pending join whose request was accepted, and of one whose request waits (HoldJoin).
constexpr uint8_t kJoinAccepted = 2;
constexpr uint8_t kJoinHeld = 3;

void ReverseHalves(std::array<uint8_t, 16>& field)
{
    std::reverse(field.begin(), field.begin() + 8);
    std::reverse(field.begin() + 8, field.end());
}

}  // namespace

void CVoskServer::PollPendingJoins()
{
    std::vector<uint64_t> dropped;
    std::vector<uint64_t> accepted;
    for (auto& [socket, join] : m_pendingJoins) {
        if (!PollPendingJoin(*join)) {
            dropped.push_back(socket);
        } else if (join->m_closing == kJoinAccepted) {
            accepted.push_back(socket);
        }
    }
    for (uint64_t socket : dropped) {
        DropPendingJoin(socket);
    }
    // An accepted join's socket belongs to its client record now.
    for (uint64_t socket : accepted) {
        m_pendingJoins.erase(socket);
    }
}

bool CVoskServer::PollPendingJoin(ClientDataEx& join)
{
    const uint64_t socket = join.m_client.m_socket;
    if (join.m_closing == kJoinAccepted) {
        return true;
    }
    if (join.m_closing == kJoinHeld) {
        return OnClientConnect(join);
    }
    if (join.m_closing != 0) {
        return false;
    }
    const SteadyTime now = PassTime();
    if (join.m_length == 0) {
        const SocketResult result = m_socket->ReadSome(socket, join.m_header, kHeaderSize, join.m_headerReceived);
        if (result == kSocketError || result == kSocketClosed || result == kSocketBadKind) {
            return false;
        }
        if (result == kSocketDone) {
            join.m_type = GetU32(join.m_header);
            const uint32_t length = GetU32(join.m_header + 4);
            // Only a join request that fits the join buffer is read; anything else is told goodbye and closed.
            if (join.m_type != kMsgConnect || length < OnConnectPacket::kFixedSize + 2 ||
                length > OnConnectPacket::kMaxSize) {
                const uint8_t goodbye[kHeaderSize] = {kMsgDisconnect, 0, 0, 0, 0, 0, 0, 0};
                m_socket->Write(socket, goodbye, sizeof(goodbye));
                join.m_closing = 1;
                return false;
            }
            join.m_length = length;
            return true;
        }
    } else {
        const SocketResult result = m_socket->ReadSome(socket, join.m_body, join.m_length, join.m_bodyReceived);
        if (result == kSocketError || result == kSocketClosed || result == kSocketBadKind) {
            return false;
        }
        if (result == kSocketDone) {
            join.m_closing = 1;
            return OnClientConnect(join);
        }
    }
    if (now - join.m_since >= m_limits.m_pendingJoin) {
        SendError(socket, kStatusError, kNoticeJoinTimedOut);
        return false;
    }
    return true;
}

void CVoskServer::DropPendingJoin(uint64_t socket)
{
    auto found = m_pendingJoins.find(socket);
    if (found == m_pendingJoins.end()) {
        return;  // accepted meanwhile: the socket belongs to a client now
    }
    m_socket->CloseSocket(socket);
    m_pendingJoins.erase(found);
    DebugLog(kLogInfo, kLogChannelNetwork, "Partial Disconnect: %u", static_cast<unsigned>(m_clients.size()));
}

void CVoskServer::RefuseJoin(ClientDataEx& join, uint64_t noticeKey)
{
    SendError(join.m_client.m_socket, kStatusError, noticeKey);
}

bool CVoskServer::OnClientConnect(ClientDataEx& join)
{
    const std::span<const uint8_t> body(join.m_body, join.m_length);
    OnConnectPacket request;
    if (!ValidateBody(kMsgConnect, Direction::kClientToHost, body) || !request.Read(body)) {
        const uint8_t goodbye[kHeaderSize] = {kMsgDisconnect, 0, 0, 0, 0, 0, 0, 0};
        m_socket->Write(join.m_client.m_socket, goodbye, sizeof(goodbye));
        return false;
    }
    // Waiting joins take no place, so the last free place goes to the first request that arrives complete.
    if (PlayerCountLocked() >= m_maxPlayers) {
        RefuseJoin(join, kNoticeServerFull);
        return false;
    }
    // A peer of the other byte order: its digests and name units are swapped, its version is taken as it is.
    std::vector<uint8_t> nameBytes(request.m_name.begin(), request.m_name.end());
    if (request.m_byteOrder != 1) {
        ReverseHalves(request.m_joinPassword);
        ReverseHalves(request.m_credential);
        ReverseHalves(request.m_newCredential);
        for (size_t unit = 0; unit + 1 < nameBytes.size(); unit += 2) {
            std::swap(nameBytes[unit], nameBytes[unit + 1]);
        }
    }
    const std::u16string name = DecodeWireText(nameBytes);
    if (request.m_version != m_serverInfo.m_version) {
        RefuseJoin(join, kNoticeWrongVersion);
        return false;
    }
    if (request.m_joinPasswordFlag != m_settings.m_joinPasswordFlag ||
        request.m_joinPassword != m_settings.m_joinPassword) {
        RefuseJoin(join, kNoticeWrongJoinPassword);
        return false;
    }
    // A name keeps its id while the table holds it, even when this join then fails.
    uint32_t playerId = 0;
    if (m_names.Find(name, playerId)) {
        if (IsPlayerConnected(playerId)) {
            RefuseJoin(join, kNoticeNamePlaying);
            return false;
        }
    } else {
        playerId = m_nextPlayerId;
        if (!m_names.Insert(name, playerId, [this](uint32_t id) { return IsNameInUse(id); })) {
            RefuseJoin(join, kNoticeServerFull);
            return false;
        }
        ++m_nextPlayerId;
    }
    // The name's last visit is still being torn down (its files written), or players of this address who left still
    // are: the join waits for them, so it reads what the last visit left, and one address that joins and leaves
    // faster than the host saves cannot make it queue without end.
    if (m_link != nullptr && m_link->IsPlayerLeaving(playerId)) {
        return HoldJoin(join, kNoticeNamePlaying);
    }
    if (LeavingFrom(join.m_client.m_address) >= m_limits.m_leavingPerAddress) {
        return HoldJoin(join, kNoticeServerFull);
    }
    if (m_users != nullptr) {
        const auto result = m_users->Authenticate(name, request.m_credentialFlag, request.m_credential,
                                                  request.m_newCredentialFlag, request.m_newCredential);
        if (result == IUserDirectory::kRefused) {
            RefuseJoin(join, kNoticeCredentialMismatch);
            return false;
        }
        if (result == IUserDirectory::kFileError) {
            RefuseJoin(join, kNoticeUserRecordFailed);
            return false;
        }
        if (result != IUserDirectory::kAccepted) {
            return false;
        }
    }
    Actors::PlayerConnectPacket acceptance;
    acceptance.m_playerId = static_cast<int32_t>(playerId);
    std::vector<uint8_t> storage;
    if (m_link != nullptr && !m_link->AdmitPlayer(playerId, name, acceptance, storage)) {
        // The player registry would not take the pawn: this join fails, the host goes on.
        RefuseJoin(join, kNoticeUserRecordFailed);
        return false;
    }
    auto client = std::make_unique<ClientVoskData>();
    client->m_client = join.m_client;
    client->m_playerId = playerId;
    client->m_outbox.SetStallLimit(m_limits.m_sendStall);
    join.m_closing = kJoinAccepted;
    m_clients[playerId] = std::move(client);
    Send(kMsgConnect, &acceptance, kSendTarget, static_cast<int32_t>(playerId));
    return true;
}

bool CVoskServer::HoldJoin(ClientDataEx& join, uint64_t noticeKey)
{
    const SteadyTime now = PassTime();
    if (!join.m_held) {
        join.m_held = true;
        join.m_heldSince = now;
    }
    if (now - join.m_heldSince >= m_limits.m_heldJoin) {
        RefuseJoin(join, noticeKey);
        return false;
    }
    join.m_closing = kJoinHeld;
    return true;
}

bool CVoskServer::IsNameInUse(uint32_t playerId)
{
    return IsPlayerConnected(playerId) || (m_link != nullptr && m_link->IsPlayerLeaving(playerId));
}

bool CVoskServer::IsPlayerConnected(uint32_t playerId)
{
    return playerId == m_hostPlayerId || m_clients.count(playerId) != 0 ||
           (m_link != nullptr && m_link->IsPlayerActive(playerId));
}

void CVoskServer::SendIntroduction(uint32_t aboutPlayer, int32_t toPlayer)
{
    if (m_link == nullptr) {
        return;
    }
    Actors::PlayerNewPacket intro;
    std::vector<uint8_t> storage;
    if (m_link->DescribePlayer(aboutPlayer, intro, storage)) {
        Send(kMsgPlayerNew, &intro, kSendTarget, toPlayer);
    }
}

void CVoskServer::OnClientReady(uint32_t playerId)
{
    const auto newcomer = static_cast<int32_t>(playerId);
    if (m_link != nullptr) {
        m_link->MarkReady(playerId);
    }
    // Only players who are ready themselves are introduced, and hear of the newcomer: one who is still loading
    // hears of everyone at its own ready message, so each pair meets exactly once.
    SendIntroduction(m_hostPlayerId, newcomer);
    for (auto& [id, client] : m_clients) {
        if (id != playerId && client->m_ready) {
            SendIntroduction(id, newcomer);
        }
    }
    for (auto& [id, client] : m_clients) {
        if (id != playerId && client->m_ready) {
            SendIntroduction(playerId, static_cast<int32_t>(id));
        }
    }
    m_packetManager.SendWorldClock(newcomer);
    DebugLog(kLogInfo, kLogChannelNetwork, " Connected: %u", playerId);
    if (m_link != nullptr) {
        m_link->AnnouncePlayer(playerId, 0);
    }
}

}  // namespace Network

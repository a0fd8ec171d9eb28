/*
 * Splits chunk and block messages into two paths. Chunk requests on the host and chunk data on a
 * client are parsed once as a check and pushed into m_ring, which the worker thread empties; the
 * other messages take effect on the receiving thread through m_link. A known type is claimed even
 * when its body does not parse, so a malformed message ends its dispatch here and changes nothing.
 * Single breaks, placements and refusals are first brought into the common BlockChange form. Start
 * fixes the worker's role, and the worker uses this object until Stop.
 */
#include "network/packet_chunk.h"

#include <thread>

#include "core/debug_log.h"
#include "network/block_records.h"
#include "network/chunk_link.h"
#include "network/vosk_client.h"
#include "network/vosk_server.h"
#include "network/wire_bytes.h"

namespace Network {

namespace {

// The new data byte of a break and the old data byte of a placement.
constexpr uint8_t kNoData = 32;

// The requester is not part of the record: the host passes the number of the sending client, a
// client passes 0.
Multiverse::BlockChange ChangeOfBreak(const Multiverse::BlockBreakPacket& r, int32_t requester)
{
    Multiverse::BlockChange change;
    change.m_flags = r.m_flags;
    change.m_slot = r.m_itemBarSlot;
    change.m_newData = kNoData;
    change.m_oldData = r.m_oldData;
    change.m_newId = r.m_newId;
    change.m_oldId = r.m_oldId;
    change.m_requester = requester;
    change.m_position[0] = r.m_cell.x;
    change.m_position[1] = r.m_cell.y;
    change.m_position[2] = r.m_cell.z;
    return change;
}

// The old id is a parameter because the callers differ: the host passes 0, a client passes the id
// in the record, and a refusal passes the id that was to be placed.
Multiverse::BlockChange ChangeOfPlace(const Multiverse::BlockPlacePacket& r, uint16_t oldId, int32_t requester)
{
    Multiverse::BlockChange change;
    change.m_flags = r.m_flags;
    change.m_slot = r.m_itemBarSlot;
    change.m_newData = r.m_data;
    change.m_oldData = kNoData;
    change.m_newId = r.m_newId;
    change.m_oldId = oldId;
    change.m_requester = requester;
    change.m_position[0] = r.m_cell.x;
    change.m_position[1] = r.m_cell.y;
    change.m_position[2] = r.m_cell.z;
    return change;
}

}  // namespace

// The role follows from the dynamic type of the endpoint, so anything that is not a CVoskClient, a
// null pointer included, counts as the host.
bool CPacketChunk::IsClient() const { return dynamic_cast<CVoskClient*>(m_network) != nullptr; }

void CPacketChunk::Start()
{
    // Settled before the thread starts and captured by value, so the worker need not repeat the
    // cast for each record.
    const bool isClient = IsClient();
    StartWorkerThread(m_worker, [this, isClient](std::promise<void> finished) {
        RunWorker(std::move(finished), isClient);
    });
}

void CPacketChunk::Stop() { m_worker.Stop(); }

void CPacketChunk::RunWorker(std::promise<void> finished, bool isClient)
{
    // The inner loop drains the ring and the outer one sleeps once it is empty. IsRunning is asked
    // again before each record, so a stop waits for the record in hand and not for the whole ring;
    // records still queued then are not handled by this run.
    while (m_worker.IsRunning()) {
        bool popped = true;
        while (popped && m_worker.IsRunning()) {
            // The record is parsed and used inside the callback because body is a view into the
            // ring, not a copy to keep.
            popped = m_ring.Pop([&](std::span<const uint8_t> body) {
                if (isClient) {
                    Multiverse::ChunkDataPacket data;
                    if (data.Read(body) && m_link != nullptr) {
                        m_link->LoadChunkData(data);
                    }
                } else {
                    Multiverse::ChunkRequestPacket request;
                    if (request.Read(body)) {
                        QueueChunkSends(request);
                    }
                }
            });
            if (popped) {
                // The yield comes after Pop has returned and its lock is free, which gives the
                // network thread a chance to push before the next record is taken.
                std::this_thread::yield();
            }
        }
        // A record that arrives just after the ring was found empty waits about 5 ms, the price of
        // polling without a wake-up signal.
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + kWorkerSleep);
    }
    // Set as the last step, so a holder of the future knows that no further record will be handled
    // by this run.
    finished.set_value();
}

void CPacketChunk::QueueChunkSends(const Multiverse::ChunkRequestPacket& request)
{
    const auto playerId = static_cast<uint32_t>(request.m_playerId);
    for (uint32_t i = 0; i < request.m_count; ++i) {
        // Asked again for each entry, as the player may leave the world while a long request is
        // worked through. The first failure abandons the remaining entries, and a null link fails
        // here too, which is why the code below can use m_link without a test.
        if (m_link == nullptr || !m_link->HasWorldClient(playerId)) {
            m_error.m_playerId = request.m_playerId;
            m_error.m_kind = kStatusError;
            m_error.m_noticeKey = kNoticeNoWorldClient;
            // The flag is stored after the other fields: a thread that loads 1 from it also sees
            // the id, kind and key written before. Moving this line up would expose a half-filled
            // record.
            m_error.m_flag.store(1);
            // The host drops the client with the notice; the record is taken as the drop is queued.
            if (auto* pServer = dynamic_cast<CVoskServer*>(m_network); pServer != nullptr) {
                pServer->QueueDisconnect(playerId, kStatusError, kNoticeNoWorldClient);
                m_error.m_flag.store(0);
            }
            return;
        }
        // An entry holds a flag in byte 0, a small number in byte 1 and the three key coordinates
        // as 32-bit values at bytes 2, 6 and 10. The key of entry 1 therefore starts at kEntrySize
        // + 2.
        const uint8_t* entry = request.m_entries.data() + i * Multiverse::ChunkRequestPacket::kEntrySize;
        const Math::VectorInt3 key{GetI32(entry + 2), GetI32(entry + 6), GetI32(entry + 10)};
        // A chunk that is turned down is only logged; the loop goes on with the next entry.
        if (!m_link->RequestChunk(playerId, key, entry[1], entry[0] != 0)) {
            DebugLog(kLogWarning, kLogChannelNetwork, "No chunk can be sent!");
        }
    }
}

bool CPacketChunk::ReceiveOnServer(int32_t client, const Packet& packet, bool& /*consumed*/)
{
    switch (packet.m_type) {
    case kMsgChunkRequest: {
        Multiverse::ChunkRequestPacket request;
        if (request.Read(packet.Body())) {
            // The packet's body is valid only during this call, so the request has to be stored in
            // the ring for the worker.
            m_ring.Push(request);
        }
        return true;
    }
    case kMsgChunkPing: {
        Multiverse::ChunkPingPacket ping;
        if (ping.Read(packet.Body()) && m_link != nullptr) {
            m_link->KeepChunksAlive(static_cast<uint32_t>(client), ping.m_centre, ping.m_radius);
        }
        return true;
    }
    case kMsgBlockStrike: {
        Multiverse::BlockStrikePacket strike;
        // The strike is applied first and passed on only if the link accepts it. The player named
        // in the record is left out of the relay.
        if (strike.Read(packet.Body()) && m_link != nullptr && m_link->StrikeBlock(strike.m_playerId, strike.m_cell)) {
            m_network->Send(kMsgBlockStrike, &strike, kSendAllButTarget, strike.m_playerId);
        }
        return true;
    }
    case kMsgBlockStrikeAbort: {
        Multiverse::BlockStrikeAbortPacket abort;
        // Passed on only when StopStrike reports success, so an abort without effect here causes
        // no traffic.
        if (abort.Read(packet.Body()) && m_link != nullptr && m_link->StopStrike(abort.m_playerId)) {
            m_network->Send(kMsgBlockStrikeAbort, &abort, kSendAllButTarget, abort.m_playerId);
        }
        return true;
    }
    case kMsgBlockBreak: {
        Multiverse::BlockBreakPacket brk;
        if (brk.Read(packet.Body()) && m_link != nullptr) {
            // Nothing is sent to the other clients from here, unlike a strike: the change is only
            // queued on the link, under the client number of the connection.
            m_link->QueueBlockChange(ChangeOfBreak(brk, client));
        }
        return true;
    }
    case kMsgBlockPlace: {
        Multiverse::BlockPlacePacket place;
        if (place.Read(packet.Body()) && m_link != nullptr) {
            // A placement fills air: whatever old id the record names is not taken.
            m_link->QueueBlockChange(ChangeOfPlace(place, 0, client));
        }
        return true;
    }
    default:
        return false;
    }
}

bool CPacketChunk::ReceiveOnClient(const Packet& packet, bool& /*consumed*/)
{
    switch (packet.m_type) {
    case kMsgChunkData: {
        Multiverse::ChunkDataPacket data;
        if (data.Read(packet.Body())) {
            m_ring.Push(data);
        }
        return true;
    }
    case kMsgBlockStrike: {
        Multiverse::BlockStrikePacket strike;
        if (strike.Read(packet.Body()) && m_link != nullptr) {
            // The result is ignored, since a client has nobody to relay the strike to.
            m_link->StrikeBlock(strike.m_playerId, strike.m_cell);
        }
        return true;
    }
    case kMsgBlockStrikeAbort: {
        Multiverse::BlockStrikeAbortPacket abort;
        if (abort.Read(packet.Body()) && m_link != nullptr) {
            m_link->StopStrike(abort.m_playerId);
        }
        return true;
    }
    case kMsgBlockBreak: {
        Multiverse::BlockBreakPacket brk;
        if (brk.Read(packet.Body()) && m_link != nullptr) {
            m_link->QueueBlockChange(ChangeOfBreak(brk, 0));
        }
        return true;
    }
    case kMsgBlockPlace: {
        Multiverse::BlockPlacePacket place;
        if (place.Read(packet.Body()) && m_link != nullptr) {
            // Unlike the host, a client takes over the old id that the record names.
            m_link->QueueBlockChange(ChangeOfPlace(place, place.m_oldId, 0));
        }
        return true;
    }
    case kMsgBlockFailed: {
        Multiverse::BlockFailedPacket failed;
        if (failed.Read(packet.Body()) && m_link != nullptr) {
            // The cell goes back to what it held: the ids swap and the old data byte returns.
            Multiverse::BlockChange change = ChangeOfPlace(failed, failed.m_newId, 0);
            // The refusal mark is added to the flags already in the record, so those are kept.
            change.m_flags = static_cast<uint8_t>(failed.m_flags | Multiverse::BlockChange::kRefused);
            // If id 5 was refused in a cell that held 0, ChangeOfPlace has set both ids to 5; this
            // line makes the new one 0, and the change runs from 5 back to 0.
            change.m_newId = failed.m_oldId;
            m_link->QueueBlockChange(change);
            // With a new id of 0 there is no block to hand back; otherwise one item returns to the
            // bar slot named in the record.
            if (failed.m_newId != 0) {
                m_link->ReturnOneToBarSlot(failed.m_itemBarSlot, failed.m_newId);
            }
        }
        return true;
    }
    case kMsgBlockBreakAck: {
        Multiverse::BlockBreakPacket ack;
        // The acknowledgement has the layout of a break but counts only with old id 0 and new id
        // 20, when its cell becomes the local respawn point. Other id pairs are claimed without
        // effect.
        if (ack.Read(packet.Body()) && ack.m_oldId == 0 && ack.m_newId == 20 && m_link != nullptr) {
            m_link->SetLocalRespawnPoint(ack.m_cell);
        }
        return true;
    }
    case kMsgBlockBreakGroup: {
        Multiverse::BlockBreakGroupPacket group;
        if (group.Read(packet.Body()) && m_link != nullptr) {
            m_link->ApplyBreakGroup(group);
        }
        return true;
    }
    case kMsgBlockPlaceGroup: {
        Multiverse::BlockPlaceGroupPacket group;
        if (group.Read(packet.Body()) && m_link != nullptr) {
            m_link->ApplyPlaceGroup(group);
        }
        return true;
    }
    case kMsgLiquidPlaceGroup: {
        Multiverse::LiquidPlaceGroupPacket liquids;
        if (liquids.Read(packet.Body()) && m_link != nullptr) {
            std::span<const uint8_t> rest = liquids.m_groups;
            for (uint32_t g = 0; g < liquids.m_groupCount; ++g) {
                // The length counts the bytes after its own four, hence the step of length + 4
                // below: with a length of 40 the next group starts 44 bytes further on. Key and
                // cell count fill bytes 4 to 19, and the cells start at byte 20.
                const uint32_t length = GetU32(rest.data());
                const Math::VectorInt3 key{GetI32(rest.data() + 4), GetI32(rest.data() + 8), GetI32(rest.data() + 12)};
                const uint32_t cells = GetU32(rest.data() + 16);
                // A group without cells is not passed to the link but is still stepped over, so
                // the groups behind it are read from the right place.
                if (cells > 0) {
                    m_link->ApplyLiquidGroup(key, rest.subspan(20, Multiverse::LiquidPlaceGroupPacket::kCellSize * cells));
                }
                rest = rest.subspan(length + 4);
            }
        }
        return true;
    }
    case kMsgSourceBlockAdded: {
        Multiverse::SourceBlockAddedPacket added;
        if (added.Read(packet.Body()) && m_link != nullptr) {
            m_link->AddSignalSource(added.m_block, added.m_blockId);
        }
        return true;
    }
    case kMsgSourceBlockRemoved: {
        Multiverse::SourceBlockRemovedPacket removed;
        if (removed.Read(packet.Body()) && m_link != nullptr) {
            m_link->RemoveSignalSource(removed.m_block);
        }
        return true;
    }
    // Claimed without effect, so the handlers after this one are not asked about it.
    case 48:
        return true;
    default:
        return false;
    }
}

}  // namespace Network

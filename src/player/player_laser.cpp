/*
 * Follows one pawn's strike on a block from the first hit to the break. StartStrike sets the
 * target and restarts the time, and Update adds frame time, pushes the break mark and keeps the
 * breaking loop going. On the machine whose player strikes, Update also ends the strike when the
 * action is released and calls BreakTarget once the time reaches the hardness. StopStrike returns
 * the laser to a target with block id 0, which means that nothing is struck.
 */
#include "player/player_laser.h"

#include "blocks/block_tables.h"
#include "blocks/item_id.h"
#include "blocks/item_list.h"
#include "core/debug_log.h"
#include "core/frame_context.h"
#include "network/block_records.h"
#include "network/vosk_server.h"
#include "platform/input_controls.h"
#include "player/pawn_parts.h"
#include "player/player_sounds.h"
#include "world/physical_world.h"

namespace Actors {

Physics::BlockRef CPlayerLaser::NoTarget()
{
    Physics::BlockRef target;
    target.m_data = kDefaultOrientationByte;
    return target;
}

void CPlayerLaser::SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork, CPawnItems* pInterface,
                            CPlayerAudio* pAudio)
{
    m_playerId = playerId;
    m_local = local ? 1 : 0;
    m_network = pNetwork;
    m_interface = pInterface;
    m_audio = pAudio;
}

// The cast of a null m_network gives null, so a laser without an endpoint does not count as the
// host's.
bool CPlayerLaser::IsHost() const { return dynamic_cast<Network::CVoskServer*>(m_network) != nullptr; }

bool CPlayerLaser::StrikeHeld() { return CInputControls::Get().IsActionActive(CInputControls::kActionStrike); }

void CPlayerLaser::Reset() { StopStrike(false); }

void CPlayerLaser::StartStrike(const Physics::BlockRef& hit)
{
    // Only the id and the cell are compared. Another block id in the same cell starts from zero,
    // while a change of the data byte alone keeps the time already counted.
    if (hit.m_blockId == m_target.m_blockId && hit.m_position[0] == m_target.m_position[0] &&
        hit.m_position[1] == m_target.m_position[1] && hit.m_position[2] == m_target.m_position[2]) {
        return;
    }
    m_elapsed = 0.0f;
    m_struckAt = App::CFrameContext::Get().m_frameClock.ReadSeconds();
    m_target = hit;
    // Only the local laser sends: a strike that came in from the network is applied here without
    // being sent out again.
    if (m_local != 0 && m_network != nullptr) {
        Multiverse::BlockStrikePacket strike;
        strike.m_playerId = m_playerId;
        strike.m_cell = {hit.m_position[0], hit.m_position[1], hit.m_position[2]};
        m_network->Send(Network::kMsgBlockStrike, &strike, Network::kSendAll, -1);
    }
}

float CPlayerLaser::SecondsStruck() const
{
    if (!IsStriking()) {
        return 0.0f;
    }
    return static_cast<float>(App::CFrameContext::Get().m_frameClock.ReadSeconds() - m_struckAt);
}

bool CPlayerLaser::StopStrike(bool sendAbort)
{
    // Update calls this in each frame in which the strike action is up, so returning here keeps an
    // idle laser from sending an abort per frame.
    if (m_target.m_blockId == 0) {
        return false;
    }
    if (m_audio != nullptr) {
        DebugLog(kLogInfo, kLogChannelGeneral, "End");
        FadeBreakingLoop(*m_audio);
    }
    m_elapsed = 0.0f;
    m_target = NoTarget();
    if (sendAbort && m_network != nullptr) {
        Multiverse::BlockStrikeAbortPacket abort;
        abort.m_playerId = m_playerId;
        m_network->Send(Network::kMsgBlockStrikeAbort, &abort, Network::kSendAll, -1);
    }
    return true;
}

void CPlayerLaser::Update()
{
    if (m_local != 0 && !StrikeHeld()) {
        StopStrike(true);
    }
    if (m_target.m_blockId == 0 || m_target.m_blockId == Water) {
        return;
    }
    const CItemBlock* pType = FindBlockType(m_target.m_blockId);
    if (pType == nullptr) {
        return;
    }
    m_elapsed += App::CFrameContext::Get().m_frameClock.m_delta;
    const float hardness = pType->m_hardness;

    // The mark covers the struck block's box as its orientation turns it.
    const uint8_t o = OrientationIndex(m_target.m_data);
    Graphics::BlockBreakMark mark;
    // Entry 0 of the box arrays is passed over, so orientation 2 reads entry 3.
    const float* centre = pType->m_bounds[0].m_boxCentre[1 + o];
    const float* size = pType->m_bounds[0].m_boxSize[1 + o];
    mark.x = m_target.m_position[0] + centre[0];
    mark.y = m_target.m_position[1] + centre[1];
    mark.z = m_target.m_position[2] + centre[2];
    mark.extentX = size[0];
    mark.extentY = size[1];
    mark.extentZ = size[2];
    // On a machine that only watches, the time runs on until the strike is stopped, so the
    // progress can pass 1: a hardness of 2 and 3 seconds give 1.5.
    mark.progress = m_elapsed / hardness;
    if (m_breakMarks != nullptr) {
        m_breakMarks->Push(mark);
    }
    if (m_audio != nullptr && !IsBreakingLoopPlaying(*m_audio)) {
        PlayBreakingLoopAt(*m_audio, Math::Vector4{mark.x, mark.y, mark.z, 1.0f});
        DebugLog(kLogInfo, kLogChannelGeneral, "Start, (%f, %f, %f)", static_cast<double>(mark.x),
                 static_cast<double>(mark.y), static_cast<double>(mark.z));
    }
    // With frames of 0.25 seconds and a hardness of 1, the fourth frame breaks the block.
    if (m_local != 0 && m_elapsed >= hardness) {
        BreakTarget();
    }
}

void CPlayerLaser::BreakTarget()
{
    const Math::Vector4 cell{m_target.m_position[0], m_target.m_position[1], m_target.m_position[2], 1.0f};
    PlayBlockBreak(m_target.m_blockId, cell);
    uint8_t slot = 0;
    if (m_interface != nullptr) {
        m_interface->Read([&](const PawnItemSlots& slots) { slot = slots.m_selected; });
    }
    Physics::BlockRef air;
    air.m_slot = slot;
    air.m_data = kDefaultOrientationByte;
    for (int i = 0; i < 3; ++i) {
        air.m_position[i] = m_target.m_position[i];
    }
    // A refused change leaves the strike as it is: the next frame tries again.
    if (m_blockStore == nullptr || !m_blockStore->SetBlock(m_playerId, air, true)) {
        return;
    }
    // The packet takes the old id, data and cell from m_target, so it has to be sent before
    // StopStrike clears the target.
    if (m_network != nullptr) {
        Multiverse::BlockBreakPacket broken;
        broken.m_itemBarSlot = slot;
        broken.m_oldData = m_target.m_data;
        broken.m_oldId = m_target.m_blockId;
        broken.m_newId = 0;
        broken.m_cell = {m_target.m_position[0], m_target.m_position[1], m_target.m_position[2]};
        m_network->Send(Network::kMsgBlockBreak, &broken, Network::kSendAll, -1);
    }
    // The host's own break stops the beam on the clients too; a client's stop is the host's to announce.
    StopStrike(IsHost());
}

}  // namespace Actors

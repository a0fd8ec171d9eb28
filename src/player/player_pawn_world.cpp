// The pawn's operations on the world: the respawn at the player's terminal (or the world's start point), the host's
// check of a strike, placing a block from the item bar, the host's check of a client's block change, and the drops
// of a death scattered around the place of death.
//
// The block store is never called while the pawn's lock is held, except by the strike's own break and placement in
// the laser's and the controller's frame: the store reads pawns only through their unlocked box copies.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "blocks/block_tables.h"
#include "blocks/item_id.h"
#include "blocks/item_list.h"
#include "network/block_records.h"
#include "network/vosk_server.h"
#include "physics/vector_ops.h"
#include "player/player_pawn.h"
#include "player/player_sounds.h"
#include "world/block_cell.h"
#include "world/item_drops.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"
#include "world/world.h"
#include "world/world_chunk.h"
#include "world/world_client.h"

namespace Actors {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kRespawnLift = 0.25f;
constexpr float kScatter = 1.99999f;
// A break arrives after the strike that started it; the host's own count of the strike may fall short of the
// client's by the difference of the two messages' delays and a frame or two on each side.
constexpr float kBreakTimeSlack = 0.25f;
// A generator that never lands in a free cell gives up and drops at the centre, which is always free.
constexpr int kScatterDraws = 64;
// Drops exist only within the world's layers. A death above the top one (standing on a block of layer 254 or
// higher) or below the floor drops into the middle of the nearest layer there is.
constexpr float kTopLayerMiddle = static_cast<float>(kChunkHeight) - 0.5f;
constexpr float kBottomLayerMiddle = 0.5f;

Physics::CPhysicalWorld* StoreOf(const PawnWorld* pWorld) { return pWorld != nullptr ? pWorld->m_blockStore : nullptr; }

int32_t FloorToInt(float v) { return static_cast<int32_t>(std::floor(v)); }

}  // namespace

// Respawn

RespawnResult CPlayerPawn::Respawn(bool fromHost, std::optional<Math::Vector3> hostPosition)
{
    RespawnResult result;
    if (m_vitals->IsAlive()) {
        return result;
    }
    // The slots are not emptied here: the death took out everything that became a drop, and what could not be
    // dropped anywhere stays with the player rather than vanish.

    // Where the terminal faces: its stored data byte, or the block's own when it was not known yet.
    Math::Vector3 point;
    uint8_t orientation = kUnknownOrientation;
    bool known = false;
    bool hasPoint = false;
    Physics::CPhysicalWorld* pStore = nullptr;
    {
        std::shared_lock lock(m_lock);
        if (!fromHost && IsClientLocked()) {
            // The host decides; its answer (message 43) brings the pawn back.
            m_network->Send(Network::kMsgReestablish, nullptr, Network::kSendAll, -1);
            return result;
        }
        hasPoint = m_connect.m_hasRespawnTerminal != 0;
        point = m_connect.m_respawnCell;
        known = m_connect.m_respawnOrientationKnown != 0;
        orientation = m_connect.m_respawnData;
        pStore = StoreOf(m_game);
    }
    if (hasPoint && !known && pStore != nullptr) {
        const float at[3] = {point.x, point.y, point.z};
        Physics::BlockRef block;
        if (pStore->GetBlock(at, block, false)) {
            orientation = block.m_data;
            known = true;
        }
    }

    std::unique_lock lock(m_lock);
    Multiverse::CWorld* pWorld = m_game != nullptr ? m_game->m_world : nullptr;
    Math::Vector3 position{0.0f, kSpawnHeight, 0.0f};
    float yaw = 0.0f;
    if (hasPoint) {
        if (known) {
            m_connect.m_respawnOrientationKnown = 1;
            m_connect.m_respawnData = orientation;
        }
        switch (orientation & 0x0F) {
        case 1:
            position = {point.x - 1.0f, point.y, point.z};
            yaw = kPi / 2.0f;
            break;
        case 2:
            position = {point.x, point.y, point.z + 1.0f};
            yaw = kPi;
            break;
        case 3:
            position = {point.x + 1.0f, point.y, point.z};
            yaw = 3.0f * kPi / 2.0f;
            break;
        default:
            position = {point.x, point.y, point.z - 1.0f};
            break;
        }
        position.y += kRespawnLift;
    } else {
        // A player without a terminal starts over with one.
        m_interface->Write([](PawnItemSlots& slots) {
            ItemSlot& slot = slots.m_bar[7];
            if (slot.m_count == 0 || (slot.m_itemId == Terminal && slot.m_count < kStackLimit)) {
                slot.m_itemId = Terminal;
                slot.m_count = static_cast<uint8_t>(slot.m_count + 1);
            }
        });
    }
    // A client follows the host's answer; its own respawn data only gives the facing.
    if (hostPosition.has_value() && !IsHost()) {
        position = *hostPosition;
    }
    if (IsHost()) {
        PlayerReestablishPacket answer;
        answer.m_playerId = static_cast<int32_t>(GetId());
        answer.m_position = position;
        SendLocked(Network::kMsgReestablish, &answer, Network::kSendAll, -1);
    }

    m_transform.m_worldPosition = m_transform.m_localPosition = Math::Vector4{position.x, position.y, position.z, 1.0f};
    // The heading and the stored yaw take the respawn's facing, so the next movement step keeps it.
    SetRotation(0.0f, yaw);
    m_transformRecord.m_offset = {};
    m_transformRecord.m_position = position;
    m_transformRecord.m_pitch = 0.0f;
    m_transformRecord.m_yaw = yaw;
    m_movement.m_body.m_position = position;
    m_movement.m_body.m_pitch = 0.0f;
    m_movement.m_body.m_yaw = yaw;
    ResetMovementState();
    m_interpolator.Reset();
    m_vitals->Reset();
    m_wasAlive = 1;
    UpdateTransformLocked();
    lock.unlock();

    // The world client moves with the pawn; until the ground under it has loaded, the pawn waits.
    if (pWorld != nullptr) {
        if (const auto client = pWorld->FindWorldClient(GetId())) {
            Multiverse::JobSlot* pGround = nullptr;
            const float at[3] = {position.x, position.y, position.z};
            client->RecentreAt(at, &pGround);
            SetPendingTask(pGround != nullptr ? std::function<bool()>([pGround] { return pGround->IsDone(); })
                                              : std::function<bool()>());
        }
    }
    result.m_happened = true;
    result.m_position = position;
    result.m_yaw = yaw;
    return result;
}

// A client's loading can end without the ground under its pawn, when it gives up waiting for data the host does
// not send. Simulated over a column that is not there, the pawn would fall through the world and be saved below it.
void CPlayerPawn::WaitForGroundUnder(const Math::Vector4& position)
{
    Physics::CPhysicalWorld* pStore = StoreOf(m_game);
    if (pStore == nullptr) {
        return;
    }
    const Math::VectorInt3 key = Physics::ToBlockPosition(position.x, 0.0f, position.z).key;
    SetPendingTask([pStore, key] {
        bool loaded = false;
        pStore->WithChunkShared(key, [&loaded](Physics::CPhysicsChunk& chunk) {
            loaded = chunk.m_state.load() != Physics::kStateNotLoaded;
        });
        return loaded;
    });
}

// Strikes and block changes

bool CPlayerPawn::StrikeBlock(const Math::Vector3& target)
{
    const Math::Vector4 held = HostPosition();
    const float dx = target.x - held.x;
    const float dy = target.y - held.y;
    const float dz = target.z - held.z;
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < kStrikeReach)) {
        return false;
    }
    Physics::CPhysicalWorld* pStore = nullptr;
    {
        std::shared_lock lock(m_lock);
        pStore = StoreOf(m_game);
    }
    const float at[3] = {target.x, target.y, target.z};
    Physics::BlockRef block;
    if (pStore == nullptr || !pStore->GetBlock(at, block, true) || block.m_blockId == 0) {
        return false;
    }
    std::unique_lock lock(m_lock);
    m_laser.StartStrike(block);
    return true;
}

bool CPlayerPawn::ApproveBlockChange(uint16_t newId, uint8_t newData, uint8_t slot, const float cell[3])
{
    if (newId != 0) {
        // Only a data byte the block type can take reaches the cell and the other players.
        const CItemBlock* pType = FindBlockType(newId);
        if (pType == nullptr || !IsValidOrientation(newData) || !pType->IsOrientationBuilt(OrientationIndex(newData))) {
            return false;
        }
        return m_interface->ConsumeFromBarSlot(slot, newId, 1);
    }
    std::unique_lock lock(m_lock);
    const Physics::BlockRef& target = m_laser.Target();
    if (!m_laser.IsStriking() || target.m_position[0] != cell[0] || target.m_position[1] != cell[1] ||
        target.m_position[2] != cell[2]) {
        return false;
    }
    // The strike must have lasted, as the host counted it, about as long as the block takes to break: by its frames
    // or, when they are too slow to have counted it, by the clock since it took the strike up.
    const CItemBlock* pType = FindBlockType(target.m_blockId);
    const float counted = std::max(m_laser.Elapsed(), m_laser.SecondsStruck());
    if (pType == nullptr || counted + kBreakTimeSlack < pType->m_hardness) {
        return false;
    }
    m_laser.StopStrike(false);
    Multiverse::BlockStrikeAbortPacket abort;
    abort.m_playerId = static_cast<int32_t>(GetId());
    SendLocked(Network::kMsgBlockStrikeAbort, &abort, Network::kSendAllButTarget, abort.m_playerId);
    return true;
}

void CPlayerPawn::PlaceSelectedBlock(const Physics::BlockRef& hit)
{
    uint8_t slot = 0;
    ItemSlot held;
    m_interface->Read([&](const PawnItemSlots& slots) {
        slot = slots.m_selected;
        held = slot < kItemBarSlotCount ? slots.m_bar[slot] : ItemSlot{};
    });
    if (held.m_count == 0 || held.m_itemId < 1 || held.m_itemId > static_cast<int32_t>(kBlockIdCount) ||
        hit.m_flags >= kFaceCount) {
        return;
    }
    const CItemBlock* pType = FindBlockType(static_cast<uint32_t>(held.m_itemId));
    if (pType == nullptr || (pType->m_placeableFaces & (1u << hit.m_flags)) == 0) {
        return;
    }
    Math::Vector4 forward;
    Physics::CPhysicalWorld* pStore = nullptr;
    {
        std::shared_lock lock(m_lock);
        forward = m_transform.m_forward;
        pStore = StoreOf(m_game);
    }
    const float f[3] = {forward.x, forward.y, forward.z};
    const uint8_t data = pType->GetPlacementOrientation(hit.m_flags, f);

    bool taken = false;
    m_interface->Write([&](PawnItemSlots& slots) {
        ItemSlot& from = slots.m_bar[slot];
        if (from.m_count == 0 || from.m_itemId != held.m_itemId) {
            return;
        }
        from.m_count = static_cast<uint8_t>(from.m_count - 1);
        if (from.m_count == 0) {
            from.m_itemId = 0;
        }
        taken = true;
    });
    if (!taken) {
        return;
    }
    const auto id = static_cast<uint16_t>(held.m_itemId);
    Physics::BlockRef placed;
    placed.m_slot = slot;
    placed.m_blockId = id;
    placed.m_data = data;
    for (int i = 0; i < 3; ++i) {
        placed.m_position[i] = hit.m_position[i] + kFaceNormals[hit.m_flags][i];
    }
    if (pStore == nullptr || !pStore->SetBlock(static_cast<int32_t>(GetId()), placed, true)) {
        m_interface->ReturnOneToBarSlot(slot, held.m_itemId);
        return;
    }
    const Math::Vector4 cell{placed.m_position[0], placed.m_position[1], placed.m_position[2], 1.0f};
    PlayBlockBreak(id, cell);
    Multiverse::BlockPlacePacket place;
    place.m_itemBarSlot = slot;
    place.m_newId = id;
    place.m_oldId = hit.m_blockId;
    place.m_data = data;
    place.m_cell = {cell.x, cell.y, cell.z};
    Network::CVoskNetwork* pNetwork = nullptr;
    {
        std::shared_lock lock(m_lock);
        pNetwork = m_network;
    }
    if (pNetwork != nullptr) {
        // The host takes the item from the named slot, or else from anywhere starting at the selected one.
        m_interface->SendPendingSelection();
        pNetwork->Send(Network::kMsgBlockPlace, &place, Network::kSendAll, -1);
    }
    if (id == Terminal && IsHost()) {
        SetRespawnPoint(place.m_cell, data);
    }
}

// Death drops

double CPlayerPawn::RandomUnit() const
{
    const uint64_t bits = (m_game != nullptr && m_game->m_random) ? m_game->m_random() : Math::RandomU64();
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

// Called by the vitals under their own lock, from the pawn's update (which holds the pawn's lock) or from a death
// request on the network thread: so it takes the death position from the caller and never the pawn's lock.
Math::VectorInt3 CPlayerPawn::DropInventoryOnDeath(const Math::Vector4& position,
                                                   std::vector<Multiverse::ItemDropRecord>& drops)
{
    Math::Vector4 d = position;
    Physics::CPhysicalWorld* pStore = StoreOf(m_game);
    d.y += 1.0f;
    if (d.y >= static_cast<float>(kChunkHeight)) {
        d.y = kTopLayerMiddle;
    } else if (d.y < 0.0f) {
        d.y = kBottomLayerMiddle;
    }
    const Math::VectorInt3 deathCell{static_cast<int32_t>(d.x), static_cast<int32_t>(d.y), static_cast<int32_t>(d.z)};
    if (pStore == nullptr) {
        return deathCell;
    }
    // The 3 x 3 cells around the death point at its height, by the block store's own cell rule; a cell is free
    // when it holds air or water, or cannot be read.
    std::array<bool, 9> free = {};
    for (int i = -1; i <= 1; ++i) {
        for (int k = -1; k <= 1; ++k) {
            const float at[3] = {d.x + static_cast<float>(i), d.y, d.z + static_cast<float>(k)};
            Physics::BlockRef block;
            const bool found = pStore->GetBlock(at, block, false);
            free[(i + 1) * 3 + (k + 1)] = !found || block.m_blockId == Air || block.m_blockId == Water;
        }
    }
    free[4] = true;

    // The items leave the slots before they become drops, so they exist once: in the world, or (when no drop could
    // be made) back in their slot.
    PawnItemSlots taken;
    m_interface->Write([&](PawnItemSlots& slots) {
        taken = slots;
        slots.m_bar.fill(ItemSlot{});
        slots.m_grid.fill(ItemSlot{});
    });
    // The stack on the cursor falls with the rest.
    const ItemSlot held = m_interface->TakeHeld();
    bool heldDropped = false;
    PlaceDropNearby(held, free, d, drops, heldDropped);
    if (!heldDropped && held.m_count != 0) {
        m_interface->RestoreHeld(held);
    }
    std::array<bool, kItemBarSlotCount> barKept = {};
    std::array<bool, kGridSlotCount> gridKept = {};
    for (uint32_t s = 0; s < kItemBarSlotCount; ++s) {
        bool dropped = false;
        PlaceDropNearby(taken.m_bar[s], free, d, drops, dropped);
        barKept[s] = !dropped;
    }
    for (uint32_t s = 0; s < kGridSlotCount; ++s) {
        bool dropped = false;
        PlaceDropNearby(taken.m_grid[s], free, d, drops, dropped);
        gridKept[s] = !dropped;
    }
    m_interface->Write([&](PawnItemSlots& slots) {
        const auto giveBack = [](ItemSlot& slot, const ItemSlot& kept) {
            if (kept.m_count == 0) {
                return;
            }
            if (slot.m_count == 0) {
                slot = kept;
            } else if (slot.m_itemId == kept.m_itemId) {
                slot.m_count = static_cast<uint8_t>(std::min<int>(slot.m_count + kept.m_count, kStackLimit));
            }
        };
        for (uint32_t s = 0; s < kItemBarSlotCount; ++s) {
            if (barKept[s]) {
                giveBack(slots.m_bar[s], taken.m_bar[s]);
            }
        }
        for (uint32_t s = 0; s < kGridSlotCount; ++s) {
            if (gridKept[s]) {
                giveBack(slots.m_grid[s], taken.m_grid[s]);
            }
        }
    });
    return deathCell;
}

void CPlayerPawn::PlaceDropNearby(const ItemSlot& slot, const std::array<bool, 9>& free, const Math::Vector4& d,
                                  std::vector<Multiverse::ItemDropRecord>& drops, bool& dropped)
{
    dropped = false;
    if (slot.m_count == 0 || slot.m_itemId == 0) {
        return;
    }
    const CItemList* pList = GetItemList();
    const CItem* pType = pList != nullptr ? pList->FindItemType(static_cast<uint32_t>(slot.m_itemId)) : nullptr;
    if (pType == nullptr || pType->m_variantCount == 0 ||
        pType->Variant(pType->m_displayVariant).Vertices().empty()) {
        return;
    }
    const int32_t baseX = FloorToInt(d.x);
    const int32_t baseZ = FloorToInt(d.z);
    float ox = 0.0f;
    float oz = 0.0f;
    for (int draw = 0; draw < kScatterDraws; ++draw) {
        const auto x = static_cast<float>((RandomUnit() - 0.5) * kScatter);
        const auto z = static_cast<float>((RandomUnit() - 0.5) * kScatter);
        const int32_t i = FloorToInt(d.x + x) - baseX;
        const int32_t k = FloorToInt(d.z + z) - baseZ;
        if (free[(i + 1) * 3 + (k + 1)]) {
            ox = x;
            oz = z;
            break;
        }
    }
    Physics::CPhysicalWorld* pStore = StoreOf(m_game);
    if (pStore == nullptr) {
        return;
    }
    // A scattered point in a neighbouring chunk that is not loaded holds no drop; the centre, in the chunk the
    // player died in, is the nearest place that can.
    const float scattered[3] = {d.x + ox, d.y, d.z + oz};
    const float centre[3] = {d.x, d.y, d.z};
    Multiverse::ItemDropRecord record = {};
    Math::VectorInt3 key;
    if (pStore->SpawnItemDrop(scattered, slot.m_itemId, slot.m_count, record, key) ||
        pStore->SpawnItemDrop(centre, slot.m_itemId, slot.m_count, record, key)) {
        drops.push_back(record);
        dropped = true;
    }
}

void CPlayerPawn::LeaveDroppedSlots(const std::vector<ItemSlot>& drops)
{
    // The host dropped the stacks in the order held stack, bar, grid, one drop each, and kept those it could not
    // drop anywhere: the same walk over this copy empties exactly the stacks the drops name, in turn.
    size_t next = 0;
    const auto dropped = [&](const ItemSlot& slot) {
        if (slot.m_count == 0 || next >= drops.size() || drops[next] != slot) {
            return false;
        }
        ++next;
        return true;
    };
    const ItemSlot held = m_interface->TakeHeld();
    if (held.m_count != 0 && !dropped(held)) {
        m_interface->RestoreHeld(held);
    }
    m_interface->Write([&](PawnItemSlots& slots) {
        for (ItemSlot& slot : slots.m_bar) {
            if (dropped(slot)) {
                slot = ItemSlot{};
            }
        }
        for (ItemSlot& slot : slots.m_grid) {
            if (dropped(slot)) {
                slot = ItemSlot{};
            }
        }
    });
}

void CPlayerPawn::SpawnDropsInChunks(const PlayerVitalsKillPacket& kill)
{
    // Runs under the vitals' lock on the network thread; the pawn's lock is not needed (and, taken after the
    // vitals' lock, would invert the pawn-before-part order).
    std::vector<CItemDrops::SaveData> drops;
    std::vector<ItemSlot> stacks;
    drops.reserve(kill.m_dropCount);
    for (uint32_t n = 0; n < kill.m_dropCount; ++n) {
        Multiverse::ItemDropRecord record;
        std::copy_n(kill.m_drops.data() + n * kDropRecordSize, kDropRecordSize, record.begin());
        drops.push_back(CItemDrops::SaveData::FromRecord(record));
        stacks.push_back(ItemSlot{drops.back().m_count, drops.back().m_itemId});
    }
    LeaveDroppedSlots(stacks);
    Physics::CPhysicalWorld* pStore = StoreOf(m_game);
    if (pStore == nullptr) {
        return;
    }
    for (const CItemDrops::SaveData& drop : drops) {
        const Physics::BlockPosition p = Physics::ToBlockPosition(drop.m_position[0], drop.m_position[1],
                                                                  drop.m_position[2]);
        if (!p.valid) {
            continue;
        }
        pStore->WithChunkShared(p.key, [&](Physics::CPhysicsChunk& chunk) { chunk.m_itemDrops.Restore(drop); });
    }
}

}  // namespace Actors

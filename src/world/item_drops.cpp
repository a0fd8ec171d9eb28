/*
 * Holds the item drops lying in one physics chunk and moves, ages, saves and hands them out. Drops
 * sit in a map under a reader-writer lock, filed under a key that stays with a drop even when it
 * crosses into a neighbour chunk's store. Create, Restore and InsertData add drops; UpdatePass
 * steps them and, on a live host, also expires them and pushes them out of blocks, telling the
 * chunk's owner; TryPickups takes them out for a pawn. A drop's cell index, row and height
 * describe the same place and have to change together.
 */
#include "world/item_drops.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "blocks/item_list.h"
#include "blocks/item_receiver.h"
#include "gameinfo/save_file_io.h"
#include "world/physical_world.h"
#include "world/physics_chunk.h"
#include "world/played_world.h"

namespace Actors {

using Multiverse::PlayTimeStamp;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kRestAbove = 0.00001f;  // how far above a surface a drop comes to rest
constexpr float kGravity = 20.0f;
constexpr float kTerminalSpeed = 25.0f;
constexpr float kRiseSpeed = 2.5f;
constexpr float kPushMargin = 0.125f;
// What the face still holds when RayTest names none; PushOut then sends the raw shift instead of a
// face.
constexpr uint8_t kNoFace = 0xFF;

// Unpacks a cell index: x in the top four bits, z in the next four, and a low byte that counts
// down from the top row. 0x3A9B is x 3, z 10, y 255 - 155 = 100. One row up is therefore index -
// 1.
void CellCoordinates(uint16_t cell, int& lx, int& ly, int& lz)
{
    lx = cell >> 12;
    lz = (cell >> 8) & 15;
    ly = 255 - (cell & 0xFF);
}

// The drop's row from its height: floor(y) taken as a byte. Heights are finite; a value beyond the integer range
// would have no row, and takes the top one.
uint8_t LayerOf(float y)
{
    const float f = std::floor(y);
    // Written as a negated range so that NaN, which fails both comparisons, also ends up here
    // rather than in the cast.
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) {
        return 255;
    }
    return static_cast<uint8_t>(static_cast<int64_t>(f) & 0xFF);
}

bool IsLater(const PlayTimeStamp& stamp, const PlayTimeStamp& now)
{
    return stamp.m_seconds > now.m_seconds || (stamp.m_seconds == now.m_seconds && stamp.m_fraction > now.m_fraction);
}

// Faces 0 and 1 are -x and +x, 2 and 3 down and up, 4 and 5 -z and +z. A side face can lead into
// another chunk; the vertical ones stay in the column.
bool IsSideFace(uint8_t face)
{
    return face == 0 || face == 1 || face == 4 || face == 5;
}

// The neighbour slot and chunk-key step of a side face.
int NeighbourSlotOf(uint8_t face)
{
    switch (face) {
    case 0: return Physics::NeighbourNegX;
    case 1: return Physics::NeighbourPosX;
    case 4: return Physics::NeighbourNegZ;
    default: return Physics::NeighbourPosZ;
    }
}

// The default stands for face 5: the caller passes a face that crossed an edge, and MoveCell
// reports that for side faces alone.
Math::VectorInt3 NeighbourKeyOf(const Math::VectorInt3& key, uint8_t face)
{
    switch (face) {
    case 0: return {key.x - 1, key.y, key.z};
    case 1: return {key.x + 1, key.y, key.z};
    case 4: return {key.x, key.y, key.z - 1};
    default: return {key.x, key.y, key.z + 1};
    }
}

}  // namespace

// This form is also what KeyHash hashes and what the messages to the owner carry, so a change of
// field order here reaches saves, hashes and messages alike.
Multiverse::DropKeyRecord CItemDrops::Key::ToRecord() const
{
    App::CByteWriter writer;
    writer.I32(m_x);
    writer.I32(m_y);
    writer.I32(m_z);
    writer.U16(m_serial);
    Multiverse::DropKeyRecord record{};
    std::copy(writer.m_bytes.begin(), writer.m_bytes.end(), record.begin());
    return record;
}

CItemDrops::Key CItemDrops::Key::FromRecord(const uint8_t* pBytes)
{
    App::CByteReader reader({pBytes, Multiverse::DropKeyRecord{}.size()});
    Key key;
    reader.I32(key.m_x);
    reader.I32(key.m_y);
    reader.I32(key.m_z);
    reader.U16(key.m_serial);
    return key;
}

// FNV-1a over the key's record, except that each byte is sign-extended to 64 bits before the xor.
// Bytes from 0x80 up therefore flip the upper bits too, and the result differs from the plain
// hash.
size_t CItemDrops::KeyHash::operator()(const Key& key) const
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t byte : key.ToRecord()) {
        hash = (hash ^ static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(byte)))) * 0x100000001b3ull;
    }
    return static_cast<size_t>(hash);
}

Multiverse::ItemDropRecord CItemDrops::SaveData::ToRecord() const
{
    App::CByteWriter writer;
    writer.U8(m_valid);
    writer.U8(m_count);
    writer.F32(m_stamp.m_fraction);
    // A zero word that FromRecord reads and discards; both sides must keep it, or the fields after
    // it shift.
    writer.U32(0);
    writer.U64(m_stamp.m_seconds);
    writer.I32(m_itemId);
    writer.U16(m_cell);
    writer.F32(m_position[0]);
    writer.F32(m_position[1]);
    writer.F32(m_position[2]);
    const Multiverse::DropKeyRecord key = m_key.ToRecord();
    writer.Bytes(key.data(), key.size());
    Multiverse::ItemDropRecord record{};
    std::copy(writer.m_bytes.begin(), writer.m_bytes.end(), record.begin());
    return record;
}

CItemDrops::SaveData CItemDrops::SaveData::FromRecord(const Multiverse::ItemDropRecord& record)
{
    App::CByteReader reader(record);
    SaveData data;
    uint32_t reserved = 0;
    reader.U8(data.m_valid);
    reader.U8(data.m_count);
    reader.F32(data.m_stamp.m_fraction);
    reader.U32(reserved);
    reader.U64(data.m_stamp.m_seconds);
    reader.I32(data.m_itemId);
    reader.U16(data.m_cell);
    reader.F32(data.m_position[0]);
    reader.F32(data.m_position[1]);
    reader.F32(data.m_position[2]);
    data.m_key = Key::FromRecord(reader.Take(Multiverse::DropKeyRecord{}.size()).data());
    return data;
}

// Joins the height, which is kept apart as m_y, back into the position. Speed, yaw, age, fade and
// bob phase are not part of the saved form.
CItemDrops::SaveData CItemDrops::Data::ToSaveData() const
{
    SaveData save;
    save.m_valid = m_valid;
    save.m_count = m_count;
    save.m_stamp = m_stamp;
    save.m_itemId = m_itemId;
    save.m_cell = m_cell;
    save.m_position[0] = m_position[0];
    save.m_position[1] = m_y;
    save.m_position[2] = m_position[2];
    save.m_key = m_key;
    return save;
}

CItemDrops::CItemDrops(Physics::CPhysicsChunk& chunk)
    : m_chunkKey(chunk.m_key),
      m_chunkOrigin{static_cast<float>(chunk.m_origin.x), static_cast<float>(chunk.m_origin.y),
                    static_cast<float>(chunk.m_origin.z)},
      m_chunk(chunk)
{
    m_store.m_drops.max_load_factor(1.0f);
}

// Compares whole elapsed seconds: from 100.75 to 160.25 is 60 less one, so 59. A stamp later than
// now returns early, which also keeps the unsigned subtraction from wrapping.
bool CItemDrops::HasExpired(const PlayTimeStamp& stamp, const PlayTimeStamp& now)
{
    if (IsLater(stamp, now)) {
        return false;
    }
    uint64_t elapsed = now.m_seconds - stamp.m_seconds;
    if (now.m_fraction < stamp.m_fraction) {
        elapsed -= 1;
    }
    return elapsed >= kDropLifeSeconds;
}

// Narrowing to float can round the very largest draws up to exactly 1.
float CItemDrops::RandomUnit() const
{
    return static_cast<float>(static_cast<double>(m_chunk.m_random()) * 0x1p-64);
}

// Adds one drop and returns its saved form. The host alone stamps drops and checks their life;
// elsewhere the stamp keeps its default. A stored drop whose time is up is not inserted, and a
// default SaveData comes back.
CItemDrops::SaveData CItemDrops::Create(const SpawnRequest& request)
{
    const bool host = m_chunk.m_owner != nullptr && m_chunk.m_owner->IsHost();
    PlayTimeStamp now;
    if (host) {
        now = Multiverse::GetPlayedWorld().GetPlayTime();
        if (request.m_stamp.has_value() && HasExpired(*request.m_stamp, now)) {
            return SaveData{};
        }
    }

    Data data;
    data.m_count = request.m_count;
    data.m_itemId = request.m_itemId;
    data.m_cell = request.m_cell;
    data.m_layer = static_cast<uint8_t>(255 - (request.m_cell & 0xFF));
    data.m_y = request.m_position[1];
    data.m_yaw = request.m_randomYaw ? RandomUnit() * kTwoPi : 0.0f;
    if (host) {
        // A stored stamp later than the play time was made on a play time since lost: the drop counts as made now,
        // so it lies its full time from here rather than for as long as the old play time had reached.
        data.m_stamp = request.m_stamp.has_value() && !IsLater(*request.m_stamp, now) ? *request.m_stamp : now;
    }
    data.m_age = request.m_initialAge;
    data.m_bobPhase = request.m_randomBob ? RandomUnit() * kTwoPi : 0.0f;
    data.m_position[0] = request.m_position[0];
    data.m_position[2] = request.m_position[2];
    if (request.m_jitter) {
        // Shifts by -0.25 to 0.25 on each axis: a draw of 0.9 gives 0.45 - 0.25 = 0.2.
        data.m_position[2] += RandomUnit() * 0.5f - 0.25f;
        data.m_position[0] += RandomUnit() * 0.5f - 0.25f;
    }
    if (request.m_key.has_value()) {
        data.m_key = *request.m_key;
    } else {
        // A new drop is named after the chunk that makes it plus a serial number; the atomic step
        // keeps two threads from drawing the same one at once.
        data.m_key = Key{m_chunkKey.x, m_chunkKey.y, m_chunkKey.z, m_serial.fetch_add(1)};
    }

    {
        std::unique_lock lock(m_store.m_lock);
        // try_emplace leaves a drop already stored under this key as it was.
        m_store.m_drops.try_emplace(data.m_key, data);
    }
    NoteAdded();
    return data.ToSaveData();
}

void CItemDrops::Restore(const SaveData& record)
{
    if (record.m_valid == 0) {
        return;
    }
    for (float c : record.m_position) {
        if (!std::isfinite(c)) {
            return;  // not a point in the world: the record came damaged
        }
    }
    SpawnRequest request;
    request.m_itemId = record.m_itemId;
    request.m_count = record.m_count;
    request.m_cell = record.m_cell;
    std::copy(std::begin(record.m_position), std::end(record.m_position), request.m_position);
    request.m_key = record.m_key;
    request.m_stamp = record.m_stamp;
    Create(request);
}

// Fills a store directly, without a chunk: the stamp is taken as it stands and no owner is told.
void CItemDrops::InsertSaveData(Store& store, const SaveData& record)
{
    Data data;
    data.m_count = record.m_count;
    data.m_stamp = record.m_stamp;
    data.m_itemId = record.m_itemId;
    data.m_cell = record.m_cell;
    data.m_layer = static_cast<uint8_t>(255 - (record.m_cell & 0xFF));
    data.m_y = record.m_position[1];
    data.m_position[0] = record.m_position[0];
    data.m_position[2] = record.m_position[2];
    data.m_key = record.m_key;
    std::unique_lock lock(store.m_lock);
    store.m_drops.try_emplace(data.m_key, data);
}

// Takes a drop over whole, with its speed, age and fade, as a move between chunks or a returned
// remainder needs. The owner is told after the lock is released.
void CItemDrops::InsertData(const Data& data)
{
    {
        std::unique_lock lock(m_store.m_lock);
        m_store.m_drops.try_emplace(data.m_key, data);
    }
    NoteAdded();
}

void CItemDrops::NoteAdded()
{
    if (m_chunk.m_owner != nullptr) {
        m_chunk.m_owner->DropsAdded();
    }
}

void CItemDrops::DrawDrops(float dt)
{
    // The draw writes only the bob phase, which no other holder of the lock reads.
    std::shared_lock lock(m_store.m_lock);
    for (auto& entry : m_store.m_drops) {
        UpdateTransform(entry.second, dt);
    }
}

void CItemDrops::UpdateTransform(Data& data, float dt) const
{
    data.m_bobPhase += 2.0f * dt;
    const CItemList* pList = GetItemList();
    CItem* pType = pList != nullptr ? pList->FindItemType(static_cast<uint32_t>(data.m_itemId)) : nullptr;
    if (pType == nullptr) {
        return;
    }
    // Hovering 0.125 to 0.25 above the base, one bob every pi seconds, shrinking to nothing while it fades.
    const float position[3] = {data.m_position[0], data.m_y + 0.125f + (std::sin(data.m_bobPhase) + 1.0f) * 0.0625f,
                               data.m_position[2]};
    // A quarter of full size, so at fade 0.5 the scale is 0.125.
    pType->DrawPosed(position, data.m_yaw, (1.0f - data.m_fade) * 0.25f);
}

// Runs fn on the stored drop under the exclusive lock, so fn must not call a method that takes it
// again. The map keeps its own copy of the key: fn must leave data.m_key alone, or the two
// disagree.
bool CItemDrops::Visit(const Key& key, const std::function<void(Data&)>& fn)
{
    std::unique_lock lock(m_store.m_lock);
    auto found = m_store.m_drops.find(key);
    if (found == m_store.m_drops.end()) {
        return false;
    }
    fn(found->second);
    return true;
}

// Copying and erasing under one lock means that, of several callers after the same key, one gets
// the drop and the others get false.
bool CItemDrops::Take(const Key& key, Data& out)
{
    std::unique_lock lock(m_store.m_lock);
    auto found = m_store.m_drops.find(key);
    if (found == m_store.m_drops.end()) {
        return false;
    }
    out = found->second;
    m_store.m_drops.erase(found);
    return true;
}

// The lock is held for the whole walk, so fn must not use this store's locking methods; returning
// false from it ends the walk early.
void CItemDrops::ForEach(const std::function<bool(const Key&, const Data&)>& fn) const
{
    std::unique_lock lock(m_store.m_lock);
    for (const auto& [key, data] : m_store.m_drops) {
        const Key keyCopy = key;
        const Data dataCopy = data;
        if (!fn(keyCopy, dataCopy)) {
            return;
        }
    }
}

size_t CItemDrops::Count() const
{
    std::shared_lock lock(m_store.m_lock);
    return m_store.m_drops.size();
}

void CItemDrops::Clear()
{
    std::unique_lock lock(m_store.m_lock);
    m_store.m_drops.clear();
}

// Fading drops are written as well, with their valid flag at 0, and Restore skips them.
void CItemDrops::CollectSaveData(std::vector<Multiverse::ItemDropRecord>& out) const
{
    std::shared_lock lock(m_store.m_lock);
    out.clear();
    out.reserve(m_store.m_drops.size());
    for (const auto& entry : m_store.m_drops) {
        out.push_back(entry.second.ToSaveData().ToRecord());
    }
}

void CItemDrops::UpdatePass(float dt, bool host, bool live)
{
    if (Count() == 0) {
        return;  // and the play time, behind the universe's lock, is not read
    }
    // Read before the exclusive lock is taken, so the universe's lock is not taken inside this
    // one. A client passes a default stamp, which UpdateDrop leaves unread.
    const PlayTimeStamp now = host ? Multiverse::GetPlayedWorld().GetPlayTime() : PlayTimeStamp{};
    std::unique_lock lock(m_store.m_lock);
    for (auto it = m_store.m_drops.begin(); it != m_store.m_drops.end(); ++it) {
        // A step that removes its drop leaves the iterator dangling: the pass ends there.
        if (!UpdateDrop(it->first, it->second, dt, host, live, now)) {
            return;
        }
    }
}

// One step of one drop, in order: fade, expiry, push out of a block, fall, age, then row and cell
// from the new height. False means that the drop has left the map, after which neither key nor
// data may be touched.
bool CItemDrops::UpdateDrop(const Key& key, Data& data, float dt, bool host, bool live, const PlayTimeStamp& now)
{
    Physics::IChunkOwner* pOwner = m_chunk.m_owner;
    if (data.m_valid == 0) {
        data.m_fade += dt;
        if (data.m_fade >= 1.0f) {
            // The key is copied because the reference points into the node being erased.
            const Key erased = key;
            m_store.m_drops.erase(erased);
            return false;
        }
    }
    if (host && live) {
        // Testing for 1 and then clearing it sends the removal once; the drop then fades for a
        // second before it is erased.
        if (data.m_valid == 1 && HasExpired(data.m_stamp, now)) {
            data.m_valid = 0;
            if (pOwner != nullptr) {
                pOwner->SendDropRemoval(1, key.ToRecord(), Physics::SendToAll, -1);
            }
        }
        if (!PushOut(key, data)) {
            return false;
        }
    }
    if (live) {
        Fall(data, dt);
    }
    if (data.m_age < kDropPickupAge) {
        data.m_age += dt;
    }
    data.m_layer = LayerOf(data.m_y);
    // Keeps the column bits and rewrites the low byte: y 64.2 gives row 64 and low byte 191. The
    // column changes in PushOut and MoveToNeighbour instead.
    data.m_cell = static_cast<uint16_t>((data.m_cell & 0xFF00) + 255 - data.m_layer);
    return true;
}

// Gives the drop relative to the centre of the cell, so a point inside lies within -0.5 to 0.5.
// With chunk origin 16, x 19.75 and lx 3 the result is 0.25.
void CItemDrops::LocalPoint(const Data& data, int lx, int ly, int lz, float out[3]) const
{
    out[0] = data.m_position[0] - m_chunkOrigin[0] - 0.5f - static_cast<float>(lx);
    out[1] = data.m_y - m_chunkOrigin[1] - 0.5f - static_cast<float>(ly);
    out[2] = data.m_position[2] - m_chunkOrigin[2] - 0.5f - static_cast<float>(lz);
}

// Steps a cell index one column over and reports whether it left the chunk, in which case the
// index is the one in the neighbour. Vertical faces return the cell unchanged.
uint16_t CItemDrops::MoveCell(uint16_t cell, uint8_t face, bool& crossesEdge)
{
    const int lx = cell >> 12;
    const int lz = (cell >> 8) & 15;
    crossesEdge = false;
    switch (face) {
    case 0:
        crossesEdge = lx == 0;
        return static_cast<uint16_t>(cell - 4096);  // at lx 0 the 16-bit wrap lands on lx 15
    case 1:
        crossesEdge = lx == 15;
        return static_cast<uint16_t>(cell + 4096);
    case 4:
        crossesEdge = lz == 0;
        // z sits below x in the index, so a plain step at z 0 would borrow from x: 0x30xx - 256 is
        // 0x2Fxx, while + 3840 gives 0x3Fxx, z 15 at the same x.
        return static_cast<uint16_t>(crossesEdge ? cell + 3840 : cell - 256);
    case 5:
        crossesEdge = lz == 15;
        return static_cast<uint16_t>(crossesEdge ? cell - 3840 : cell + 256);
    default:
        return cell;
    }
}

// Frees a drop whose point lies inside a colliding block: the open faces are gathered, RayTest
// picks the way out, and the drop is moved and reported. False means that it now belongs to a
// neighbour chunk's store.
bool CItemDrops::PushOut(const Key& key, Data& data)
{
    int lx = 0;
    int ly = 0;
    int lz = 0;
    CellCoordinates(data.m_cell, lx, ly, lz);
    const BlockCell cell = m_chunk.ReadCell(data.m_cell);
    const CItemBlock* pType = FindBlockType(cell.m_blockId);
    float base[3];
    LocalPoint(data, lx, ly, lz, base);
    if (pType == nullptr || pType->m_dropsCollide == 0 || !pType->ContainsPoint(base, cell.m_data)) {
        return true;
    }

    // The faces the drop may leave by: those whose neighbour shows no solid face toward this cell.
    const int index = Physics::SnapshotIndex(lx, ly, lz);
    // Bit n stands for face n. Each test asks the neighbouring cell about the face turned this
    // way, so going -x asks for its +x bit, 2. One x step is 18 z rows of 256 (4608), which leaves
    // a border of one cell around the 16 by 16 chunk, so edge drops need no other chunk here.
    uint8_t open = 0;
    open |= m_chunk.IsFaceSolid(index - 4608, 2) ? 0 : 1;
    open |= m_chunk.IsFaceSolid(index + 4608, 1) ? 0 : 2;
    // The bottom and top rows have no cell beyond them, so that face stays closed.
    if (ly > 0) {
        open |= m_chunk.IsFaceSolid(index + 1, 8) ? 0 : 4;
    }
    if (ly < 255) {
        open |= m_chunk.IsFaceSolid(index - 1, 4) ? 0 : 8;
    }
    open |= m_chunk.IsFaceSolid(index - 256, 32) ? 0 : 16;
    open |= m_chunk.IsFaceSolid(index + 256, 16) ? 0 : 32;

    const float probe[3] = {base[0], base[1] + 0.125f, base[2]};
    float push[3] = {};
    uint8_t face = kNoFace;
    if (!pType->RayTest(open, probe, kPushMargin, cell.m_data, push, face)) {
        // Shut in on every side: onto the top of the cell.
        data.m_y = static_cast<float>(ly) + 1.0f + kRestAbove;
        if (ly < 255) {
            data.m_layer = static_cast<uint8_t>(data.m_layer + 1);
            data.m_cell = static_cast<uint16_t>(data.m_cell - 1);
        }
        return true;
    }

    bool leaves = false;
    for (int i = 0; i < 3; ++i) {
        // An offset of 0.375 pushed by 0.25 gives 0.625, past the cell's boundary at 0.5.
        const float moved = base[i] + push[i];
        leaves = leaves || moved < -0.5f || moved > 0.5f;
    }
    bool crossesEdge = false;
    // An up or down push leaves the cell as it is, since UpdateDrop derives the row from the
    // height afterwards.
    const uint16_t newCell = leaves && IsSideFace(face) ? MoveCell(data.m_cell, face, crossesEdge) : data.m_cell;
    CItemDrops* pTarget = nullptr;
    if (crossesEdge) {
        Physics::CPhysicsChunk* pNeighbour = m_chunk.m_neighbours[NeighbourSlotOf(face)];
        if (pNeighbour == nullptr) {
            return true;  // no store to take it yet: it stays until the neighbour is linked
        }
        pTarget = &pNeighbour->m_itemDrops;
    }
    // The drop is changed only from here on, so the early return above leaves it intact for
    // another try.
    data.m_cell = newCell;
    data.m_position[0] += push[0];
    data.m_y += push[1];
    data.m_position[2] += push[2];

    if (Physics::IChunkOwner* pOwner = m_chunk.m_owner) {
        if (face != kNoFace) {
            pOwner->SendDropPush(key.ToRecord(), face);
        } else {
            pOwner->SendDropShift(key.ToRecord(), push);
        }
    }
    if (pTarget != nullptr) {
        // Inserted before the erase because data refers into the node that goes. The neighbour's
        // lock is taken here while UpdatePass still holds this store's.
        pTarget->InsertData(data);
        const Key erased = key;
        m_store.m_drops.erase(erased);
        return false;
    }
    return true;
}

// Applies gravity, then walks down the column from the drop's own cell so that a fast drop is
// tested against each cell on its way. Landing or settling on a liquid zeroes dy, so the final
// addition keeps the corrected height.
void CItemDrops::Fall(Data& data, float dt) const
{
    int lx = 0;
    int ly = 0;
    int lz = 0;
    CellCoordinates(data.m_cell, lx, ly, lz);
    data.m_verticalSpeed = std::max(data.m_verticalSpeed - kGravity * dt, -kTerminalSpeed);
    float dy = data.m_verticalSpeed * dt;
    for (int u = 0; u <= ly; ++u) {
        const int bottom = ly - u;
        const auto floorY = static_cast<float>(bottom);
        // From y 64.3 with dy -1.5 the target is 62.8, so rows 64, 63 and 62 are examined; at row
        // 61 the target lies above the cell's top and the loop ends.
        if (data.m_y >= floorY && data.m_y + dy < floorY + 1.0f) {
            const uint16_t index = MakeCellIndex(lx, bottom, lz);
            const BlockCell cell = m_chunk.ReadCell(index);
            const CItemBlock* pType = FindBlockType(cell.m_blockId);
            if (pType == nullptr) {
                continue;
            }
            if (pType->m_dropsCollide != 0) {
                // h goes in as the distance of this step and on success is the distance down to
                // the surface, so m_y - h is the surface height.
                float h = std::fabs(dy);
                float point[3];
                LocalPoint(data, lx, bottom, lz, point);
                if (pType->GetWalkableHeight(point, cell.m_data, h)) {
                    data.m_verticalSpeed = 0.0f;
                    dy = 0.0f;
                    data.m_y = data.m_y - h + kRestAbove;
                    break;
                }
            } else if (pType->m_liquid != 0) {
                const int level = cell.m_data & 7;
                // index - 1 is the cell above. Level 7 puts the surface at 0.875, or at a full 1.0
                // when the same liquid continues above.
                const bool sameAbove = bottom < 255 && m_chunk.ReadCell(index - 1u).m_blockId == cell.m_blockId;
                const float surface = static_cast<float>(sameAbove ? level + 1 : level) * 0.125f;
                const float depth = data.m_y - floorY;
                // Under the surface the drop rises at a fixed speed and is held there once a step
                // would pass it: with the surface at 0.875, depth 0.85 and a step of 0.04, 0.89
                // becomes 0.875.
                if (depth < surface) {
                    data.m_verticalSpeed = kRiseSpeed;
                    dy = kRiseSpeed * dt;
                    if (depth + dy >= surface) {
                        data.m_verticalSpeed = 0.0f;
                        dy = 0.0f;
                        data.m_y = floorY + surface;
                    }
                } else if (depth + dy <= surface) {
                    data.m_verticalSpeed = 0.0f;
                    dy = 0.0f;
                    data.m_y = floorY + surface;
                }
            }
        } else if (data.m_y + dy >= floorY + 1.0f) {
            break;
        }
    }
    data.m_y += dy;
}

// Sets the drop just inside the cell beyond the face, knowing the face but not the exact push.
// Through face 0, x 19.3 becomes ceil(18.3) - 0.125 = 18.875; through face 1 it becomes 20.125.
// storeKey names the chunk whose store should hold the drop afterwards.
void CItemDrops::MoveToNeighbour(uint8_t face, Data& data, Math::VectorInt3& storeKey) const
{
    int lx = 0;
    int ly = 0;
    int lz = 0;
    CellCoordinates(data.m_cell, lx, ly, lz);
    storeKey = m_chunkKey;
    bool crossesEdge = false;
    switch (face) {
    case 0: data.m_position[0] = std::ceil(data.m_position[0] - 1.0f) - 0.125f; break;
    case 1: data.m_position[0] = std::floor(data.m_position[0] + 1.0f) + 0.125f; break;
    case 2:
        data.m_y = static_cast<float>(ly - 1) + 0.25f;
        // Down is + 1, because the low byte counts from the top row.
        data.m_cell = static_cast<uint16_t>(data.m_cell + 1);
        data.m_layer = static_cast<uint8_t>(data.m_layer - 1);
        return;
    case 3:
        data.m_y = static_cast<float>(ly + 1) + kRestAbove;
        data.m_cell = static_cast<uint16_t>(data.m_cell - 1);
        data.m_layer = static_cast<uint8_t>(data.m_layer + 1);
        return;
    case 4: data.m_position[2] = std::ceil(data.m_position[2] - 1.0f) - 0.125f; break;
    case 5: data.m_position[2] = std::floor(data.m_position[2] + 1.0f) + 0.125f; break;
    default: return;
    }
    data.m_cell = MoveCell(data.m_cell, face, crossesEdge);
    if (crossesEdge) {
        storeKey = NeighbourKeyOf(m_chunkKey, face);
    }
}

bool CItemDrops::ApplyPush(const Key& key, uint8_t face)
{
    Data moved;
    Math::VectorInt3 storeKey = m_chunkKey;
    {
        std::unique_lock lock(m_store.m_lock);
        auto found = m_store.m_drops.find(key);
        if (found == m_store.m_drops.end()) {
            return false;
        }
        MoveToNeighbour(face, found->second, storeKey);
        if (storeKey == m_chunkKey) {
            return true;
        }
        moved = found->second;
        m_store.m_drops.erase(found);
    }
    // Done after this store's lock is released, so the neighbour's is not taken inside it; the
    // local copy carries the drop across.
    Physics::GetPhysicalWorld().VisitChunk(
        storeKey, [&](Physics::CPhysicsChunk& neighbour) { neighbour.m_itemDrops.InsertData(moved); });
    return true;
}

// Gives the pawn the contents of one drop per call, the first in reach of which something fits.
// Keys are listed under the lock, and the giving is done without it.
bool CItemDrops::TryPickups(IItemReceiver& receiver, const float pawnPosition[3], float radius, float height,
                            Pickup& out)
{
    const CItemList* pList = GetItemList();
    if (pList == nullptr) {
        return false;
    }
    std::vector<Key> inReach;
    {
        std::unique_lock lock(m_store.m_lock);
        for (const auto& [key, data] : m_store.m_drops) {
            const float dx = data.m_position[0] - pawnPosition[0];
            const float dy = data.m_y + 0.125f - pawnPosition[1];
            const float dz = data.m_position[2] - pawnPosition[2];
            // The reach is a cylinder around the pawn's position, widened by 0.125: a radius of
            // 0.5 reaches 0.625. Drops younger than kDropPickupAge are passed over.
            if (data.m_age >= kDropPickupAge && std::sqrt(dx * dx + dz * dz) <= radius + 0.125f &&
                std::fabs(dy) <= height + 0.125f) {
                inReach.push_back(key);
            }
        }
    }
    // Each drop leaves the store before its items go to the pawn, and what did not fit comes back: the pawn's
    // containers are never filled while this store's lock is held (a pawn that drops an item holds its own lock and
    // then takes this one), and no item exists twice or vanishes.
    for (const Key& key : inReach) {
        Data taken;
        // The lock was released after the listing, so the drop may be gone by now.
        if (!Take(key, taken)) {
            continue;
        }
        CItem* pType = pList->FindItemType(static_cast<uint32_t>(taken.m_itemId));
        uint8_t barSlot = kAnyBarSlot;
        // The min keeps the subtraction below from wrapping, should GiveTo answer more than it was
        // given. An unknown type counts as nothing taken.
        const uint8_t left = pType != nullptr
                                 ? std::min(pType->GiveTo(receiver, taken.m_count, barSlot), taken.m_count)
                                 : taken.m_count;
        const auto count = static_cast<uint8_t>(taken.m_count - left);
        if (left != 0) {
            taken.m_count = left;
            // The remainder goes back under its old key, with its age and stamp.
            InsertData(taken);
        }
        if (count == 0 && left != 0) {
            continue;  // nothing fitted: it stays for another pawn
        }
        out = Pickup{};
        out.m_barSlot = barSlot;
        out.m_taken = taken.ToSaveData();
        // From 10 items with room for 6, left is 4: m_taken counts 6 and m_rest 4.
        out.m_taken.m_count = count;
        out.m_remains = left != 0;
        if (out.m_remains) {
            out.m_rest = taken.ToSaveData();
        }
        return true;
    }
    return false;
}

}  // namespace Actors

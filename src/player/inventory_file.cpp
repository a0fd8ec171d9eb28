// The host's "/inventory" file of each player of a world: the grid, the item bar with its selection and the
// credits. Version 1 (233 bytes): u16 version 1, u16 marker 1, the 180-byte grid, u16 marker 0, the 41-byte item bar,
// u16 marker 0, i32 credits. Version 0 (223 bytes) has the grid and the bar alone and is rewritten as version 1 at
// once.
//
// A block is taken only when it is whole, its marker is the expected one and every slot in it holds at most a stack;
// the first block that fails ends the reading (what came before stays). A file of a version this program does not
// know, or a version-0 file that is damaged, is set aside (".bad") before a new one is written.

#include <mutex>

#include "blocks/item_id.h"
#include "core/debug_log.h"
#include "core/utf.h"
#include "gameinfo/save_file_io.h"
#include "player/player_interface.h"
#include "player/user_files.h"
#include "util/file_posix.h"
#include "util/save_paths.h"

namespace Actors {

namespace {

constexpr uint16_t kInventoryVersion = 1;
constexpr uint16_t kGridMarker = 1;
constexpr uint16_t kBlockMarker = 0;
constexpr size_t kGridBytes = kGridSlotCount * 5;
constexpr size_t kBarBytes = 1 + kItemBarSlotCount * 5;
constexpr size_t kMaxInventoryFile = 4096;

// Slots as stored, each at most a stack; an empty count empties the slot.
bool ReadSlotBlock(App::CByteReader& in, std::span<ItemSlot> out)
{
    const std::span<const uint8_t> bytes = in.Take(out.size() * 5);
    if (bytes.empty()) {
        return false;
    }
    std::vector<ItemSlot> slots(out.size());
    ReadSlots(bytes.data(), slots);
    for (ItemSlot& slot : slots) {
        if (slot.m_count > kStackLimit) {
            return false;
        }
        if (slot.m_count == 0) {
            slot.m_itemId = 0;
        }
    }
    std::copy(slots.begin(), slots.end(), out.begin());
    return true;
}

bool ReadBar(App::CByteReader& in, PawnItemSlots& slots)
{
    uint8_t selected = 0;
    PawnItemSlots read = slots;
    if (in.Remaining() < kBarBytes || !in.U8(selected) || selected >= kItemBarSlotCount ||
        !ReadSlotBlock(in, read.m_bar)) {
        return false;
    }
    slots.m_selected = selected;
    slots.m_bar = read.m_bar;
    return true;
}

bool Marker(App::CByteReader& in, uint16_t expected)
{
    uint16_t marker = 0;
    return in.U16(marker) && marker == expected;
}

}  // namespace

std::vector<uint8_t> WriteInventoryRecord(const PawnItemSlots& slots)
{
    std::vector<uint8_t> grid(kGridBytes);
    WriteSlots(slots.m_grid, grid.data());
    std::vector<uint8_t> bar(kBarBytes - 1);
    WriteSlots(slots.m_bar, bar.data());
    App::CByteWriter out;
    out.U16(kInventoryVersion);
    out.U16(kGridMarker);
    out.Bytes(grid.data(), grid.size());
    out.U16(kBlockMarker);
    out.U8(slots.m_selected);
    out.Bytes(bar.data(), bar.size());
    out.U16(kBlockMarker);
    out.I32(slots.m_credits);
    return std::move(out.m_bytes);
}

bool ReadInventoryRecord(std::span<const uint8_t> bytes, PawnItemSlots& slots)
{
    App::CByteReader in(bytes);
    uint16_t version = 0xFFFF;
    if (!in.U16(version) || version != kInventoryVersion) {
        return false;
    }
    // Each block on its own: a damaged block ends the reading, the blocks before it stay.
    PawnItemSlots read = slots;
    uint16_t gridMarker = 0xFFFF;
    if (in.U16(gridMarker) && gridMarker <= kGridMarker && ReadSlotBlock(in, read.m_grid)) {
        slots.m_grid = read.m_grid;
        if (Marker(in, kBlockMarker) && ReadBar(in, slots) && Marker(in, kBlockMarker)) {
            in.I32(slots.m_credits);
        }
    }
    return true;
}

bool CPlayerInterface::WriteInventoryFile(const std::u16string& userFolder, const std::u16string& filePath)
{
    if (!EnsureUserFolder(userFolder) || SaveFileAt(filePath) == SaveFileState::kOther) {
        return false;
    }
    return App::WriteSaveFile(filePath, WriteInventoryRecord(m_slots), Util::OpenFailure::kRefuse);
}

bool CPlayerInterface::LoadInventoryFile(const std::u16string& name)
{
    std::unique_lock lock(m_lock);
    const std::u16string userFolder = UserFolderOf(name);
    if (userFolder.empty()) {
        return false;
    }
    const std::u16string path = userFolder + std::u16string(Util::kInventorySuffix);
    std::vector<uint8_t> bytes;
    switch (ReadUserFile(path, kMaxInventoryFile, bytes)) {
    case UserFileRead::kAbsent:
        return WriteInventoryFile(userFolder, path);
    case UserFileRead::kRefused:
        return false;
    case UserFileRead::kRead:
        break;
    }
    m_changed = 1;
    if (ReadInventoryRecord(bytes, m_slots)) {
        return true;
    }
    App::CByteReader in(bytes);
    uint16_t version = 0xFFFF;
    in.U16(version);
    PawnItemSlots read = m_slots;
    if (version == 0 && ReadSlotBlock(in, read.m_grid) && ReadBar(in, read)) {
        m_slots.m_grid = read.m_grid;
        m_slots.m_bar = read.m_bar;
        m_slots.m_selected = read.m_selected;
        return WriteInventoryFile(userFolder, path);
    }
    DebugLog(kLogError, kLogChannelGeneral, "Inventory file %s cannot be read; it is kept beside",
             Util::WideToUtf8(path).c_str());
    if (App::SetAsideBadFile(path).empty()) {
        return false;
    }
    return WriteInventoryFile(userFolder, path);
}

bool CPlayerInterface::SaveInventoryFile(const std::u16string& name)
{
    std::shared_lock lock(m_lock);
    const std::u16string userFolder = UserFolderOf(name);
    if (userFolder.empty()) {
        return false;
    }
    return WriteInventoryFile(userFolder, userFolder + std::u16string(Util::kInventorySuffix));
}

}  // namespace Actors

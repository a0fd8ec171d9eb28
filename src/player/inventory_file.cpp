// The host's "/inventory" file of each player of a world: the grid, the item bar with its selection and the
// credits. Version 1 (233 bytes): u16 version 1, u16 marker 1, the 180-byte grid, u16 marker 0, the 41-byte item bar,
// u16 marker 0, i32 credits. Version 0 (223 bytes) has the grid and the bar alone and is rewritten as version 1 at
// once.
//
// Each block is read by its own marker, and each slot on its own: a block whose marker is wrong, a slot that holds
// more than a stack or an item that does not exist, or a selection past the bar is refused alone, and the file's
// bytes stay where the layout puts them, so everything else still loads. A file cut short keeps its whole slots and
// blocks (a slot cut short ends it), and bytes past the last block are refused too. Whatever was refused, a copy of
// the damaged file is kept (".bad") before the file is written again with what was kept; a file of a version this
// program does not know, and one of nothing but zeros, is set aside the same way.

#include <mutex>
#include <string>
#include <string_view>

#include "blocks/item_id.h"
#include "core/utf.h"
#include "gameinfo/save_file_io.h"
#include "player/player_interface.h"
#include "player/user_files.h"
#include "util/file_notice.h"
#include "util/file_posix.h"
#include "util/save_paths.h"

namespace Actors {

namespace {

constexpr uint16_t kInventoryVersion = 1;
constexpr uint16_t kGridMarker = 1;
constexpr uint16_t kBlockMarker = 0;
constexpr size_t kSlotBytes = 5;
constexpr size_t kGridBytes = kGridSlotCount * kSlotBytes;
constexpr size_t kBarBytes = 1 + kItemBarSlotCount * kSlotBytes;
constexpr size_t kMaxInventoryFile = 4096;

// What a read refused, in words for the notice line.
class CDamage {
public:
    void Add(const std::string& what)
    {
        if (!m_text.empty()) {
            m_text += ", ";
        }
        m_text += what;
    }
    std::string m_text;
};

// The slots of a block as stored, each taken on its own: a slot that is not sound is left empty. A block cut short
// keeps its whole slots; the others keep what they held.
void ReadSlotBlock(App::CByteReader& in, std::span<ItemSlot> out, const char* block, CDamage& damage)
{
    uint32_t refused = 0;
    size_t taken = 0;
    for (ItemSlot& target : out) {
        const std::span<const uint8_t> bytes = in.Take(kSlotBytes);
        if (bytes.empty()) {
            // The 1 to 4 bytes of a slot cut short end the file: read as the next block, they would pass for its
            // marker or the bar's selection.
            in.Take(in.Remaining());
            break;
        }
        ++taken;
        ItemSlot slot;
        ReadSlots(bytes.data(), std::span<ItemSlot>(&slot, 1));
        if (!IsSoundStoredSlot(slot.m_count, slot.m_itemId)) {
            ++refused;
            slot = ItemSlot{};
        }
        if (slot.m_count == 0) {
            slot.m_itemId = 0;
        }
        target = slot;
    }
    if (refused != 0) {
        damage.Add(std::to_string(refused) + " " + block + " slot" + (refused == 1 ? "" : "s") +
                   " with more than a stack or an unknown item");
    }
    if (taken < out.size()) {
        damage.Add(std::string("the ") + block + " is cut short after " + std::to_string(taken) + " slots");
    }
}

void ReadGrid(App::CByteReader& in, PawnItemSlots& slots, CDamage& damage)
{
    ReadSlotBlock(in, slots.m_grid, "grid", damage);
}

// The bar's selection and slots; a selection past the bar keeps the current one.
void ReadBar(App::CByteReader& in, PawnItemSlots& slots, CDamage& damage)
{
    uint8_t selected = 0;
    if (!in.U8(selected)) {
        damage.Add("the item bar is missing");
        return;
    }
    if (selected < kItemBarSlotCount) {
        slots.m_selected = selected;
    } else {
        damage.Add("the item-bar selection " + std::to_string(selected) + " is past the bar");
    }
    ReadSlotBlock(in, slots.m_bar, "item-bar", damage);
}

// "the grid is", "the credits are".
std::string BlockIs(std::string_view block, bool plural)
{
    return "the " + std::string(block) + (plural ? " are" : " is");
}

// A block behind a marker: read when the marker is one the block may carry, else skipped whole and refused.
template <typename ReadFn>
void ReadMarkedBlock(App::CByteReader& in, uint16_t highestMarker, size_t blockBytes, const char* block, bool plural,
                     CDamage& damage, ReadFn&& read)
{
    uint16_t marker = 0;
    if (!in.U16(marker)) {
        in.Take(in.Remaining());  // a marker cut short ends the file as a slot does
        damage.Add(BlockIs(block, plural) + " missing");
        return;
    }
    if (marker > highestMarker) {
        damage.Add("the " + std::string(block) + (plural ? " have" : " has") + " the unknown marker " +
                   std::to_string(marker));
        in.Take(std::min(blockBytes, in.Remaining()));
        return;
    }
    read();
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

bool ReadInventoryRecord(std::span<const uint8_t> bytes, PawnItemSlots& slots, std::string* pDamage)
{
    App::CByteReader in(bytes);
    uint16_t version = 0xFFFF;
    if (!in.U16(version) || version > kInventoryVersion) {
        return false;
    }
    CDamage damage;
    if (version == 0) {
        ReadGrid(in, slots, damage);
        ReadBar(in, slots, damage);
    } else {
        ReadMarkedBlock(in, kGridMarker, kGridBytes, "grid", false, damage, [&] { ReadGrid(in, slots, damage); });
        ReadMarkedBlock(in, kBlockMarker, kBarBytes, "item bar", false, damage, [&] { ReadBar(in, slots, damage); });
        ReadMarkedBlock(in, kBlockMarker, 4, "credits", true, damage, [&] {
            if (!in.I32(slots.m_credits)) {
                in.Take(in.Remaining());
                damage.Add("the credits are cut short");
            }
        });
    }
    if (!in.AtEnd()) {
        damage.Add(std::to_string(in.Remaining()) + " bytes past its end");
    }
    if (pDamage != nullptr) {
        *pDamage = std::move(damage.m_text);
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
    const UserFileRead read = ReadUserFile(path, kMaxInventoryFile, bytes);
    switch (read) {
    case UserFileRead::kAbsent:
        return WriteInventoryFile(userFolder, path);
    case UserFileRead::kRefused:
        return false;
    case UserFileRead::kRead:
    case UserFileRead::kTooLarge:
        break;
    }
    m_changed = 1;
    std::string damage;
    // A file whose blocks were lost reads as zeros, which would pass for an empty version-0 inventory.
    if (read == UserFileRead::kTooLarge || App::IsAllZeros(bytes) || !ReadInventoryRecord(bytes, m_slots, &damage)) {
        const std::string problem =
            read == UserFileRead::kTooLarge ? std::string("is far too large to be an inventory file")
            : App::IsAllZeros(bytes)        ? std::string("is all zeros")
            : bytes.size() < 2              ? std::string("is cut short")
                                            : "has the unknown version " + std::to_string(bytes[0] | bytes[1] << 8);
        if (App::SetAsideBadFile(path, problem, "the player starts with a new inventory").empty()) {
            return false;
        }
        return WriteInventoryFile(userFolder, path);
    }
    if (!damage.empty()) {
        // The copy comes first: the file is written again at once with what was kept, and at every save after.
        if (!App::KeepBadCopy(path, "is damaged: " + damage,
                              "only that is refused; the rest of the inventory is loaded and the file written again")) {
            return false;
        }
        return WriteInventoryFile(userFolder, path);
    }
    const bool older = bytes[0] == 0 && bytes[1] == 0;
    return older ? WriteInventoryFile(userFolder, path) : true;
}

bool CPlayerInterface::InventoryFileOf(const std::u16string& name, UserFileSave& file) const
{
    std::shared_lock lock(m_lock);
    file.m_folder = UserFolderOf(name);
    if (file.m_folder.empty()) {
        return false;
    }
    file.m_path = file.m_folder + std::u16string(Util::kInventorySuffix);
    file.m_bytes = WriteInventoryRecord(m_slots);
    return true;
}

bool CPlayerInterface::SaveInventoryFile(const std::u16string& name)
{
    UserFileSave file;
    return InventoryFileOf(name, file) && WriteUserFile(file);
}

}  // namespace Actors

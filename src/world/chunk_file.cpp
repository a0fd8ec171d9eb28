/*
 * Turns one chunk column into a tagged byte stream and back, and takes the blocks, drops and
 * creatures of a chunk message. Loading reads the whole file, parses it into a ParsedChunkFile and
 * hands the contents to the coding words and the callbacks only once every check has passed.
 * Saving goes the other way: BuildFile copies the attached sources, writes the sections in memory,
 * and Save passes the finished bytes to the save writer. The pointers and callbacks must be set
 * before a call, and those left unset are skipped, except that a message needs the coding words.
 * The reader and the writer here must change together, since a section carries no length of its
 * own.
 */
#include "world/chunk_file.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "gameinfo/save_file_io.h"
#include "core/debug_log.h"
#include "core/utf.h"
#include "blocks/item_id.h"
#include "util/file_notice.h"
#include "util/file_system.h"
#include "util/save_paths.h"
#include "world/chunk_coding.h"
#include "world/item_drops.h"
#include "world/played_world.h"

namespace Multiverse {

namespace {

// Cell, block id and steps left, added up field by field because they are written one by one
// without padding; a sizeof of the entry could come out larger and refuse a sound file.
constexpr size_t kGrowthRecordBytes = 2 + 2 + 1;
// A cell index and then the raw storage bytes. ParseSections reads sizeof m_bytes per record but
// checks the count against this size, so the two agree only while m_bytes fills the whole struct.
constexpr size_t kStorageRecordBytes = 2 + sizeof(Actors::BlockStorageData);

// Widening char by char is enough here, as the digits and the minus sign are ASCII and have the
// same values in UTF-16.
std::u16string Decimal(int32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// Everything a file holds, gathered before any of it is handed on.
struct ParsedChunkFile {
    // The header and block flags make those two sections mandatory. The drop flag only tells Load
    // whether m_dropSerial came from the file or is still the default.
    bool m_hasHeader = false;
    bool m_hasBlocks = false;
    bool m_hasDrops = false;
    PlayTimeStamp m_playTime;
    uint8_t m_state = 255;
    uint16_t m_dropSerial = 0;
    std::vector<uint32_t> m_words;
    std::vector<GrowthEntry> m_growth;
    std::vector<StorageEntry> m_storages;
    std::vector<ItemDropRecord> m_drops;
    std::vector<LostRecord> m_losts;
    // Slots and drops refused one by one do not fail the file; the two counts make Load keep a
    // copy of it before the contents are used.
    uint32_t m_refusedStorageSlots = 0;
    uint32_t m_refusedDrops = 0;
};

// A drop record as only damage writes it: a flag that is neither live nor fading, or a live drop of no units, of
// more than a stack or of an item that does not exist, stamped with a fraction of a second that cannot be, or lying
// at no point of the world.
bool IsGarbageDrop(const ItemDropRecord& record)
{
    // The order of the tests matters: the flag is judged first, because the remaining fields are
    // only held to account for a live drop.
    const Actors::CItemDrops::SaveData drop = Actors::CItemDrops::SaveData::FromRecord(record);
    if (drop.m_valid > 1) {
        return true;
    }
    if (drop.m_valid == 0) {
        return false;  // a fading drop, which no reader restores
    }
    // The finite test is needed beside the range test, since a NaN fraction compares false with
    // both 0 and 1 and would otherwise pass.
    const float fraction = drop.m_stamp.m_fraction;
    const bool placed =
        std::all_of(std::begin(drop.m_position), std::end(drop.m_position), [](float c) { return std::isfinite(c); });
    return drop.m_count == 0 || !Actors::IsSoundStoredSlot(drop.m_count, drop.m_itemId) || !std::isfinite(fraction) ||
           fraction < 0.0f || fraction >= 1.0f || !placed;
}

// A storage's slots as an inventory's are checked: a slot of more than a stack or of an item that does not exist is
// emptied, so that damage never reaches a player's inventory. Answers how many were.
uint32_t EmptyUnsoundSlots(Actors::BlockStorageData& storage)
{
    // The slots are replaced in place, so the caller must run this before it stores or hands on
    // the record. The other slots keep their contents and their positions.
    uint32_t emptied = 0;
    for (uint32_t slot = 0; slot < Actors::kStorageSlots; ++slot) {
        const Actors::InvSlot value = storage.GetSlot(slot);
        if (!Actors::IsSoundStoredSlot(value.m_count, value.m_itemId)) {
            storage.SetSlot(slot, Actors::InvSlot{});
            ++emptied;
        }
    }
    return emptied;
}

// Parses every section; on failure names what was wrong.
bool ParseSections(std::span<const uint8_t> bytes, ParsedChunkFile& file, const char*& problem)
{
    // Sections may come in any order. Growth, storage, drop and creature sections append when
    // repeated, while a second header or block section replaces the first. On failure the file
    // struct is left partly filled and must be thrown away; the problem text is a string literal,
    // so the pointer stays valid after the return.
    App::CByteReader reader(bytes);
    while (!reader.AtEnd()) {
        uint16_t tag = 0;
        // The second half of the section header is read only to step over it; its value is not
        // checked.
        uint16_t unused = 0;
        if (!reader.U16(tag) || !reader.U16(unused)) {
            problem = "a section is cut short";
            return false;
        }
        switch (tag) {
        case CChunkFile::kTagHeader:
            if (!reader.F32(file.m_playTime.m_fraction) || !reader.U32(file.m_playTime.m_reserved) ||
                !reader.U64(file.m_playTime.m_seconds) || !reader.U8(file.m_state)) {
                problem = "the header is cut short";
                return false;
            }
            file.m_hasHeader = true;
            break;
        case CChunkFile::kTagBlocks: {
            uint16_t count = 0;
            // The count is checked against the bytes left before the resize, so a false count can
            // neither cause a large allocation nor let the reads below run out. A count of 3 needs
            // 12 more bytes.
            if (!reader.U16(count) || static_cast<size_t>(count) * 4 > reader.Remaining()) {
                problem = "the block section is cut short";
                return false;
            }
            file.m_words.resize(count);
            for (uint32_t& word : file.m_words) {
                reader.U32(word);
            }
            file.m_hasBlocks = true;
            break;
        }
        case CChunkFile::kTagGrowth: {
            uint16_t count = 0;
            // With the whole section known to be there, the reads in the loop need no checks of
            // their own. Three records need 15 bytes; with 14 left the file is refused.
            if (!reader.U16(count) || count * kGrowthRecordBytes > reader.Remaining()) {
                problem = "the growth section is cut short";
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                GrowthEntry entry;
                reader.U16(entry.m_cell);
                reader.U16(entry.m_growth.m_blockId);
                reader.U8(entry.m_growth.m_stepsLeft);
                file.m_growth.push_back(entry);
            }
            break;
        }
        case CChunkFile::kTagStorages: {
            uint16_t count = 0;
            if (!reader.U16(count) || count * kStorageRecordBytes > reader.Remaining()) {
                problem = "the storage section is cut short";
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                StorageEntry entry;
                reader.U16(entry.m_cell);
                reader.Bytes(entry.m_storage.m_bytes, sizeof(entry.m_storage.m_bytes));
                // Unsound slots are emptied before the entry is stored, so Load hands on storages
                // that have already been through the check.
                file.m_refusedStorageSlots += EmptyUnsoundSlots(entry.m_storage);
                file.m_storages.push_back(entry);
            }
            break;
        }
        case CChunkFile::kTagDrops: {
            uint8_t count = 0;
            // The serial stands in every drop section, and the last one read wins. BuildFile
            // writes the same value into each, so splitting the drops over sections does not
            // change it.
            if (!reader.U8(count) || !reader.U16(file.m_dropSerial) ||
                count * sizeof(ItemDropRecord) > reader.Remaining()) {
                problem = "the item-drop section is cut short";
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                ItemDropRecord record;
                reader.Bytes(record.data(), record.size());
                // A damaged record is counted and left out while the reader goes on to the next;
                // its bytes were already consumed, so the records after it stay aligned.
                if (IsGarbageDrop(record)) {
                    ++file.m_refusedDrops;
                } else {
                    file.m_drops.push_back(record);
                }
            }
            file.m_hasDrops = true;
            break;
        }
        case CChunkFile::kTagLosts: {
            uint8_t count = 0;
            if (!reader.U8(count) || count * sizeof(LostRecord) > reader.Remaining()) {
                problem = "the creature section is cut short";
                return false;
            }
            for (uint32_t i = 0; i < count; ++i) {
                LostRecord record;
                reader.Bytes(record.data(), record.size());
                file.m_losts.push_back(record);
            }
            break;
        }
        default:
            // Without a length in the section header there is no way to step over an unknown
            // section, so the whole file is refused. A new tag therefore makes a file unreadable
            // to a reader that lacks its case.
            problem = "it holds an unknown section tag";
            return false;
        }
    }
    if (!file.m_hasHeader || !file.m_hasBlocks) {
        problem = "its header or block section is missing";
        return false;
    }
    if (file.m_state > 2) {
        problem = "its state byte is not a chunk state";
        return false;
    }
    // Checked after the loop, so that the test sees the words that will really be handed on, even
    // when a later block section replaced an earlier one.
    if (!CChunkCoding::IsWholeChunk(file.m_words)) {
        problem = "its blocks do not decode to one whole chunk";
        return false;
    }
    return true;
}

// Four bytes open each section: the tag and a zero that ParseSections reads and ignores.
void SectionHeader(App::CByteWriter& writer, uint16_t tag)
{
    writer.U16(tag);
    writer.U16(0);
}

}  // namespace

// For the key (-1, 0, -9) the region folder is "r0_0_-1" and the file "-1_0_-9.chk": -1 / 8
// truncates to 0 and -9 / 8 to -1. Changing the rounding would look for existing files in other
// folders.
std::u16string CChunkFile::MakePath(const std::u16string& worldFolder, const Math::VectorInt3& key)
{
    const std::u16string regions = worldFolder + std::u16string(Util::kRegionsSuffix);
    const std::u16string region =
        regions + u"r" + Decimal(key.x / 8) + u"_" + Decimal(key.y / 8) + u"_" + Decimal(key.z / 8);
    // A folder that cannot be made shows up as a failed open right after.
    Util::EnsureFolder(regions);
    Util::EnsureFolder(region);
    return region + u"/" + Decimal(key.x) + u"_" + Decimal(key.y) + u"_" + Decimal(key.z) + u".chk";
}

// Takes the name apart from the front. "-1_0_-9.chk" loses its suffix, then "-1", "_0" and "_-9",
// and nothing is left over, so it matches.
bool CChunkFile::IsChunkFileName(std::string_view name)
{
    constexpr std::string_view kSuffix = ".chk";
    if (!name.ends_with(kSuffix)) {
        return false;
    }
    name.remove_suffix(kSuffix.size());
    // Three decimal numbers, each with an optional minus sign, joined by "_".
    for (int number = 0; number < 3; ++number) {
        if (number > 0) {
            if (name.empty() || name.front() != '_') {
                return false;
            }
            name.remove_prefix(1);
        }
        if (!name.empty() && name.front() == '-') {
            name.remove_prefix(1);
        }
        const size_t digits = name.find_first_not_of("0123456789");
        // No character other than a digit means that the number runs to the end of the name, as
        // the third one should. A lone minus sign or an empty rest gives a count of 0 and is
        // refused.
        const size_t count = digits == std::string_view::npos ? name.size() : digits;
        if (count == 0) {
            return false;
        }
        name.remove_prefix(count);
    }
    // Whatever follows the third number refuses the name: "1_2_3_4.chk" still has "_4" left here.
    return name.empty();
}

std::u16string CChunkFile::MakePath(const Math::VectorInt3& key)
{
    return MakePath(GetPlayedWorld().GetFolder(), key);
}

bool CChunkFile::LoadFromPacket(const ChunkPayload& payload)
{
    // With no place to put the words, nothing else of the message is taken either, so drops and
    // creatures are not delivered without their chunk.
    if (payload.m_blockBytes.empty() || m_codingWords == nullptr) {
        return false;
    }
    std::vector<uint32_t> words(payload.m_blockBytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        const uint8_t* b = &payload.m_blockBytes[i * 4];
        // Put together by shifts, the words come out the same on a host of either byte order: the
        // bytes 01 02 00 00 give 0x0201, which is 513. The casts come before the shifts because a
        // byte promoted to int could overflow when shifted by 24.
        words[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                   static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    // A peer's stream that would leave cells unwritten or name codes that do not exist is refused whole.
    if (!CChunkCoding::IsWholeChunk(words)) {
        DebugLog(kLogError, kLogChannelNetwork, "Chunk data refused: its blocks do not decode to one whole chunk");
        return false;
    }
    *m_codingWords = std::move(words);
    // The records follow only after the words are accepted and in place. A message changes neither
    // the play time, the file state nor the drop serial.
    if (payload.m_hasDrops && m_onItemDrop) {
        for (const ItemDropRecord& record : payload.m_drops) {
            m_onItemDrop(record);
        }
    }
    if (payload.m_hasLosts && m_onLost) {
        for (const LostRecord& record : payload.m_losts) {
            m_onLost(record);
        }
    }
    return true;
}

bool CChunkFile::Load(const std::u16string& path)
{
    std::vector<uint8_t> bytes;
    // Only a file that was read and found wrong is set aside. One that could not be read may be
    // sound, so it stays where it is, and an absent one returns without a notice.
    switch (App::ReadSaveFile(path, kMaxFileBytes, bytes)) {
    case App::FileReadResult::kAbsent:
        return false;
    case App::FileReadResult::kUnreadable:
        Util::FileNotice(path, "cannot be read", "the chunk is generated instead and the file left as it is");
        return false;
    case App::FileReadResult::kTooLarge:
        App::SetAsideBadFile(path, "is far too large to be a chunk file", "the chunk is generated instead");
        return false;
    case App::FileReadResult::kOk:
        break;
    }

    ParsedChunkFile parsed;
    const char* problem = "";
    if (!ParseSections(bytes, parsed, problem)) {
        App::SetAsideBadFile(path, std::string("is refused: ") + problem, "the chunk is generated instead");
        return false;
    }
    if (parsed.m_refusedStorageSlots != 0 || parsed.m_refusedDrops != 0) {
        // The chunk itself is sound and stays: a copy of the file keeps what was refused, the next save drops it.
        std::string refused;
        if (parsed.m_refusedStorageSlots != 0) {
            refused = std::to_string(parsed.m_refusedStorageSlots) +
                      " storage slots hold more than a stack or an item that does not exist";
        }
        if (parsed.m_refusedDrops != 0) {
            refused += (refused.empty() ? "" : ", and ") + std::to_string(parsed.m_refusedDrops) +
                       " item-drop records are damaged";
        }
        App::KeepBadCopy(path, refused, "those are left out and the rest of the chunk is loaded");
    }

    // From here on nothing can fail, so this object and its receivers get either the whole file or
    // none of it.
    m_playTime = parsed.m_playTime;
    // State 2 is accepted from a file but becomes 1 here, and BuildFile does the same before
    // writing, so a loaded object holds 0 or 1.
    m_fileState = parsed.m_state == 2 ? 1 : parsed.m_state;
    if (parsed.m_hasDrops) {
        m_dropSerial = parsed.m_dropSerial;
    }
    // The blocks are in place before the first callback runs. Unlike LoadFromPacket, a load
    // without a word buffer still delivers the records.
    if (m_codingWords != nullptr) {
        *m_codingWords = std::move(parsed.m_words);
    }
    for (const GrowthEntry& entry : parsed.m_growth) {
        if (m_onGrowth) {
            m_onGrowth(entry.m_cell, entry.m_growth);
        }
    }
    for (const StorageEntry& entry : parsed.m_storages) {
        if (m_onStorage) {
            m_onStorage(entry.m_cell, entry.m_storage);
        }
    }
    for (const ItemDropRecord& record : parsed.m_drops) {
        if (m_onItemDrop) {
            m_onItemDrop(record);
        }
    }
    for (const LostRecord& record : parsed.m_losts) {
        if (m_onLost) {
            m_onLost(record);
        }
    }
    return true;
}

bool CChunkFile::Load(const Math::VectorInt3& key)
{
    // MakePath creates the region folders, so even a load of a chunk that has no file may leave
    // new folders behind.
    return Load(MakePath(key));
}

bool CChunkFile::BuildFile(std::vector<uint8_t>& out)
{
    static const std::vector<uint32_t> kNoWords;
    // Both choices are lvalues, so this refers to the chunk's own stream without copying it. The
    // words must not change until the end of the build.
    const std::vector<uint32_t>& words = m_codingWords != nullptr ? *m_codingWords : kNoWords;
    // Tested before anything is written or changed, since the count is cast to 16 bits further
    // down: 65,536 words would be written as a count of 0.
    if (words.size() > kMaxWords) {
        return false;
    }

    // Each store is copied under one hold of its own lock, so every count written is the count of the records
    // that follow it.
    std::vector<GrowthEntry> growth;
    if (m_growthSource != nullptr) {
        m_growthSource->ForEachShared([&](uint16_t cell, const BlockGrowthData& data) {
            growth.push_back(GrowthEntry{cell, data});
        });
    }
    std::vector<StorageEntry> storages;
    if (m_storageSource != nullptr) {
        m_storageSource->ForEachShared([&](uint16_t cell, const Actors::BlockStorageData& data) {
            storages.push_back(StorageEntry{cell, data});
        });
    }
    std::vector<ItemDropRecord> drops;
    if (m_dropSource != nullptr) {
        m_dropSource->CollectItemDrops(drops);
    }
    std::vector<LostRecord> losts;
    if (m_lostSource != nullptr) {
        m_lostSource->CollectLosts(losts);
    }

    App::CByteWriter writer;
    // Building stamps this object with the current play time and settles its state, so both are
    // changed even when the later write to disk fails.
    m_playTime = GetPlayedWorld().GetPlayTime();
    if (m_fileState == 2) {
        m_fileState = 1;
    }
    SectionHeader(writer, kTagHeader);
    writer.F32(m_playTime.m_fraction);
    writer.U32(0);
    writer.U64(m_playTime.m_seconds);
    writer.U8(m_fileState);

    SectionHeader(writer, kTagBlocks);
    writer.U16(static_cast<uint16_t>(words.size()));
    for (uint32_t word : words) {
        writer.U32(word);
    }

    // A store larger than one section's count continues in further sections of the same tag: a reader delivers the
    // records of every repeated section, so nothing is cut off. Each kind writes at least one section.
    for (size_t first = 0; first == 0 || first < growth.size(); first += kMaxCellRecords) {
        // Of 70,000 records the first pass writes 65,535 and the second 4,465. With none, the
        // first pass writes a section with a count of 0 and the step then ends the loop.
        const size_t count = std::min(growth.size() - first, kMaxCellRecords);
        SectionHeader(writer, kTagGrowth);
        writer.U16(static_cast<uint16_t>(count));
        for (size_t i = first; i < first + count; ++i) {
            writer.U16(growth[i].m_cell);
            writer.U16(growth[i].m_growth.m_blockId);
            writer.U8(growth[i].m_growth.m_stepsLeft);
        }
    }
    for (size_t first = 0; first == 0 || first < storages.size(); first += kMaxCellRecords) {
        const size_t count = std::min(storages.size() - first, kMaxCellRecords);
        SectionHeader(writer, kTagStorages);
        writer.U16(static_cast<uint16_t>(count));
        for (size_t i = first; i < first + count; ++i) {
            writer.U16(storages[i].m_cell);
            writer.Bytes(storages[i].m_storage.m_bytes, sizeof(storages[i].m_storage.m_bytes));
        }
    }
    for (size_t first = 0; first == 0 || first < drops.size(); first += kMaxActorRecords) {
        // The count is a single byte here, so 300 drops become sections of 255 and 45. The cap
        // must stay within that byte, or the cast below would shorten the count and throw the
        // reader out of step.
        const size_t count = std::min(drops.size() - first, kMaxActorRecords);
        SectionHeader(writer, kTagDrops);
        writer.U8(static_cast<uint8_t>(count));
        writer.U16(m_dropSerial);
        for (size_t i = first; i < first + count; ++i) {
            writer.Bytes(drops[i].data(), drops[i].size());
        }
    }
    for (size_t first = 0; first == 0 || first < losts.size(); first += kMaxActorRecords) {
        const size_t count = std::min(losts.size() - first, kMaxActorRecords);
        SectionHeader(writer, kTagLosts);
        writer.U8(static_cast<uint8_t>(count));
        for (size_t i = first; i < first + count; ++i) {
            writer.Bytes(losts[i].data(), losts[i].size());
        }
    }
    out = std::move(writer.m_bytes);
    return true;
}

bool CChunkFile::Save(const std::u16string& path)
{
    // The whole file is built in memory before the path is touched, so a refused build cannot
    // leave a half-written file.
    std::vector<uint8_t> bytes;
    if (!BuildFile(bytes)) {
        // Its count cannot say how many words follow; writing part of the stream would corrupt the chunk.
        Util::FileNotice(path,
                         "was not saved: " +
                             std::to_string(m_codingWords != nullptr ? m_codingWords->size() : size_t{0}) +
                             " block words do not fit one section",
                         "the previous file is kept");
        return false;
    }
    return App::WriteSaveFile(path, bytes);
}

bool CChunkFile::Save(const Math::VectorInt3& key)
{
    return Save(MakePath(key));
}

}  // namespace Multiverse

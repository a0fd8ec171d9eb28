/*
 * Moves the sections of a chunk column between their three forms and keeps the counts of them.
 * Writes that change a compact section go through MakeWhole, Compact goes the other way through
 * CompactSection, and Fill drops whatever form a section had. Each change of form writes the new
 * data first and m_kind last, with release, so the kind never names unfinished data. MakeWhole,
 * Fill and Compact take m_wholeLock, which also guards the plain m_palettedCount.
 */
#include "world/chunk_cells.h"

#include <algorithm>
#include <cstring>

#include "util/page_memory.h"

namespace Physics {

std::atomic<int64_t> kWholeCellSections{0};
std::atomic<int64_t> kPalettedCellSections{0};

namespace {

void StoreFields(BlockCell& target, const BlockCell& value)
{
    // Each field is stored by itself, so a reader running at the same time can see new flags next
    // to an old block id.
    std::atomic_ref<uint8_t>(target.m_flags).store(value.m_flags, std::memory_order_relaxed);
    std::atomic_ref<uint8_t>(target.m_data).store(value.m_data, std::memory_order_relaxed);
    std::atomic_ref<uint16_t>(target.m_blockId).store(value.m_blockId, std::memory_order_relaxed);
}

}  // namespace

CChunkCells::CChunkCells(uint8_t* pStore) : m_store(pStore) {}

CChunkCells::~CChunkCells()
{
    // Only the counts are given back here; the store belongs to the owner that handed it in.
    kWholeCellSections.fetch_sub(m_wholeCount.load());
    kPalettedCellSections.fetch_sub(m_palettedCount);
}

template <typename T>
BlockCell* CChunkCells::MadeWhole(uint32_t cell, T value, T BlockCell::*field)
{
    // Racing another writer of the section is fine either way: a write found unneeded here came first.
    if (Read(cell).*field == value) {
        return nullptr;
    }
    MakeWhole(SectionOf(cell));
    // Cell 0x1234, for example, lies in section 3 at offset 0x12 * 16 + 4 = 292.
    return &WholeCell(cell);
}

// The template's body is in this file while StoreField in the header calls it, so each field type
// needs its instantiation here or the program does not link.
template BlockCell* CChunkCells::MadeWhole(uint32_t, uint8_t, uint8_t BlockCell::*);
template BlockCell* CChunkCells::MadeWhole(uint32_t, uint16_t, uint16_t BlockCell::*);

void CChunkCells::Store(uint32_t cell, const BlockCell& value)
{
    Section& section = m_sections[SectionOf(cell)];
    if (section.m_kind.load(std::memory_order_acquire) != kWhole) {
        if (Read(cell) == value) {
            return;
        }
        MakeWhole(SectionOf(cell));
    }
    // Testing first keeps a run of writes from storing to the same shared flag again and again.
    if (section.m_written.load(std::memory_order_relaxed) == 0) {
        section.m_written.store(1, std::memory_order_relaxed);
    }
    StoreFields(WholeCell(cell), value);
}

void CChunkCells::CopyTo(std::span<BlockCell, kChunkCells> out) const
{
    BlockCell* pOut = out.data();
    for (uint32_t column = 0; column < kChunkCells / kChunkHeight; ++column) {
        // Columns in rising order, each from the top down, are exactly the order of CellIndex, so
        // the output pointer just advances.
        ForColumn(column, [&pOut](const BlockCell& cell) { *pOut++ = cell; });
    }
}

void CChunkCells::MakeWhole(uint32_t t)
{
    std::scoped_lock lock(m_wholeLock);
    Section& section = m_sections[t];
    // The kind changes only under this lock, so a relaxed load is enough. A thread that waited
    // while another expanded the same section finds it whole and must not refill it, which would
    // undo writes made since.
    const uint8_t kind = section.m_kind.load(std::memory_order_relaxed);
    if (kind == kWhole) {
        return;
    }
    // Readers still on the compact form keep finding it: it stays as it is until the next Compact or Fill. Nobody
    // reads or writes the array until the kind below names it (a reader from before the last Compact is gone, as
    // Compact asks), so it is filled with plain stores.
    BlockCell* pArray = WholeArray(t);
    if (kind == kPaletted) {
        for (uint32_t offset = 0; offset < static_cast<uint32_t>(kSectionCells); ++offset) {
            pArray[offset] = CellFromWord(PalettedWord(t, offset));
        }
    } else {
        std::fill_n(pArray, kSectionCells, CellFromWord(section.m_value.load(std::memory_order_relaxed)));
    }
    section.m_kind.store(kWhole, std::memory_order_release);
    m_wholeCount.fetch_add(1);
    kWholeCellSections.fetch_add(1);
    if (kind == kPaletted) {
        --m_palettedCount;
        kPalettedCellSections.fetch_sub(1);
    }
}

void CChunkCells::Fill(const BlockCell& value)
{
    std::scoped_lock lock(m_wholeLock);
    for (uint32_t t = 0; t < static_cast<uint32_t>(kSections); ++t) {
        Section& section = m_sections[t];
        const uint8_t kind = section.m_kind.load(std::memory_order_relaxed);
        section.m_value.store(CellWord(value), std::memory_order_relaxed);
        section.m_written.store(0, std::memory_order_relaxed);
        section.m_kind.store(kUniform, std::memory_order_release);
        if (kind == kWhole) {
            // The pages go back only after the kind has stopped naming the array. Their contents
            // may be lost, as MakeWhole fills all 4,096 cells before the array is used again.
            Util::DiscardPages(WholeArray(t), kWholeArrayBytes);
            m_wholeCount.fetch_sub(1);
            kWholeCellSections.fetch_sub(1);
        } else if (kind == kPaletted) {
            --m_palettedCount;
            kPalettedCellSections.fetch_sub(1);
        }
    }
}

int CChunkCells::Compact(bool quietOnly)
{
    std::scoped_lock lock(m_wholeLock);
    int compacted = 0;
    for (uint32_t t = 0; t < static_cast<uint32_t>(kSections); ++t) {
        Section& section = m_sections[t];
        if (section.m_kind.load(std::memory_order_relaxed) != kWhole) {
            continue;
        }
        // The exchange comes first in the condition so that the mark is cleared even when the
        // section is then skipped. A section written once is passed over by the next quiet call
        // and tried by the one after it.
        if (section.m_written.exchange(0, std::memory_order_relaxed) != 0 && quietOnly) {
            continue;
        }
        compacted += CompactSection(t) ? 1 : 0;
    }
    return compacted;
}

bool CChunkCells::CompactSection(uint32_t t)
{
    // Nothing writes the cells meanwhile, as Compact asks: plain loads.
    const BlockCell* pArray = WholeArray(t);
    Section& section = m_sections[t];
    // Most compact sections are one cell throughout (air, rock): a plain comparison of their memory finds them.
    uint32_t raw[kSectionCells];
    std::memcpy(raw, pArray, sizeof(raw));
    if (std::all_of(raw, raw + kSectionCells, [first = raw[0]](uint32_t word) { return word == first; })) {
        // The raw words are good only for comparing, since they follow the byte order in memory;
        // the value is stored in the layout that CellFromWord unpacks.
        section.m_value.store(CellWord(pArray[0]), std::memory_order_relaxed);
        section.m_kind.store(kUniform, std::memory_order_release);
    } else {
        // Palette and indices are built on the stack, so that meeting a 17th different cell can
        // return with the section, its store and the counts untouched.
        uint32_t palette[kPaletteSize];
        uint8_t indices[kIndexBytes] = {};
        uint32_t count = 0;
        uint32_t last = 0;
        for (uint32_t offset = 0; offset < static_cast<uint32_t>(kSectionCells); ++offset) {
            const uint32_t word = CellWord(pArray[offset]);
            // Runs of one cell are the rule (a column's air, its rock): the last index found is tried first.
            if (count == 0 || palette[last] != word) {
                last = 0;
                while (last < count && palette[last] != word) {
                    ++last;
                }
                if (last == count) {
                    if (count == kPaletteSize) {
                        return false;
                    }
                    // Here last equals the old count, so it already is the index of the entry
                    // being added.
                    palette[count++] = word;
                }
            }
            // Two cells share a byte, the even offset in the low half: indices 3 and 5 at offsets
            // 0 and 1 give 0x53. The OR relies on the array starting at zero.
            indices[offset / 2] = static_cast<uint8_t>(indices[offset / 2] | last << ((offset & 1) * 4));
        }
        // Entries past count keep whatever they held, as no index refers to them.
        for (uint32_t i = 0; i < count; ++i) {
            std::atomic_ref<uint32_t>(Palette(t)[i]).store(palette[i], std::memory_order_relaxed);
        }
        uint8_t* pIndices = Indices(t);
        for (size_t i = 0; i < kIndexBytes; ++i) {
            std::atomic_ref<uint8_t>(pIndices[i]).store(indices[i], std::memory_order_relaxed);
        }
        section.m_kind.store(kPaletted, std::memory_order_release);
        ++m_palettedCount;
        kPalettedCellSections.fetch_add(1);
    }
    m_wholeCount.fetch_sub(1);
    kWholeCellSections.fetch_sub(1);
    // This must stay behind the last use of pArray and the store of the new kind.
    Util::DiscardPages(WholeArray(t), kWholeArrayBytes);
    return true;
}

}  // namespace Physics

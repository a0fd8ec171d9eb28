#pragma once
// The cells of one chunk column, kept by 16-high sections. A section that holds one cell throughout (the air above
// the ground, rock deep below) is that one value; a section of at most 16 different cells is a palette and a 4-bit
// index per cell; any other section, and every section written since it was last compacted, is a whole
// 16 x 16 x 16 array. The first write that changes a cell of a compact section turns it into its whole array, and
// whole arrays become compact again only when Compact runs.
//
// Everything lives in a store the owner hands in (kCellStoreBytes, page-aligned in a chunk block): the 16 whole
// arrays, then the index nibbles, then the palettes. A page of it is committed only once it is written, and
// compacting a section hands its array's pages back, so a chunk costs the memory of what it holds, not 256 KiB.
//
// Threads: cells are read and written without a lock, field by field with atomic loads and stores. A section's
// kind is published with release and read with acquire, so a reader finds the array filled or the compact form
// complete that the kind names. Turning a compact section into its array takes m_wholeLock and leaves the compact
// form as it was for readers still on it. Compacting is the one step that takes a form away from under a reader:
// its caller makes sure that nothing else reads or writes these cells meanwhile.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "world/block_cell.h"

namespace Physics {

inline constexpr int kSectionHeight = 16;
inline constexpr int kSections = kChunkHeight / kSectionHeight;
inline constexpr int kSectionCells = kChunkCells / kSections;  // 4,096
inline constexpr int kPaletteSize = 16;
inline constexpr size_t kWholeArrayBytes = static_cast<size_t>(kSectionCells) * sizeof(BlockCell);  // 16 KiB
inline constexpr size_t kIndexBytes = kSectionCells / 2;                                          // 2 KiB
inline constexpr size_t kIndexOffset = kSections * kWholeArrayBytes;
inline constexpr size_t kPaletteOffset = kIndexOffset + kSections * kIndexBytes;
// Whole pages: the arrays and the index nibbles of two sections a page, then one page of palettes.
inline constexpr size_t kCellStoreBytes = kPaletteOffset + 4096;
static_assert(kCellStoreBytes == 299008 && kSections * kPaletteSize * 4 <= 4096);

// Sections held as whole arrays and as palettes now, in every world of the program.
extern std::atomic<int64_t> kWholeCellSections;
extern std::atomic<int64_t> kPalettedCellSections;
// The bytes those take: a whole array, or a palette's index nibbles (the palettes share one page a chunk).
inline int64_t CellSectionBytes()
{
    return kWholeCellSections.load() * static_cast<int64_t>(kWholeArrayBytes) +
           kPalettedCellSections.load() * static_cast<int64_t>(kIndexBytes);
}

class CChunkCells {
public:
    enum Kind : uint8_t {
        kUniform = 0,
        kPaletted = 1,
        kWhole = 2,
    };

    // Every cell zero until written. The store's contents do not matter: a section's array or compact form is
    // written before its kind names it.
    explicit CChunkCells(uint8_t* pStore);
    ~CChunkCells();
    CChunkCells(const CChunkCells&) = delete;
    CChunkCells& operator=(const CChunkCells&) = delete;

    BlockCell Read(uint32_t cell) const
    {
        const Section& section = m_sections[SectionOf(cell)];
        const uint8_t kind = section.m_kind.load(std::memory_order_acquire);
        if (kind == kWhole) {
            BlockCell& target = WholeCell(cell);
            return BlockCell{std::atomic_ref<uint8_t>(target.m_flags).load(std::memory_order_relaxed),
                             std::atomic_ref<uint8_t>(target.m_data).load(std::memory_order_relaxed),
                             std::atomic_ref<uint16_t>(target.m_blockId).load(std::memory_order_relaxed)};
        }
        if (kind == kPaletted) {
            return CellFromWord(PalettedWord(SectionOf(cell), OffsetOf(cell)));
        }
        return CellFromWord(section.m_value.load(std::memory_order_relaxed));
    }

    // A write that leaves the cell as it is changes nothing, not even a compact section's form. Inline for a whole
    // section and for a uniform one the write leaves as it is: generation writes every cell of a chunk this way.
    void StoreId(uint32_t cell, uint16_t id) { StoreField(cell, id, &BlockCell::m_blockId); }
    void StoreData(uint32_t cell, uint8_t data) { StoreField(cell, data, &BlockCell::m_data); }
    void StoreFlags(uint32_t cell, uint8_t flags) { StoreField(cell, flags, &BlockCell::m_flags); }
    void Store(uint32_t cell, const BlockCell& value);

    // The 256 cells of a column (lx * 16 + lz) from the top down, one section at a time.
    template <typename Fn>
    void ForColumn(uint32_t column, Fn&& fn) const
    {
        const uint32_t offset = column * kSectionHeight;
        for (uint32_t t = 0; t < kSections; ++t) {
            const Section& section = m_sections[t];
            const uint8_t kind = section.m_kind.load(std::memory_order_acquire);
            if (kind == kWhole) {
                BlockCell* pCells = WholeArray(t) + offset;
                for (uint32_t y = 0; y < kSectionHeight; ++y) {
                    fn(BlockCell{std::atomic_ref<uint8_t>(pCells[y].m_flags).load(std::memory_order_relaxed),
                                 std::atomic_ref<uint8_t>(pCells[y].m_data).load(std::memory_order_relaxed),
                                 std::atomic_ref<uint16_t>(pCells[y].m_blockId).load(std::memory_order_relaxed)});
                }
            } else if (kind == kPaletted) {
                for (uint32_t y = 0; y < kSectionHeight; ++y) {
                    fn(CellFromWord(PalettedWord(t, offset + y)));
                }
            } else {
                const BlockCell value = CellFromWord(section.m_value.load(std::memory_order_relaxed));
                for (uint32_t y = 0; y < kSectionHeight; ++y) {
                    fn(value);
                }
            }
        }
    }

    // Every cell in CellIndex order.
    void CopyTo(std::span<BlockCell, kChunkCells> out) const;

    // Only while nothing else reads or writes these cells: every section holds this one cell.
    void Fill(const BlockCell& value);
    // Only while nothing else reads or writes these cells: every whole section that holds at most 16 different
    // cells becomes compact and hands its array's pages back. With quietOnly, a section written since the last
    // call is left whole (it may still be changing) and counts as quiet from now on. Answers the sections made
    // compact.
    int Compact(bool quietOnly);

    const uint8_t* Store() const { return m_store; }
    Kind KindOf(int section) const { return static_cast<Kind>(m_sections[section].m_kind.load()); }
    int WholeSections() const { return m_wholeCount.load(std::memory_order_relaxed); }

    // Section (from the top, 0 for layers 240-255) and place inside it of a CellIndex.
    static constexpr uint32_t SectionOf(uint32_t cell) { return (cell >> 4) & (kSections - 1); }
    static constexpr uint32_t OffsetOf(uint32_t cell) { return (cell >> 8) * kSectionHeight + (cell & 15); }

private:
    struct Section {
        std::atomic<uint8_t> m_kind{kUniform};
        std::atomic<uint8_t> m_written{0};  // a cell of the whole array was written since the last Compact
        std::atomic<uint32_t> m_value{0};   // the one cell of a uniform section, as its cell word
    };

    BlockCell* WholeArray(uint32_t section) const
    {
        return reinterpret_cast<BlockCell*>(m_store) + static_cast<size_t>(section) * kSectionCells;
    }
    BlockCell& WholeCell(uint32_t cell) const { return WholeArray(SectionOf(cell))[OffsetOf(cell)]; }
    uint8_t* Indices(uint32_t section) const { return m_store + kIndexOffset + section * kIndexBytes; }
    uint32_t* Palette(uint32_t section) const
    {
        return reinterpret_cast<uint32_t*>(m_store + kPaletteOffset) + section * kPaletteSize;
    }
    uint32_t PalettedWord(uint32_t section, uint32_t offset) const
    {
        const uint8_t pair = std::atomic_ref<uint8_t>(Indices(section)[offset / 2]).load(std::memory_order_relaxed);
        const uint32_t index = (pair >> ((offset & 1) * 4)) & 15;
        return std::atomic_ref<uint32_t>(Palette(section)[index]).load(std::memory_order_relaxed);
    }
    template <typename T>
    void StoreField(uint32_t cell, T value, T BlockCell::*field)
    {
        Section& section = m_sections[SectionOf(cell)];
        const uint8_t kind = section.m_kind.load(std::memory_order_acquire);
        if (kind == kUniform && CellFromWord(section.m_value.load(std::memory_order_relaxed)).*field == value) {
            return;
        }
        BlockCell* pTarget = kind == kWhole ? &WholeCell(cell) : MadeWhole(cell, value, field);
        if (pTarget != nullptr) {
            if (section.m_written.load(std::memory_order_relaxed) == 0) {
                section.m_written.store(1, std::memory_order_relaxed);
            }
            std::atomic_ref<T>(pTarget->*field).store(value, std::memory_order_relaxed);
        }
    }
    // The cell of a compact section to write the field into, its section made whole first; null when the write
    // would leave the cell as it is.
    template <typename T>
    BlockCell* MadeWhole(uint32_t cell, T value, T BlockCell::*field);
    void MakeWhole(uint32_t section);
    bool CompactSection(uint32_t section);

    Section m_sections[kSections];
    std::atomic<int> m_wholeCount{0};
    int m_palettedCount = 0;  // changed only by Fill, Compact and MakeWhole (under m_wholeLock)
    std::mutex m_wholeLock;
    uint8_t* m_store;
};

}  // namespace Physics

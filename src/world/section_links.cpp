/*
 * Builds for each section of a chunk column a 15-bit word saying which of its faces are connected
 * by open cells. Compute runs LinkSection once per section: it sorts the cells into open and
 * closed through a table of opaque block ids, flood fills the open ones region by region, and
 * turns the faces a region touches into pair bits. PairBit fixes the bit layout both for writing
 * here and for reading in Joined.
 */
#include "world/section_links.h"

#include <array>
#include <bitset>

#include "blocks/item_list.h"
#include "world/physics_chunk.h"

namespace Multiverse {

namespace {

constexpr int kSide = 16;
constexpr int kSectionCells = kSide * kSide * kSide;

// Block ids whose cells hide what lies behind them: the whole opaque cubes.
struct OpaqueIds {
    std::array<bool, Actors::kBlockIdCount + 1> ids{};
    OpaqueIds()
    {
        for (uint32_t id = 1; id <= Actors::kBlockIdCount; ++id) {
            const Actors::CItemBlock* type = Actors::FindBlockType(id);
            ids[id] = type != nullptr && type->m_liquid == 0 && type->m_occludingFaces == 0x3F;
        }
    }
    // Id 0 and ids past the table count as open, so an unknown block joins faces instead of hiding
    // what lies behind it.
    bool Opaque(uint32_t id) const { return id < ids.size() && ids[id]; }
};

const OpaqueIds& Opaque()
{
    // Built on the first call, with other threads waiting until it is done, so job threads may
    // arrive together. Block types changed later are not picked up.
    static const OpaqueIds s_ids;
    return s_ids;
}

// Cell of a section: x * 256 + z * 16 + y.
int CellOf(int x, int y, int z) { return (x * kSide + z) * kSide + y; }

// The faces of the section a cell lies on.
uint8_t FacesOf(int x, int y, int z)
{
    // Bit f stands for face f, which PairsOf relies on. The corner cell (0, 0, 0) gives 1 + 4 + 16
    // = 21.
    uint8_t faces = 0;
    faces |= x == 0 ? 1u : 0u;
    faces |= x == kSide - 1 ? 2u : 0u;
    faces |= y == 0 ? 4u : 0u;
    faces |= y == kSide - 1 ? 8u : 0u;
    faces |= z == 0 ? 16u : 0u;
    faces |= z == kSide - 1 ? 32u : 0u;
    return faces;
}

uint16_t PairsOf(uint8_t faces)
{
    // Faces 0, 2 and 4 give the pairs (0,2), (0,4) and (2,4), bits 1, 3 and 10: 0x40A. A single
    // face gives 0.
    uint16_t pairs = 0;
    for (int a = 0; a < SectionLinks::kFaces; ++a) {
        for (int b = a + 1; b < SectionLinks::kFaces; ++b) {
            if ((faces & (1u << a)) != 0 && (faces & (1u << b)) != 0) {
                pairs |= SectionLinks::PairBit(a, b);
            }
        }
    }
    return pairs;
}

uint16_t LinkSection(const uint32_t* pSnapshot, int section)
{
    const OpaqueIds& opaque = Opaque();
    std::bitset<kSectionCells> closed;
    int open = 0;
    for (int x = 0; x < kSide; ++x) {
        for (int z = 0; z < kSide; ++z) {
            for (int y = 0; y < kSide; ++y) {
                const uint32_t entry = pSnapshot[Physics::SnapshotIndex(x, section * kSide + y, z)];
                if (opaque.Opaque(entry >> 16)) {
                    closed.set(static_cast<size_t>(CellOf(x, y, z)));
                } else {
                    ++open;
                }
            }
        }
    }
    if (open == 0) {
        return 0;
    }
    if (open == kSectionCells) {
        return SectionLinks::kAllJoined;
    }
    // Each region of open cells joins the faces it touches; the walked cells join the closed ones in the set.
    uint16_t pairs = 0;
    // Cells are closed when pushed, not when popped, so each is pushed at most once and 4096
    // entries are enough.
    std::array<uint16_t, kSectionCells> stack;
    for (int start = 0; start < kSectionCells; ++start) {
        if (closed.test(static_cast<size_t>(start))) {
            continue;
        }
        closed.set(static_cast<size_t>(start));
        int top = 0;
        stack[top++] = static_cast<uint16_t>(start);
        uint8_t faces = 0;
        while (top > 0) {
            const int cell = stack[--top];
            const int x = cell / (kSide * kSide);
            const int z = (cell / kSide) % kSide;
            const int y = cell % kSide;
            faces |= FacesOf(x, y, z);
            const int next[6][3] = {{x - 1, y, z}, {x + 1, y, z}, {x, y - 1, z},
                                    {x, y + 1, z}, {x, y, z - 1}, {x, y, z + 1}};
            for (const auto& n : next) {
                if (n[0] < 0 || n[0] >= kSide || n[1] < 0 || n[1] >= kSide || n[2] < 0 || n[2] >= kSide) {
                    continue;
                }
                const int neighbour = CellOf(n[0], n[1], n[2]);
                if (!closed.test(static_cast<size_t>(neighbour))) {
                    closed.set(static_cast<size_t>(neighbour));
                    stack[top++] = static_cast<uint16_t>(neighbour);
                }
            }
        }
        // Pairs are taken per region: two separate caves, one at face 0 and one at face 1, do not
        // join those faces.
        pairs |= PairsOf(faces);
    }
    return pairs;
}

}  // namespace

uint16_t SectionLinks::PairBit(int a, int b)
{
    // The pairs of six faces in order (0,1), (0,2) … (4,5).
    static constexpr std::array<std::array<int8_t, kFaces>, kFaces> kBits = {{
        {-1, 0, 1, 2, 3, 4},
        {0, -1, 5, 6, 7, 8},
        {1, 5, -1, 9, 10, 11},
        {2, 6, 9, -1, 12, 13},
        {3, 7, 10, 12, -1, 14},
        {4, 8, 11, 13, 14, -1},
    }};
    const int bit = kBits[static_cast<size_t>(a)][static_cast<size_t>(b)];
    // The table is symmetric, so the order of a and b does not matter; a == b gives no bit.
    return bit < 0 ? 0 : static_cast<uint16_t>(1u << bit);
}

void SectionLinks::Compute(const uint32_t* pSnapshot)
{
    for (int section = 0; section < kSections; ++section) {
        m_pairs[section] = LinkSection(pSnapshot, section);
    }
}

}  // namespace Multiverse

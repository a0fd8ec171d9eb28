#pragma once
// Which faces of each 16-high section of a chunk column see each other through the section's open cells: a flood
// fill over the cells that do not hide what lies behind them (every block but the whole opaque cubes, which the
// face pass also treats as hiding their neighbours' faces) joins every pair of faces its region touches. A view ray
// that enters a section through one face can only leave through a face joined to it; the visibility walk reads
// these to skip the sections behind solid ground. Computed on a job thread when the chunk is meshed; read on the
// main thread through a copy.

#include <cstdint>

namespace Multiverse {

struct SectionLinks {
    static constexpr int kSections = 16;
    // Faces of a section: -X, +X, -Y, +Y, -Z, +Z.
    static constexpr int kFaces = 6;
    static constexpr uint16_t kAllJoined = 0x7FFF;

    // The bit of the pair of faces a and b (a != b) in a section's word.
    static uint16_t PairBit(int a, int b);

    bool Joined(int section, int a, int b) const { return (m_pairs[section] & PairBit(a, b)) != 0; }
    // From the chunk's own cells in a bordered snapshot (its entries hold the block id in bits 16-31).
    void Compute(const uint32_t* pSnapshot);

    // Until computed every face of every section is joined: a column nothing is known of hides nothing.
    uint16_t m_pairs[kSections] = {kAllJoined, kAllJoined, kAllJoined, kAllJoined, kAllJoined, kAllJoined,
                                   kAllJoined, kAllJoined, kAllJoined, kAllJoined, kAllJoined, kAllJoined,
                                   kAllJoined, kAllJoined, kAllJoined, kAllJoined};
};

}  // namespace Multiverse

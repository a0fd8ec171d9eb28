#pragma once
// One struck block's progress for the block-break pass: written by each striking pawn's laser once a frame during
// the 3-D pass, drawn and removed by the pass in the same frame.

#include <cstdint>

struct BlockBreakMark {
    float m_centre[3] = {};   // the struck block's model centre
    float m_extent[3] = {};   // the size of the block's model box
    float m_progress = 0.0f;  // strike time over the block's hardness
};
static_assert(sizeof(BlockBreakMark) == 28);

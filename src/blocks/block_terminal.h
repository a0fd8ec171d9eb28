#pragma once
// The two terminal blocks: the full-size console that guards an area as a signal source, and the craftable panel
// half a cell deep. Both bind the player's terminal to themselves while aimed at (the block type's Use).

#include "blocks/item_block.h"

namespace Actors {

class CBlockTerminal : public CItemBlock {
public:
    // The console with its stepped back and a screen sunk into a frame.
    void Init() override;
    TileUV GetTileUV(uint8_t face) const override;
    float GetSourceRadius() const override { return 12.0f; }
};

class CBlockTerminalEx : public CItemBlock {
public:
    // Bounds and collision: the back half of the cell.
    CBlockTerminalEx();
    void Init() override;
    // Strictly inside the back half of the cell as the orientation turns it.
    bool ContainsPoint(const float point[3], uint8_t data) const override;
    // Pushes a point out of the turned back half through its nearest open side; never up or down.
    bool RayTest(uint8_t openFaces, const float point[3], float margin, uint8_t data, float push[3],
                 uint8_t& face) const override;
    TileUV GetTileUV(uint8_t face) const override;
};

}  // namespace Actors

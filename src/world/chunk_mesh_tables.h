#pragma once
// The static tables of the liquid mesher: per flow direction (0 still, 1-8 the compass, 9 falling) and face, the
// texture coordinates of the face's four vertices and its flow vector; per direction, side face and exposed height
// the scale of those coordinates; and the side faces whose coordinates run mirrored.

#include <array>
#include <cstdint>

#include "blocks/block_tables.h"
#include "core/math_types.h"

namespace Multiverse {

// Texture-coordinate patterns of a liquid face, vertex 0 to 3.
enum LiquidPattern : uint8_t { kPatternA, kPatternB, kPatternC, kPatternD, kPatternE, kPatternF, kPatternG,
                               kPatternH, kPatternI };

inline constexpr float kLiquidS = 0.125f;
inline constexpr float kLiquidPatterns[9][4][2] = {
    {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, kLiquidS}, {0.0f, kLiquidS}},                          // A
    {{1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, kLiquidS}, {1.0f, kLiquidS}},                          // B
    {{0.0f, kLiquidS}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, kLiquidS}},                          // C
    {{0.0f, 0.0f}, {0.0f, kLiquidS}, {1.0f, kLiquidS}, {1.0f, 0.0f}},                          // D
    {{0.0f, kLiquidS / 2}, {0.5f, 0.0f}, {1.0f, kLiquidS / 2}, {0.5f, kLiquidS}},              // E
    {{0.5f, 0.0f}, {1.0f, kLiquidS / 2}, {0.5f, kLiquidS}, {0.0f, kLiquidS / 2}},              // F
    {{0.0f, kLiquidS}, {1.0f, kLiquidS}, {1.0f, 0.0f}, {0.0f, 0.0f}},                          // G
    {{1.0f, kLiquidS}, {1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, kLiquidS}},                          // H
    {{1.0f, kLiquidS}, {0.0f, kLiquidS}, {0.0f, 0.0f}, {1.0f, 0.0f}},                          // I
};

// A face's pattern and the second component of its flow vector (the first is always 0).
struct LiquidFace {
    uint8_t m_pattern;
    float m_flow;
};

inline constexpr float kFlowStraight = 0.125f;
inline constexpr float kFlowDiagonal = Math::kInvSqrt2 * 0.125f;  // (1 / sqrt 2) (1 / 8)

// [direction][face -X, +X, -Y, +Y, -Z, +Z]
inline constexpr LiquidFace kLiquidFlowFaces[10][6] = {
    {{kPatternA, 0.0f}, {kPatternA, 0.0f}, {kPatternA, 0.0f}, {kPatternA, 0.0f}, {kPatternB, 0.0f}, {kPatternB, 0.0f}},
    {{kPatternA, kFlowStraight}, {kPatternA, kFlowStraight}, {kPatternC, kFlowStraight}, {kPatternC, kFlowStraight},
     {kPatternC, kFlowStraight}, {kPatternD, kFlowStraight}},
    {{kPatternA, -kFlowStraight}, {kPatternA, kFlowStraight}, {kPatternE, kFlowDiagonal}, {kPatternE, kFlowDiagonal},
     {kPatternA, kFlowStraight}, {kPatternA, -kFlowStraight}},
    {{kPatternC, kFlowStraight}, {kPatternD, kFlowStraight}, {kPatternB, kFlowStraight}, {kPatternB, kFlowStraight},
     {kPatternB, kFlowStraight}, {kPatternB, kFlowStraight}},
    {{kPatternA, kFlowStraight}, {kPatternA, -kFlowStraight}, {kPatternF, kFlowDiagonal}, {kPatternF, kFlowDiagonal},
     {kPatternA, kFlowStraight}, {kPatternA, -kFlowStraight}},
    {{kPatternG, -kFlowStraight}, {kPatternG, -kFlowStraight}, {kPatternH, -kFlowStraight}, {kPatternH, -kFlowStraight},
     {kPatternC, -kFlowStraight}, {kPatternD, -kFlowStraight}},
    {{kPatternA, kFlowStraight}, {kPatternA, -kFlowStraight}, {kPatternE, -kFlowDiagonal}, {kPatternE, -kFlowDiagonal},
     {kPatternA, -kFlowStraight}, {kPatternA, kFlowStraight}},
    {{kPatternC, -kFlowStraight}, {kPatternD, -kFlowStraight}, {kPatternB, -kFlowStraight}, {kPatternB, -kFlowStraight},
     {kPatternG, -kFlowStraight}, {kPatternG, -kFlowStraight}},
    {{kPatternA, -kFlowStraight}, {kPatternA, kFlowStraight}, {kPatternF, -kFlowDiagonal}, {kPatternF, -kFlowDiagonal},
     {kPatternA, -kFlowStraight}, {kPatternA, kFlowStraight}},
    {{kPatternG, -kFlowStraight}, {kPatternG, -kFlowStraight}, {kPatternA, 0.0f}, {kPatternA, 0.0f},
     {kPatternI, -kFlowStraight}, {kPatternI, -kFlowStraight}},
};

// Side faces in the order of the side tables: -X, +X, -Z, +Z; -1 for the top and bottom faces.
constexpr int SideIndexOfFace(uint8_t face)
{
    switch (face) {
    case Actors::FaceNegX: return 0;
    case Actors::FacePosX: return 1;
    case Actors::FaceNegZ: return 2;
    case Actors::FacePosZ: return 3;
    default: return -1;
    }
}

// [direction][side][exposed height 0-8 in eighths] -> (su, sv). The faces whose pattern runs u from bottom to top
// (-Z and +Z in directions 1 and 5, -X and +X in 3 and 7) scale u; the others scale v. Height 0 keeps (1, 1),
// except -X in direction 0, which shrinks to (0, 0).
using SideScaleTable = std::array<std::array<std::array<std::array<float, 2>, 9>, 4>, 10>;
constexpr SideScaleTable MakeSideScale()
{
    SideScaleTable table{};
    for (int r = 0; r < 10; ++r) {
        for (int side = 0; side < 4; ++side) {
            const bool zFace = side >= 2;
            const bool scalesU = (zFace && (r == 1 || r == 5)) || (!zFace && (r == 3 || r == 7));
            table[r][side][0] = (side == 0 && r == 0) ? std::array<float, 2>{0.0f, 0.0f}
                                                      : std::array<float, 2>{1.0f, 1.0f};
            for (int i = 1; i <= 8; ++i) {
                const float part = static_cast<float>(i) / 8.0f;
                table[r][side][i] = scalesU ? std::array<float, 2>{part, 1.0f} : std::array<float, 2>{1.0f, part};
            }
        }
    }
    return table;
}
inline constexpr SideScaleTable kLiquidSideScale = MakeSideScale();

// [direction][side] -> (flip u, flip v): u runs mirrored on +Z in direction 1, on -X in 3 and 7, on -Z in 5.
inline constexpr uint8_t kLiquidSideFlips[10][4][2] = {
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}, {1, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{1, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {1, 0}, {0, 0}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{1, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},
};

}  // namespace Multiverse

#pragma once
// The vertex of chunk meshes as the "world_chunk_default" material reads it: 16 bytes in place of the 44 of three
// float vectors and three words, as every value a chunk face carries lies on a small grid. Block models place their
// corners on sixteenths of a block within the cell and their atlas coordinates on 1/512ths (a texel of the
// 32-tile, 16-texel atlas), and light their faces along the six axes only, so the packed values give back the very
// floats the meshes held before: the shader adds the position to the draw's origin and divides by a power of two.
// Written by the meshing jobs, read by the GPU; tests pack their own through the same functions.

#include <cmath>
#include <cstdint>

namespace Graphics {

struct ChunkVertex {
    int16_t m_position[3];  // sixteenths of a block from the draw's origin
    uint16_t m_flags;       // bits 0-2 the face the normal points along (-X, +X, -Y, +Y, -Z, +Z); the bits below
    uint16_t m_uv[2];       // block-atlas coordinates in 1/512ths
    uint8_t m_palette[2];   // palette entry (n, m); n = 0 shows the atlas tile
    uint8_t m_spare[2] = {};
};
static_assert(sizeof(ChunkVertex) == 16);

inline constexpr float kChunkPositionUnits = 16.0f;  // per block
inline constexpr float kChunkUvUnits = 512.0f;       // per atlas width
inline constexpr uint16_t kChunkFaceMask = 7;
inline constexpr uint16_t kChunkSkyLight = 8;
// The face's atlas texels include some the shader cuts away: it is drawn by the discarding pipeline.
inline constexpr uint16_t kChunkCut = 16;
// The face's tile gives off light: the shader reads the emission atlas (elsewhere it holds only zeros).
inline constexpr uint16_t kChunkGlows = 32;
// The palette has 32 entries a side; the shader clamps to the last one.
inline constexpr uint32_t kChunkPaletteLast = 31;

// The face (0-5) of an axis normal; a normal off the axes takes the axis it leans along most.
inline uint16_t ChunkFaceOfNormal(const float normal[3])
{
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
        if (std::fabs(normal[a]) > std::fabs(normal[axis])) {
            axis = a;
        }
    }
    return static_cast<uint16_t>(2 * axis + (normal[axis] > 0.0f ? 1 : 0));
}

// A value in whole units of a grid; one off the grid (no model has such) takes the nearest.
inline int32_t ChunkUnits(float value, float unitsPerOne)
{
    const float units = value * unitsPerOne;
    return static_cast<int32_t>(units >= 0.0f ? units + 0.5f : units - 0.5f);
}

// A vertex at a position relative to the draw's origin, with its normal, atlas coordinates and palette entry, and
// the flags given (kChunkSkyLight, kChunkCut, kChunkGlows).
inline ChunkVertex MakeChunkVertex(const float position[3], const float normal[3], const float uv[2],
                                   const uint32_t palette[2], uint16_t flags)
{
    ChunkVertex vertex{};
    for (int a = 0; a < 3; ++a) {
        vertex.m_position[a] = static_cast<int16_t>(ChunkUnits(position[a], kChunkPositionUnits));
    }
    vertex.m_flags = static_cast<uint16_t>(ChunkFaceOfNormal(normal) | flags);
    for (int a = 0; a < 2; ++a) {
        vertex.m_uv[a] = static_cast<uint16_t>(ChunkUnits(uv[a], kChunkUvUnits));
        vertex.m_palette[a] = static_cast<uint8_t>(palette[a] < kChunkPaletteLast ? palette[a] : kChunkPaletteLast);
    }
    return vertex;
}

// The position a vertex stands for, relative to the draw's origin.
inline float ChunkVertexPosition(const ChunkVertex& vertex, int axis)
{
    return static_cast<float>(vertex.m_position[axis]) / kChunkPositionUnits;
}

}  // namespace Graphics

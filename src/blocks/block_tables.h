#pragma once
// Constant tables every part of the game agrees on: face directions, texture flips, and the 24 orientations a placed
// block may take. Face order everywhere: -X, +X, -Y, +Y, -Z, +Z (0 to 5); the opposite of face k is k ^ 1.

#include <cstdint>

namespace Actors {

inline constexpr int kFaceCount = 6;
inline constexpr int kOrientationCount = 24;
inline constexpr uint8_t kUprightOrientationIndex = 8;  // data byte 0x20: the model as built
inline constexpr uint8_t kDefaultOrientationByte = 0x20;

enum Face : uint8_t { FaceNegX = 0, FacePosX = 1, FaceNegY = 2, FacePosY = 3, FaceNegZ = 4, FacePosZ = 5 };

extern const float kFaceNormals[6][3];
extern const float kFaceUpVectors[6][3];
extern const float kFaceRightVectors[6][3];
extern const uint8_t kFaceUVFlip[6][2];
extern const float kBlockRotations[24][9];         // row by row: component i of M v is row i dotted with v
extern const float kBlockRotationsInverse[24][9];  // the transposes
extern const uint8_t kFaceRemap[24][6];            // remap[o][k]: the model face lying on world face k

// Orientation index of a data byte: code (high nibble) * 4 + turn (low nibble). A data byte comes from cells,
// files and peers, so a code above 5 or a turn above 3 would index past the 24-entry tables; such a byte reads as
// the upright orientation instead.
constexpr bool IsValidOrientation(uint8_t data)
{
    return (data >> 4) <= 5 && (data & 0x0F) <= 3;
}

constexpr uint8_t OrientationIndex(uint8_t data)
{
    return IsValidOrientation(data) ? static_cast<uint8_t>((data >> 4) * 4 + (data & 0x0F))
                                    : kUprightOrientationIndex;
}

// out = M v for a 3 x 3 matrix stored row by row. v is read whole before out is written, so the two may be the
// same array (the orientation lists are turned in place).
inline void Rotate(const float m[9], const float v[3], float out[3])
{
    const float x = v[0];
    const float y = v[1];
    const float z = v[2];
    for (int i = 0; i < 3; ++i) {
        out[i] = m[i * 3] * x + m[i * 3 + 1] * y + m[i * 3 + 2] * z;
    }
}

}  // namespace Actors

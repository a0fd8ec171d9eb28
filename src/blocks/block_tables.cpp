/*
 * Holds the face direction tables and derives the 24 block orientations from six base turns and
 * one quarter turn. The matrices are multiplied as integers at compile time, converted to floats
 * together with their transposes, and then copied into the exported arrays. The face remap is a
 * separate literal table that has to describe the same turns, in the same code * 4 + turn order
 * that OrientationIndex yields.
 */
#include "blocks/block_tables.h"

#include <array>

namespace Actors {

const float kFaceNormals[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
const float kFaceUpVectors[6][3] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
// On all six faces right cross up gives the inward normal, the negative of kFaceNormals. Changing
// one vector alone would mirror that face against the others.
const float kFaceRightVectors[6][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
// Negative faces carry no flip and each positive face carries exactly one, in the second slot for
// +Y and in the first for +X and +Z.
const uint8_t kFaceUVFlip[6][2] = {{0, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 0}, {1, 0}};

namespace {

using Matrix3 = std::array<int, 9>;

// Entry (i, j) is row i of a dotted with column j of b, so the product applies b to a vector first
// and a second.
constexpr Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
        }
    }
    return r;
}

// The quarter turn about +Y that takes +X to -Z.
constexpr Matrix3 kQuarterTurnY{0, 0, 1, 0, 1, 0, -1, 0, 0};

// B[c] brings the model's base face (-Y) onto world face c.
constexpr Matrix3 kBaseTurns[6] = {
    {0, 1, 0, -1, 0, 0, 0, 0, 1},  {0, -1, 0, 1, 0, 0, 0, 0, 1},  {1, 0, 0, 0, 1, 0, 0, 0, 1},
    {1, 0, 0, 0, -1, 0, 0, 0, -1}, {1, 0, 0, 0, 0, -1, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, -1, 0},
};

// Exact integer rotations: M[c * 4 + t] = B[c] * Y^t.
constexpr std::array<Matrix3, 24> MakeRotations()
{
    std::array<Matrix3, 24> rotations{};
    for (int c = 0; c < 6; ++c) {
        Matrix3 m = kBaseTurns[c];
        for (int t = 0; t < 4; ++t) {
            rotations[c * 4 + t] = m;
            // Multiplying on the right turns the model about its own Y axis before the base turn
            // tips it onto face c. Index 8 (c = 2, t = 0) is therefore the identity, as
            // kUprightOrientationIndex expects, and index 9 takes model +Z to world +X.
            m = Multiply(m, kQuarterTurnY);
        }
    }
    return rotations;
}

constexpr std::array<Matrix3, 24> kIntRotations = MakeRotations();

// A function cannot return plain arrays, so this wrapper lets one constexpr call produce both
// tables.
struct FloatTables {
    float rotations[24][9];
    float inverses[24][9];
};

constexpr FloatTables MakeFloatTables()
{
    FloatTables tables{};
    for (int o = 0; o < 24; ++o) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                tables.rotations[o][i * 3 + j] = static_cast<float>(kIntRotations[o][i * 3 + j]);
                // Swapping the row and column stores the transpose, which is the exact inverse of
                // a rotation, so no division or rounding is involved.
                tables.inverses[o][j * 3 + i] = static_cast<float>(kIntRotations[o][i * 3 + j]);
            }
        }
    }
    return tables;
}

constexpr FloatTables kFloatTables = MakeFloatTables();

}  // namespace


// Each row is spelled out from constant expressions, because an array cannot be initialised from
// another array. The table is thus filled before any dynamic initialisation runs, and static
// constructors elsewhere may read it.
const float kBlockRotations[24][9] = {
#define ORRIVANE_ROW(o)                                                                                              \
    {kFloatTables.rotations[o][0], kFloatTables.rotations[o][1], kFloatTables.rotations[o][2],                       \
     kFloatTables.rotations[o][3], kFloatTables.rotations[o][4], kFloatTables.rotations[o][5],                       \
     kFloatTables.rotations[o][6], kFloatTables.rotations[o][7], kFloatTables.rotations[o][8]}
    ORRIVANE_ROW(0),  ORRIVANE_ROW(1),  ORRIVANE_ROW(2),  ORRIVANE_ROW(3),  ORRIVANE_ROW(4),  ORRIVANE_ROW(5),
    ORRIVANE_ROW(6),  ORRIVANE_ROW(7),  ORRIVANE_ROW(8),  ORRIVANE_ROW(9),  ORRIVANE_ROW(10), ORRIVANE_ROW(11),
    ORRIVANE_ROW(12), ORRIVANE_ROW(13), ORRIVANE_ROW(14), ORRIVANE_ROW(15), ORRIVANE_ROW(16), ORRIVANE_ROW(17),
    ORRIVANE_ROW(18), ORRIVANE_ROW(19), ORRIVANE_ROW(20), ORRIVANE_ROW(21), ORRIVANE_ROW(22), ORRIVANE_ROW(23),
#undef ORRIVANE_ROW
};

const float kBlockRotationsInverse[24][9] = {
#define ORRIVANE_ROW(o)                                                                                              \
    {kFloatTables.inverses[o][0], kFloatTables.inverses[o][1], kFloatTables.inverses[o][2],                          \
     kFloatTables.inverses[o][3], kFloatTables.inverses[o][4], kFloatTables.inverses[o][5],                          \
     kFloatTables.inverses[o][6], kFloatTables.inverses[o][7], kFloatTables.inverses[o][8]}
    ORRIVANE_ROW(0),  ORRIVANE_ROW(1),  ORRIVANE_ROW(2),  ORRIVANE_ROW(3),  ORRIVANE_ROW(4),  ORRIVANE_ROW(5),
    ORRIVANE_ROW(6),  ORRIVANE_ROW(7),  ORRIVANE_ROW(8),  ORRIVANE_ROW(9),  ORRIVANE_ROW(10), ORRIVANE_ROW(11),
    ORRIVANE_ROW(12), ORRIVANE_ROW(13), ORRIVANE_ROW(14), ORRIVANE_ROW(15), ORRIVANE_ROW(16), ORRIVANE_ROW(17),
    ORRIVANE_ROW(18), ORRIVANE_ROW(19), ORRIVANE_ROW(20), ORRIVANE_ROW(21), ORRIVANE_ROW(22), ORRIVANE_ROW(23),
#undef ORRIVANE_ROW
};

// Not computed from the matrices, so a change to the base turns or the quarter turn must be
// repeated here. Row 9 shows the link: model +Z (5) stands in column 1 because that turn takes it
// to world +X. Opposite faces stay opposite, so entries k and k ^ 1 of a row also differ only in
// their lowest bit.
const uint8_t kFaceRemap[24][6] = {
    {2, 3, 1, 0, 4, 5}, {2, 3, 5, 4, 1, 0}, {2, 3, 0, 1, 5, 4}, {2, 3, 4, 5, 0, 1}, {3, 2, 0, 1, 4, 5},
    {3, 2, 4, 5, 1, 0}, {3, 2, 1, 0, 5, 4}, {3, 2, 5, 4, 0, 1}, {0, 1, 2, 3, 4, 5}, {4, 5, 2, 3, 1, 0},
    {1, 0, 2, 3, 5, 4}, {5, 4, 2, 3, 0, 1}, {0, 1, 3, 2, 5, 4}, {4, 5, 3, 2, 0, 1}, {1, 0, 3, 2, 4, 5},
    {5, 4, 3, 2, 1, 0}, {0, 1, 5, 4, 2, 3}, {4, 5, 0, 1, 2, 3}, {1, 0, 4, 5, 2, 3}, {5, 4, 1, 0, 2, 3},
    {0, 1, 4, 5, 3, 2}, {4, 5, 1, 0, 3, 2}, {1, 0, 5, 4, 3, 2}, {5, 4, 0, 1, 3, 2},
};

}  // namespace Actors

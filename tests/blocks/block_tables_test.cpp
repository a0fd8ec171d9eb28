/*
 * Checks the constant orientation and face tables against one another, so that an edit to one of
 * them cannot slip out of step with the rest. Rows are numbered code * 4 + turn, where the code
 * names the world face that receives the model's base. Row 8 is therefore the upright, unturned
 * one. The last test covers the step from a data byte to such a row.
 */
#include <gtest/gtest.h>

#include "blocks/block_tables.h"

namespace {

using namespace Actors;

// Compares exactly, which suits entries of 0, 1 and -1; a negative zero still equals 0. The array
// must hold at least as many values as the list, since its length is not checked.
void ExpectVector(const float* actual, std::initializer_list<float> expected)
{
    int i = 0;
    for (float value : expected) {
        EXPECT_EQ(actual[i++], value);
    }
}

TEST(BlockTables, EveryRotationCarriesTheRemappedModelFaceOntoItsWorldFace)
{
    for (int o = 0; o < kOrientationCount; ++o) {
        bool seen[6] = {};
        for (int k = 0; k < kFaceCount; ++k) {
            const uint8_t m = kFaceRemap[o][k];
            // The table answers which model face shows on world face k. Rotating that model face's
            // normal must therefore give the normal of k.
            ASSERT_LT(m, 6);
            seen[m] = true;
            float turned[3];
            Rotate(kBlockRotations[o], kFaceNormals[m], turned);
            ExpectVector(turned, {kFaceNormals[k][0], kFaceNormals[k][1], kFaceNormals[k][2]});
            // Opposite faces differ in the lowest bit, so k ^ 1 turns 2 into 3 and 3 into 2.
            EXPECT_EQ(kFaceRemap[o][k ^ 1], m ^ 1) << "opposite faces stay opposite, o=" << o;
        }
        for (bool s : seen) {
            EXPECT_TRUE(s) << "row " << o << " is a permutation";
        }
    }
}

TEST(BlockTables, BaseFaceLandsOnTheCodesWorldFace)
{
    for (int k = 0; k < kFaceCount; ++k) {
        EXPECT_EQ(kFaceRemap[8][k], k);
    }
    for (int c = 0; c < 6; ++c) {
        for (int t = 0; t < 4; ++t) {
            // For code 3 these are rows 12 to 15, where the model's bottom shows on world +Y:
            // upside down in four turns.
            EXPECT_EQ(kFaceRemap[c * 4 + t][c], FaceNegY);
        }
    }
}

TEST(BlockTables, NamedRotationsAndInverses)
{
    ExpectVector(kBlockRotations[8], {1, 0, 0, 0, 1, 0, 0, 0, 1});
    ExpectVector(kBlockRotations[9], {0, 0, 1, 0, 1, 0, -1, 0, 0});
    ExpectVector(kBlockRotations[10], {-1, 0, 0, 0, 1, 0, 0, 0, -1});
    ExpectVector(kBlockRotations[1], {0, 1, 0, 0, 0, -1, -1, 0, 0});
    for (int o = 0; o < kOrientationCount; ++o) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                float sum = 0.0f;
                for (int n = 0; n < 3; ++n) {
                    // Multiplies inverse by rotation, both stored row by row, and expects the
                    // identity. The sums are exact for entries of 0, 1 and -1.
                    sum += kBlockRotationsInverse[o][i * 3 + n] * kBlockRotations[o][n * 3 + j];
                }
                EXPECT_EQ(sum, i == j ? 1.0f : 0.0f);
            }
        }
    }
}

TEST(BlockTables, RightIsNormalCrossUp)
{
    for (int k = 0; k < kFaceCount; ++k) {
        const float* n = kFaceNormals[k];
        const float* u = kFaceUpVectors[k];
        ExpectVector(kFaceRightVectors[k],
                     {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]});
    }
}

// Data bytes come from files and peers: codes above 5 and turns above 3 must never index past the 24 rows.
TEST(BlockTables, OutOfRangeOrientationBytesReadAsUpright)
{
    struct Case {
        uint8_t data;
        uint8_t index;
    };
    // 0x53 gives 5 * 4 + 3 = 23, the last row. Code and turn have to be checked separately: 0x24
    // would come to 2 * 4 + 4 = 12, a row that exists but belongs to another code, so it must read
    // as 8.
    const Case cases[] = {{0x20, 8}, {0x23, 11}, {0x00, 0}, {0x53, 23}, {0x60, 8}, {0xFF, 8}, {0x24, 8}, {0x0F, 8}};
    for (const Case& c : cases) {
        // The cast to int prints the byte as a number; a uint8_t would be printed as a character.
        EXPECT_EQ(OrientationIndex(c.data), c.index) << std::hex << int(c.data);
    }
}

}  // namespace

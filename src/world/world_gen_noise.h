#pragma once
// The world-generation noise: a 3-D value noise read from a table of 65,536 byte pairs, a hash of a block position
// to [0, 1], and a random orthonormal basis that turns the second noise octave. Everything derives from one 64-bit
// seed, so a seed gives the same world on every machine (this code is built without floating-point contraction).
//
// Seed runs on the thread that starts a hosted game, before any chunk job; afterwards the generator is only read, by
// any number of job threads, without a lock.

#include <cstdint>
#include <memory>
#include <string>

namespace Multiverse {

// (3 - 2t) * t^2, the square taken first: the other order rounds differently in single precision and moves cells
// across the stone test and the ore bands.
inline float Smoothstep(float t)
{
    return (3.0f - 2.0f * t) * (t * t);
}

class CWorldGenNoise {
public:
    static constexpr size_t kTableBytes = 256 * 256 * 2;
    static constexpr float kByteScale = 0.00784314f;

    // Draws the nine random values, loads (or makes) the world's table and builds the basis.
    void Seed(uint64_t seed);
    // Reads the played world's "/utils//wgen_rand"; makes and writes it when it is missing or too short.
    bool LoadTable();
    // Fills the table from the state and writes it to filePath (the world's users and utils folders are made
    // first). False when a folder cannot be made or the file not written; the table in memory is filled either way,
    // so the world generated is the seed's own.
    bool CreateTable(const std::u16string& utilsFolder, const std::u16string& filePath);

    // Value noise in [-1, about 1.0000005].
    float Sample(float x, float y, float z) const;
    // A block position hashed with the world seed to [0, 1].
    static float HashPosition(int32_t x, int32_t y, int32_t z);
    // The same with the 64-bit value behind it.
    static float HashPosition(int32_t x, int32_t y, int32_t z, uint64_t& hash);
    // The same with the world seed given, for loops that read it once.
    static float HashPositionWithSeed(uint64_t seed, int32_t x, int32_t y, int32_t z, uint64_t& hash);

    // First byte A(i, j) and second byte B(i, j) of the table's entry (i, j).
    uint8_t First(uint32_t i, uint32_t j) const { return m_table[((i & 0xFF) * 256 + (j & 0xFF)) * 2]; }
    uint8_t Second(uint32_t i, uint32_t j) const { return m_table[((i & 0xFF) * 256 + (j & 0xFF)) * 2 + 1]; }
    const uint8_t* Table() const { return m_table.get(); }

    uint64_t m_state = 0;
    float m_r[9] = {};
    float m_e0[3] = {};
    float m_e1[3] = {};
    float m_e2[3] = {};

private:
    void FillTable();
    uint64_t Step();

    std::unique_ptr<uint8_t[]> m_table;
};

// Sample along one vertical line (x and z fixed): the parts that depend on x and z, and the four lerps across x of
// the current layer of the lattice, are kept between calls. Every answer equals Sample(x, y, z) to the bit.
class CNoiseColumn {
public:
    CNoiseColumn(const CWorldGenNoise& noise, float x, float z);
    float Sample(float y);

private:
    const CWorldGenNoise& m_noise;
    uint32_t m_h = 0;
    uint32_t m_h1 = 0;
    int64_t m_zi = 0;
    float m_sx = 0.0f;
    float m_sz = 0.0f;
    bool m_hasLayer = false;
    int64_t m_yi = 0;
    float m_near0 = 0.0f;
    float m_near1 = 0.0f;
    float m_far0 = 0.0f;
    float m_far1 = 0.0f;
};

// The process-wide generator of the hosted world: its seed, then the noise seeded from it.
struct WorldGenerator {
    uint64_t m_seed = 0;
    CWorldGenNoise m_noise;
};

WorldGenerator& GetWorldGenerator();

}  // namespace Multiverse

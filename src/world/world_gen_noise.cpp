/*
 * Turns a 64-bit seed into the noise, basis and position hash that world generation reads. Seeding
 * draws nine values from a xorshift state, then loads the played world's stored table or makes it
 * from the same state, and lastly builds the basis from the nine values. Samples blend eight table
 * bytes around a point, and the column variant keeps the blends that stay fixed along a vertical
 * line. The position hash uses neither table nor state, just the generator's stored seed.
 */
#include "world/world_gen_noise.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "gameinfo/save_file_io.h"
#include "core/debug_log.h"
#include "core/utf.h"
#include "util/file_notice.h"
#include "util/file_system.h"
#include "util/save_paths.h"
#include "world/played_world.h"

namespace Multiverse {

namespace {

// The table's own rule: every entry's second byte is the first byte of the entry 37 rows and 17 columns back. A file
// that breaks it, or holds nothing but zeros, is no table the seed made.
bool IsSoundTable(const uint8_t* table)
{
    // A table of zeros also satisfies the pairing rule, so it needs this separate test.
    bool anyNonZero = false;
    for (uint32_t i = 0; i < 256; ++i) {
        for (uint32_t j = 0; j < 256; ++j) {
            const uint8_t first = table[(i * 256 + j) * 2];
            const uint8_t second = table[(i * 256 + j) * 2 + 1];
            // The unsigned subtraction wraps and the mask brings it back into the table: entry (0,
            // 0) is checked against entry (219, 239).
            if (second != table[(((i - 37) & 0xFF) * 256 + ((j - 17) & 0xFF)) * 2]) {
                return false;
            }
            anyNonZero = anyNonZero || first != 0;
        }
    }
    return anyNonZero;
}

constexpr uint64_t kPrime = 0x100000001b3ull;
constexpr double kTwoTo64 = 18446744073709551616.0;

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// floor for the finite coordinates generation uses, without a library call per sample.
int64_t FloorToInt(float value)
{
    // The cast truncates toward zero, which is one too high for negative fractions: -1.5 becomes
    // -1, which is greater than -1.5, so the result is -2. An exact -2.0 stays -2.
    const auto truncated = static_cast<int64_t>(value);
    return static_cast<float>(truncated) > value ? truncated - 1 : truncated;
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Normalise(float v[3])
{
    const float length = std::sqrt(Dot(v, v));
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

}  // namespace

uint64_t CWorldGenNoise::Step()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 7;
    m_state ^= m_state << 17;
    return m_state;
}

// The order of draws is part of the world: the nine values come first, and a table that has to be
// made continues from the tenth draw. The state therefore ends 9 draws in when the table was
// loaded and 65,545 in when it was made, so nothing later may depend on it.
void CWorldGenNoise::Seed(uint64_t seed)
{
    m_state = seed;
    for (float& r : m_r) {
        Step();
        // Maps the state to [-1, 1]: a state of 2^62 is a quarter of the range and gives -0.5.
        r = static_cast<float>(2.0 * (static_cast<double>(m_state) / kTwoTo64) - 1.0);
    }
    // The result can be ignored here because it reports on the file; the table in memory is filled
    // on every path.
    LoadTable();

    // Gram-Schmidt in single precision.
    std::memcpy(m_e0, &m_r[0], sizeof(m_e0));
    Normalise(m_e0);
    const float d1 = Dot(&m_r[3], m_e0);
    for (int i = 0; i < 3; ++i) {
        m_e1[i] = m_r[3 + i] - d1 * m_e0[i];
    }
    Normalise(m_e1);
    // Both projections are taken from the raw third vector before anything is subtracted.
    // Projecting the partly reduced vector instead would round differently and change the basis
    // for existing seeds.
    const float d20 = Dot(&m_r[6], m_e0);
    const float d21 = Dot(&m_r[6], m_e1);
    for (int i = 0; i < 3; ++i) {
        m_e2[i] = m_r[6 + i] - d20 * m_e0[i] - d21 * m_e1[i];
    }
    Normalise(m_e2);
}

bool CWorldGenNoise::LoadTable()
{
    if (m_table == nullptr) {
        m_table = std::make_unique<uint8_t[]>(kTableBytes);
    }
    const std::u16string folder = GetPlayedWorld().GetFolder();
    const std::u16string utils = folder + std::u16string(Util::kUtilsSuffix);
    const std::u16string path = utils + std::u16string(Util::kWorldGenRandSuffix);
    if (Util::IsFolderPresent(utils)) {
        std::vector<uint8_t> bytes;
        // Only the first 131,072 bytes are the table; a longer file is read up to a sane bound.
        const App::FileReadResult read = App::ReadSaveFile(path, 16 * kTableBytes, bytes);
        const char* problem = nullptr;
        if (read == App::FileReadResult::kOk && bytes.size() >= kTableBytes) {
            if (IsSoundTable(bytes.data())) {
                std::memcpy(m_table.get(), bytes.data(), kTableBytes);
                if (bytes.size() == kTableBytes) {
                    return true;
                }
                // The table is whole and used; what follows it is no part of it. The file is written again at the
                // table's size once a copy of it is kept.
                return App::KeepBadCopy(path,
                                        "holds " + std::to_string(bytes.size() - kTableBytes) +
                                            " bytes past the generation table",
                                        "the table is used and the file written again without them") &&
                       App::WriteSaveFile(path, std::span<const uint8_t>(m_table.get(), kTableBytes));
            }
            problem = "is not a generation table (zeroed or damaged)";
        } else if (read == App::FileReadResult::kOk || read == App::FileReadResult::kTooLarge) {
            problem = "does not have the generation table's size";
        }
        // An empty result means the bad file could not be moved. Once it has been moved, control
        // falls through to CreateTable, which writes a new file at the same path; a file that
        // could not be read for another reason gets there with no problem set.
        if (problem != nullptr && App::SetAsideBadFile(path, problem, "the table is made again from the seed").empty()) {
            // Left where it is, it would be written over: the table is made but not stored.
            FillTable();
            return false;
        }
    }
    return CreateTable(utils, path);
}

void CWorldGenNoise::FillTable()
{
    for (uint32_t i = 0; i < 256; ++i) {
        for (uint32_t j = 0; j < 256; ++j) {
            m_table[(i * 256 + j) * 2] = static_cast<uint8_t>(Step());
        }
    }
    // This needs a second pass because the partner's first byte may be drawn later: entry (0, 0)
    // copies from row 219.
    for (uint32_t i = 0; i < 256; ++i) {
        for (uint32_t j = 0; j < 256; ++j) {
            m_table[(i * 256 + j) * 2 + 1] = First((i - 37) & 0xFF, (j - 17) & 0xFF);
        }
    }
}

bool CWorldGenNoise::CreateTable(const std::u16string& utilsFolder, const std::u16string& filePath)
{
    // CreateTable can be called without LoadTable, so it allocates for itself.
    if (m_table == nullptr) {
        m_table = std::make_unique<uint8_t[]>(kTableBytes);
    }
    const std::u16string users = GetPlayedWorld().GetFolder() + std::u16string(Util::kUsersSuffix);
    const bool folders = Util::EnsureFolder(users) && Util::EnsureFolder(utilsFolder);
    // The table follows from the seed alone; it is made even when it cannot be stored.
    FillTable();
    if (!folders) {
        Util::FileNotice(filePath, "has no folder that can be made", "the table is made from the seed but not stored");
        return false;
    }
    return App::WriteSaveFile(filePath, std::span<const uint8_t>(m_table.get(), kTableBytes));
}

float CWorldGenNoise::Sample(float x, float y, float z) const
{
    if (m_table == nullptr) {
        return -1.0f;  // never seeded: the bottom of the range, as an all-zero table would give
    }
    const int64_t xFloor = FloorToInt(x);
    const int64_t yFloor = FloorToInt(y);
    const int64_t zFloor = FloorToInt(z);
    // Conversion to unsigned wraps modulo 2^64, so the mask gives the right lattice index for
    // negative cells too: -1 becomes 255. The noise repeats every 256 cells on each axis.
    const auto xi = static_cast<uint64_t>(xFloor);
    const auto yi = static_cast<uint64_t>(yFloor);
    const auto zi = static_cast<uint64_t>(zFloor);
    const float fx = x - static_cast<float>(xFloor);
    const float fy = y - static_cast<float>(yFloor);
    const float fz = z - static_cast<float>(zFloor);
    const auto h = static_cast<uint32_t>((xi + 37 * zi) & 0xFF);
    const auto l = static_cast<uint32_t>((yi + 17 * zi) & 0xFF);
    const uint32_t h1 = (h + 1) & 0xFF;
    const uint32_t l1 = (l + 1) & 0xFF;
    const float sx = Smoothstep(fx);
    const float sy = Smoothstep(fy);
    const float sz = Smoothstep(fz);
    // One entry serves two z layers: its second byte is the near corner, its first byte the far
    // one. With x cell 2 and z cell 1, h is 39 and the far corner reads First(39, l). At z cell 2,
    // h is 76 and the near corner reads Second(76, l + 17), which is that same byte, so the noise
    // is continuous across the boundary.
    const auto p = [this](uint32_t a, uint32_t b) { return static_cast<float>(Second(a, b)); };
    const auto q = [this](uint32_t a, uint32_t b) { return static_cast<float>(First(a, b)); };
    const float nearValue = Lerp(Lerp(p(h, l), p(h1, l), sx), Lerp(p(h, l1), p(h1, l1), sx), sy);
    const float farValue = Lerp(Lerp(q(h, l), q(h1, l), sx), Lerp(q(h, l1), q(h1, l1), sx), sy);
    return Lerp(nearValue, farValue, sz) * kByteScale - 1.0f;
}

CNoiseColumn::CNoiseColumn(const CWorldGenNoise& noise, float x, float z) : m_noise(noise)
{
    const int64_t xFloor = FloorToInt(x);
    m_zi = FloorToInt(z);
    m_sx = Smoothstep(x - static_cast<float>(xFloor));
    m_sz = Smoothstep(z - static_cast<float>(m_zi));
    m_h = static_cast<uint32_t>((static_cast<uint64_t>(xFloor) + 37 * static_cast<uint64_t>(m_zi)) & 0xFF);
    m_h1 = (m_h + 1) & 0xFF;
}

float CNoiseColumn::Sample(float y)
{
    if (m_noise.Table() == nullptr) {
        return -1.0f;
    }
    const int64_t yFloor = FloorToInt(y);
    // The flag is needed because m_yi starts at 0, which is itself a valid layer.
    if (!m_hasLayer || yFloor != m_yi) {
        const auto l = static_cast<uint32_t>((static_cast<uint64_t>(yFloor) + 17 * static_cast<uint64_t>(m_zi)) & 0xFF);
        const uint32_t l1 = (l + 1) & 0xFF;
        const auto p = [this](uint32_t a, uint32_t b) { return static_cast<float>(m_noise.Second(a, b)); };
        const auto q = [this](uint32_t a, uint32_t b) { return static_cast<float>(m_noise.First(a, b)); };
        m_near0 = Lerp(p(m_h, l), p(m_h1, l), m_sx);
        m_near1 = Lerp(p(m_h, l1), p(m_h1, l1), m_sx);
        m_far0 = Lerp(q(m_h, l), q(m_h1, l), m_sx);
        m_far1 = Lerp(q(m_h, l1), q(m_h1, l1), m_sx);
        m_yi = yFloor;
        m_hasLayer = true;
    }
    const float sy = Smoothstep(y - static_cast<float>(yFloor));
    // Blending x, then y, then z, as the full Sample does, keeps the two results identical to the
    // bit.
    return Lerp(Lerp(m_near0, m_near1, sy), Lerp(m_far0, m_far1, sy), m_sz) * CWorldGenNoise::kByteScale - 1.0f;
}

float CWorldGenNoise::HashPosition(int32_t x, int32_t y, int32_t z, uint64_t& hash)
{
    return HashPositionWithSeed(GetWorldGenerator().m_seed, x, y, z, hash);
}

float CWorldGenNoise::HashPositionWithSeed(uint64_t seed, int32_t x, int32_t y, int32_t z, uint64_t& hash)
{
    // Sign extension gives negative coordinates distinct 64-bit values, and multiplying between
    // the coordinates makes their order matter.
    uint64_t h = ((static_cast<uint64_t>(static_cast<int64_t>(x)) ^ seed) * kPrime ^
                  static_cast<uint64_t>(static_cast<int64_t>(y))) *
                 kPrime;
    h = (h ^ static_cast<uint64_t>(static_cast<int64_t>(z))) * kPrime;
    h ^= h << 13;
    h ^= h << 7;
    h ^= h << 17;
    hash = h;
    // Rounding to float can reach exactly 1.0 for the highest hashes, so a caller scaling this to
    // an index must allow for it.
    return static_cast<float>(static_cast<double>(h) / kTwoTo64);
}

float CWorldGenNoise::HashPosition(int32_t x, int32_t y, int32_t z)
{
    uint64_t hash = 0;
    return HashPosition(x, y, z, hash);
}

// Seeding m_noise leaves m_seed untouched, yet HashPosition reads m_seed, so both must be set for
// a world.
WorldGenerator& GetWorldGenerator()
{
    static WorldGenerator generator;
    return generator;
}

}  // namespace Multiverse

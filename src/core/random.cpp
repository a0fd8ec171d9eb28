#include "core/random.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <thread>

namespace Math {

namespace {

// The words of a seed are built from four 15-bit draws, so bits 15 and 31 of each half are always 0.
uint64_t SeedWord64(CSeedSource& source)
{
    const uint64_t r1 = source.Draw15();
    const uint64_t r2 = source.Draw15();
    const uint64_t r3 = source.Draw15();
    const uint64_t r4 = source.Draw15();
    return ((r1 << 16 | r2) << 32) | (r3 << 16 | r4);
}

// A thread's seed source: the time as before, mixed with a process-wide counter and the thread's id, so threads
// that start in the same second still draw different sequences.
CSeedSource ThreadSeedSource()
{
    static std::atomic<uint64_t> s_threadsSeeded{0};
    const uint64_t counter = s_threadsSeeded.fetch_add(1) + 1;
    const uint64_t threadHash = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return CSeedSource(static_cast<uint64_t>(std::time(nullptr)) ^ (counter * 0x9E3779B97F4A7C15ull) ^
                       (threadHash << 1));
}

}  // namespace

uint32_t CSeedSource::Draw15()
{
    // splitmix64: every output bit depends on every seed bit.
    m_state += 0x9E3779B97F4A7C15ull;
    uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<uint32_t>(z >> 49) & 0x7FFF;
}

// An all-zero xorshift state never leaves zero; fifteen-bit draws can make one, however unlikely.
void CXorShift64::Seed(CSeedSource& source)
{
    m_state = SeedWord64(source);
    if (m_state == 0) {
        m_state = 1;
    }
}

uint64_t CXorShift64::Next()
{
    uint64_t x = m_state;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    m_state = x;
    return x;
}

void CXorShift32::Seed(CSeedSource& source)
{
    const uint32_t r1 = source.Draw15();
    const uint32_t r2 = source.Draw15();
    m_state = r1 << 16 | r2;
    if (m_state == 0) {
        m_state = 1;
    }
}

uint32_t CXorShift32::Next()
{
    uint32_t x = m_state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    m_state = x;
    return x;
}

void CXorShift1024Star::Seed(CSeedSource& source)
{
    uint64_t any = 0;
    for (uint64_t& word : m_state) {
        word = SeedWord64(source);
        any |= word;
    }
    if (any == 0) {
        m_state[0] = 1;
    }
    m_index = 0;
}

uint64_t CXorShift1024Star::Next()
{
    const uint64_t s0 = m_state[m_index];
    m_index = (m_index + 1) & 15;
    uint64_t s1 = m_state[m_index];
    s1 ^= s1 << 31;
    m_state[m_index] = s1 ^ s0 ^ (s1 >> 11) ^ (s0 >> 30);
    return m_state[m_index] * kMultiplier;
}

namespace {

template <typename Generator>
Generator& ThreadGenerator(const CSeedSource* pReseed = nullptr)
{
    thread_local bool seeded = false;
    thread_local Generator generator;
    if (pReseed != nullptr) {
        CSeedSource source = *pReseed;
        generator.Seed(source);
        seeded = true;
    } else if (!seeded) {
        CSeedSource source = ThreadSeedSource();
        generator.Seed(source);
        seeded = true;
    }
    return generator;
}

}  // namespace

uint64_t RandomU64()
{
    return ThreadGenerator<CXorShift64>().Next();
}

uint32_t RandomU32()
{
    return ThreadGenerator<CXorShift32>().Next();
}

uint64_t RandomU64Star()
{
    return ThreadGenerator<CXorShift1024Star>().Next();
}

void SeedThreadRandom(uint64_t seed)
{
    const CSeedSource source(seed);
    ThreadGenerator<CXorShift64>(&source);
    ThreadGenerator<CXorShift32>(&source);
    ThreadGenerator<CXorShift1024Star>(&source);
}

}  // namespace Math

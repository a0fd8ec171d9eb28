#pragma once
// Three xorshift generators. The free functions keep one generator of each kind per thread, seeded on the thread's
// first call; code that must be repeatable takes a generator from its caller instead.

#include <cstdint>

namespace Math {

// A source of 15-bit draws (0 to 32767), the shape every seed is built from.
class CSeedSource {
public:
    explicit CSeedSource(uint64_t seed) : m_state(seed) {}
    uint32_t Draw15();

private:
    uint64_t m_state;
};

class CXorShift64 {
public:
    void Seed(CSeedSource& source);
    uint64_t Next();
    uint64_t m_state = 1;
};

class CXorShift32 {
public:
    void Seed(CSeedSource& source);
    uint32_t Next();
    uint32_t m_state = 1;
};

class CXorShift1024Star {
public:
    static constexpr uint64_t kMultiplier = 0x106689d45497fdb5ull;
    void Seed(CSeedSource& source);
    uint64_t Next();
    uint64_t m_state[16] = {1};
    int32_t m_index = 0;
};

uint64_t RandomU64();
uint32_t RandomU32();
uint64_t RandomU64Star();
// Seeds the calling thread's three generators from the seed, so what it draws next repeats (a test aid).
void SeedThreadRandom(uint64_t seed);

}  // namespace Math

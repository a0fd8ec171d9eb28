#pragma once
// The game calendar's 14-byte record, as the universe file and the clock message carry it.

#include <cstdint>

namespace Multiverse {

struct WorldTime {
    uint8_t m_leapYear = 0;
    uint8_t m_minute = 0;
    uint8_t m_hour = 0;
    uint8_t m_weekday = 2;
    int32_t m_year = 0;
    float m_fraction = 0.0f;  // real seconds toward the next game minute
    uint16_t m_dayOfYear = 79;

    friend bool operator==(const WorldTime&, const WorldTime&) = default;
};

inline constexpr size_t kWorldTimeBytes = 14;

}  // namespace Multiverse

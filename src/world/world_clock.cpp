/*
 * Keeps the world's calendar time under a shared lock and moves it on by the frame delta, one
 * minute per whole unit. Readers and writers exchange whole WorldTime copies, so a packet is never
 * filled from a half-advanced clock. When a day ends, a server endpoint sends the clock out.
 */
#include "world/world_clock.h"

#include <cmath>
#include <mutex>

#include "core/frame_context.h"
#include "network/connection_records.h"
#include "network/vosk_server.h"

namespace Multiverse {

bool CWorldClock::IsLeapYear(int32_t year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void CWorldClock::Reset()
{
    std::unique_lock lock(m_lock);
    m_time = WorldTime{};
}

void CWorldClock::Update()
{
    // Advance comes first so the time moves on whatever the endpoint is; its lock is released
    // before the send.
    if (Advance(App::CFrameContext::Get().m_frameClock.m_delta) &&
        dynamic_cast<Network::CVoskServer*>(m_endpoint) != nullptr) {
        m_endpoint->GetPacketManager().SendWorldClock(-1);
    }
}

bool CWorldClock::Advance(float delta)
{
    std::unique_lock lock(m_lock);
    WorldTime& t = m_time;
    t.m_fraction += delta;
    if (t.m_fraction >= 1.0f) {
        const float whole = std::floor(t.m_fraction);
        t.m_fraction -= whole;
        // The minute counts in 8 bits; a stored or received fraction may be far beyond one frame's worth.
        t.m_minute = static_cast<uint8_t>(t.m_minute + static_cast<uint8_t>(std::fmod(whole, 256.0f)));
    }
    // Carries run upward: 23:59 with fraction 0.9 and a delta of 0.2 gives minute 60, then hour
    // 24, then 0:00 of the next day.
    if (t.m_minute >= 60) {
        t.m_hour = static_cast<uint8_t>(t.m_hour + t.m_minute / 60);
        t.m_minute = static_cast<uint8_t>(t.m_minute % 60);
    }
    if (t.m_hour < 24) {
        return false;
    }
    const int days = t.m_hour / 24;
    t.m_hour = static_cast<uint8_t>(t.m_hour % 24);
    t.m_weekday = static_cast<uint8_t>((t.m_weekday + days) % 7);
    t.m_dayOfYear = static_cast<uint16_t>(t.m_dayOfYear + days);
    // Days count from 0, so day 365 of a common year becomes day 0 of the next. The leap flag is
    // renewed each pass because the following year's length depends on it.
    while (t.m_dayOfYear >= 365 + t.m_leapYear) {
        t.m_dayOfYear = static_cast<uint16_t>(t.m_dayOfYear - (365 + t.m_leapYear));
        // Unsigned addition avoids signed overflow at the largest year.
        t.m_year = static_cast<int32_t>(static_cast<uint32_t>(t.m_year) + 1u);
        t.m_leapYear = IsLeapYear(t.m_year) ? 1 : 0;
    }
    return true;
}

WorldTime CWorldClock::Read() const
{
    std::shared_lock lock(m_lock);
    return m_time;
}

void CWorldClock::Write(const WorldTime& time)
{
    std::unique_lock lock(m_lock);
    m_time = time;
}

void CWorldClock::ReadInto(WorldClockPingPacket& packet) const
{
    const WorldTime t = Read();
    packet.m_leapYear = t.m_leapYear;
    packet.m_minute = t.m_minute;
    packet.m_hour = t.m_hour;
    packet.m_weekday = t.m_weekday;
    packet.m_year = t.m_year;
    packet.m_minuteFraction = t.m_fraction;
    packet.m_dayOfYear = t.m_dayOfYear;
}

void CWorldClock::WriteFrom(const WorldClockPingPacket& packet)
{
    // The values are matched by position, so their order must follow WorldTime's.
    Write(WorldTime{packet.m_leapYear, packet.m_minute, packet.m_hour, packet.m_weekday, packet.m_year,
                    packet.m_minuteFraction, packet.m_dayOfYear});
}

}  // namespace Multiverse

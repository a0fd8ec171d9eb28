#include "core/sky_patches.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace App {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;
constexpr float kBinsPerTurnUnit = static_cast<float>(SkyPatches::kBins) / 4.0f;

uint32_t BinOf(float turn)
{
    return std::min(static_cast<uint32_t>(std::max(turn, 0.0f) * kBinsPerTurnUnit), SkyPatches::kBins - 1);
}

// The slope of an elevation (radians), infinite at and beyond the vertical.
float SlopeOf(float elevation)
{
    if (elevation >= kQuarterTurn) {
        return kInfinity;
    }
    if (elevation <= -kQuarterTurn) {
        return -kInfinity;
    }
    return std::tan(elevation);
}

}  // namespace

float SkyPatches::Turn(float x, float z)
{
    if (x == 0.0f && z == 0.0f) {
        return 0.0f;
    }
    if (z >= 0.0f) {
        return x >= 0.0f ? z / (x + z) : 1.0f - x / (z - x);
    }
    return x < 0.0f ? 2.0f - z / (-x - z) : 3.0f + x / (x - z);
}

void SkyPatches::Clear()
{
    for (std::vector<Slopes>& bin : m_bins) {
        bin.clear();
    }
    m_count = 0;
}

void SkyPatches::File(uint32_t first, uint32_t last, Slopes slopes)
{
    for (uint32_t b = first;; b = (b + 1) % kBins) {
        m_bins[b].push_back(slopes);
        if (b == last) {
            break;
        }
    }
    ++m_count;
}

void SkyPatches::AddDisc(const float direction[3], float radius)
{
    const float across = std::hypot(direction[0], direction[2]);
    const float elevation = std::atan2(direction[1], across);
    const Slopes slopes{SlopeOf(elevation - radius), SlopeOf(elevation + radius)};
    // A disc over a pole reaches every turn; otherwise it spans asin(sin r / cos e) either side of its centre's.
    const float spread = std::sin(radius) / std::cos(elevation);
    if (std::abs(elevation) + radius >= kQuarterTurn || !(spread < 1.0f)) {
        File(0, kBins - 1, slopes);
        return;
    }
    const float centre = std::atan2(direction[2], direction[0]);
    const float half = std::asin(spread);
    const float from = centre - half;
    const float to = centre + half;
    File(BinOf(Turn(std::cos(from), std::sin(from))), BinOf(Turn(std::cos(to), std::sin(to))), slopes);
}

bool SkyPatches::MeetsIn(uint32_t first, uint32_t last, float low, float high) const
{
    for (uint32_t b = first;; b = (b + 1) % kBins) {
        for (const Slopes& slopes : m_bins[b]) {
            if (slopes.m_low <= high && slopes.m_high >= low) {
                return true;
            }
        }
        if (b == last) {
            return false;
        }
    }
}

bool SkyPatches::Meets(const float eye[3], const float low[3], const float high[3]) const
{
    if (m_count == 0) {
        return false;
    }
    // The box across, from the eye: its nearest and farthest horizontal distance.
    const float nearX = std::max({low[0] - eye[0], eye[0] - high[0], 0.0f});
    const float nearZ = std::max({low[2] - eye[2], eye[2] - high[2], 0.0f});
    const float farX = std::max(std::abs(low[0] - eye[0]), std::abs(high[0] - eye[0]));
    const float farZ = std::max(std::abs(low[2] - eye[2]), std::abs(high[2] - eye[2]));
    const float nearest = std::hypot(nearX, nearZ);
    const float farthest = std::hypot(farX, farZ);
    // Its steepest and flattest directions: over the top edge nearest when above the eye, farthest when below; the
    // bottom the other way round.
    const float top = high[1] - eye[1];
    const float bottom = low[1] - eye[1];
    const auto slope = [](float rise, float run) {
        return run > 0.0f ? rise / run : (rise > 0.0f ? kInfinity : rise < 0.0f ? -kInfinity : 0.0f);
    };
    const float steepest = top >= 0.0f ? slope(top, nearest) : slope(top, farthest);
    const float flattest = bottom >= 0.0f ? slope(bottom, farthest) : slope(bottom, nearest);
    // Its turns: those of its corners across, unless the eye stands above or below it.
    if (nearest == 0.0f) {
        return MeetsIn(0, kBins - 1, flattest, steepest);
    }
    const float turns[4] = {Turn(low[0] - eye[0], low[2] - eye[2]), Turn(high[0] - eye[0], low[2] - eye[2]),
                            Turn(low[0] - eye[0], high[2] - eye[2]), Turn(high[0] - eye[0], high[2] - eye[2])};
    // The corners' turns span the box, either straight or round through 0, whichever is shorter; a box beside the
    // eye spans less than half a turn, so a wide span either way (the eye at its edge) is taken as every turn.
    const auto [least, most] = std::minmax_element(std::begin(turns), std::end(turns));
    float first = *least;
    float last = *most;
    float roundFirst = 4.0f;
    float roundLast = 0.0f;
    for (float turn : turns) {
        if (turn >= 2.0f) {
            roundFirst = std::min(roundFirst, turn);
        } else {
            roundLast = std::max(roundLast, turn);
        }
    }
    const float straight = last - first;
    const float round = roundLast + 4.0f - roundFirst;
    if (round < straight) {
        first = roundFirst;
        last = roundLast;
    }
    if (std::min(straight, round) > 1.5f) {
        return MeetsIn(0, kBins - 1, flattest, steepest);
    }
    return MeetsIn(BinOf(first), BinOf(last), flattest, steepest);
}

}  // namespace App

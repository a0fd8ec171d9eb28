#pragma once
// Where in the sky, seen from the eye, a sun, moon or star may show this frame: each object a patch of directions,
// a range of turn about the vertical and of slope (height over horizontal distance), filed by turn. A surface that
// meets none of the patches hides no sky object, wherever it lies. Turns are measured as a diamond angle, 0 to 4 a
// full turn from +x through +z, which orders directions as the angle does without trigonometry.

#include <array>
#include <cstdint>
#include <vector>

namespace App {

class SkyPatches {
public:
    static constexpr uint32_t kBins = 128;

    void Clear();
    // The disc of directions within the angle given (radians) of a direction from the eye (any length but 0).
    void AddDisc(const float direction[3], float radius);
    // Whether any patch meets the directions from the eye to a point of the box (low corner, high corner).
    bool Meets(const float eye[3], const float low[3], const float high[3]) const;

    // The diamond angle of the direction (x, z), 0 to 4; (0, 0) gives 0.
    static float Turn(float x, float z);

private:
    struct Slopes {
        float m_low;
        float m_high;
    };

    // The patch's slopes filed under every bin from first to last, round through 0.
    void File(uint32_t first, uint32_t last, Slopes slopes);
    // Whether a patch filed under a bin from first to last, round through 0, meets the slopes from low to high.
    bool MeetsIn(uint32_t first, uint32_t last, float low, float high) const;

    std::array<std::vector<Slopes>, kBins> m_bins;
    uint32_t m_count = 0;
};

}  // namespace App

#pragma once
// The star field: 1000 small quads scattered through a shell around the camera, each with its own random cut-off
// that the star material compares against, turning slowly with the frame time. The field differs from run to run.
// Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/sky_patches.h"
#include "world/drawn_object.h"

namespace Multiverse {

class CEnvStars final : public CDrawnObject {
public:
    static constexpr uint32_t kStarCount = 1000;
    static constexpr float kRadius = 2.5f;
    static constexpr float kHalfSize = 0.005f;

    struct StarVertex {
        float x, y, z;
        float u, v;
        float cutoff;
    };
    static_assert(sizeof(StarVertex) == 24);

    // The field drawn from the thread's generator, then the renderer.
    void Init() override;
    void Reset() override;
    void Render() override;

    // The field from a 64-bit generator; each draw scaled by 2^-64 is one uniform value in [0, 1).
    void BuildField(const std::function<uint64_t()>& draw);
    // A small turn by the frame time alone.
    void Turn(float delta);
    // Adds the directions of every star that shows at this much of the night (the material's second parameter:
    // one shows once the night exceeds its cut-off), as turned and widened by the margin (radians), to the sky's
    // patches.
    void AddShowing(App::SkyPatches& sky, float night, float margin) const;
    const StarVertex* Vertices() const { return reinterpret_cast<const StarVertex*>(m_mesh.m_vertices); }

    // The material's two parameters: the source proximity and how much of the night it is.
    float m_params[2] = {0.0f, 1.0f};

private:
    // Where each star of the field lies, unturned, and how far its corners lie off that direction.
    struct Star {
        float m_centre[3];
        float m_radius;  // radians
        float m_cutoff;
    };
    std::vector<Star> m_stars;
};

}  // namespace Multiverse

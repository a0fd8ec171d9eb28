#pragma once
// Where a surface drawn into the frame cannot change its picture: farther from the eye than the fog hides whole (with
// the margins the shading needs, see CPostLighting::UnseenBeyond), where only the sky's colour shows in its place,
// and clear of every sun, moon and star that may show, which such a surface would otherwise hide. The 3-D pass may
// leave such surfaces out; by default nothing is left out.

#include <limits>

#include "core/sky_patches.h"

namespace App {

struct UnseenSurfaces {
    // Eye distance beyond which the fog hides a surface whole; infinity while something reads the depth of surfaces
    // the fog hides, or the fog is off.
    float m_beyond = std::numeric_limits<float>::infinity();
    // Where sky objects may show; none shows where there are none.
    const SkyPatches* m_sky = nullptr;

    // Whether everything within the box (world units, low corner and high corner) is unseen from the eye.
    bool Hides(const float eye[3], const float low[3], const float high[3]) const;
};

}  // namespace App

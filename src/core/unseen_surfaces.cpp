/*
 * Measures from the eye to the box's nearest point, then asks the sky patches only if that point
 * is far enough.
 */
#include "core/unseen_surfaces.h"

#include <algorithm>

namespace App {

bool UnseenSurfaces::Hides(const float eye[3], const float low[3], const float high[3]) const
{
    float squared = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // 0 on an axis where the eye lies between the two faces.
        const float gap = std::max({low[a] - eye[a], eye[a] - high[a], 0.0f});
        squared += gap * gap;
    }
    // With m_beyond infinite no finite distance passes, so nothing is hidden.
    return squared >= m_beyond * m_beyond && (m_sky == nullptr || !m_sky->Meets(eye, low, high));
}

}  // namespace App

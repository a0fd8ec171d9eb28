#pragma once
// Whether any part of an axis-aligned box may lie inside a view given by its six planes, each keeping the points p
// with n . p + w >= 0: the box is out when, for one plane, its corner farthest along the plane's normal lies behind
// it. Shared by the chunks' frustum test, the sections' visibility walk and the chunk meshes' planes. Any thread.

#include "core/math_types.h"

namespace Multiverse {

inline bool BoxInView(const Math::Vector4* pPlanes, const float low[3], const float high[3])
{
    for (int k = 0; k < 6; ++k) {
        const Math::Vector4& plane = pPlanes[k];
        const float x = plane.x >= 0.0f ? high[0] : low[0];
        const float y = plane.y >= 0.0f ? high[1] : low[1];
        const float z = plane.z >= 0.0f ? high[2] : low[2];
        if (plane.x * x + plane.y * y + plane.z * z + plane.w < 0.0f) {
            return false;
        }
    }
    return true;
}

}  // namespace Multiverse

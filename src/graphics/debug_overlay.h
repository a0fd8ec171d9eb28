#pragma once
// The process-wide owner of the debug shapes: it registers the debug shader instances and materials, creates one
// shape of each kind, and draws whatever instances other code queued during the frame, into the G-buffer after
// the scene layer's 3-D pass. Built on first use; the application drives its phases. Main thread.

#include "core/math_types.h"
#include "core/object.h"
#include "graphics/debug_shapes.h"

namespace App {

class CDebug : public IObject {
public:
    static constexpr uint32_t kInstanceCapacity = 512;

    static CDebug& Get();

    // Registers "debug_default", "debug_instanced" and "debug_dynamic_instanced" (instances and materials), then
    // makes every shape with per-instance colours, dynamic instances and room for 512 instances a frame.
    void Init() override;
    // The shapes' renderers drop their upload buffers.
    void Load() override;
    // Cube, circle, the sphere's circle, sphere, capsule (lower cap, sides, upper cap), ray.
    void Render() override;
    void Release() override;

    // A scratch colour a caller writes and hands to AddInstance.
    Math::Vector4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    Graphics::CDebugCube m_cube;
    Graphics::CDebugCircle m_circle;
    Graphics::CDebugSphere m_sphere;
    Graphics::CDebugCapsule m_capsule;
    Graphics::CDebugRay m_ray;

private:
    Graphics::CDebugShape* const m_shapes[5] = {&m_cube, &m_circle, &m_sphere, &m_capsule, &m_ray};
};

}  // namespace App

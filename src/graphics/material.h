#pragma once
// What a draw binds: a shader instance plus the buffers and textures its root signature expects. Drawing objects
// hold a shared material and, through their mesh renderer, give it the drawn object's transform and camera record
// and call Apply before the draw call. This is the interface drawing code relies on; the materials themselves
// derive from it. Main thread.

#include <cstdint>

struct Transform;
class CCameraData;

namespace App {
class CPanel;
}

namespace Graphics {

class CMaterial {
public:
    CMaterial() = default;
    virtual ~CMaterial() = default;
    CMaterial(const CMaterial&) = delete;
    CMaterial& operator=(const CMaterial&) = delete;

    // Binds the pipeline and every resource for the next draw.
    virtual void Apply() {}
    virtual void SetTransform(Transform* /*pTransform*/) {}
    virtual void SetObjectParam(CCameraData* /*pCamera*/) {}
    virtual void Setup() {}
    virtual void Create() {}
    virtual void CreateViews() {}
    virtual void Update() {}
    virtual void OnResize(App::CPanel* /*pPanel*/) {}
    virtual void Destroy() {}
};

}  // namespace Graphics

#pragma once
// The base of the GPU objects that are not engine objects (constant and unordered-access buffers, render textures,
// pipelines, shader instances). They live in two phases: Create makes the resources and reserves descriptor slots
// during the backend's resource pass; CreateViews runs once the descriptor heaps exist and writes the views.

namespace App {
class CPanel;
}

namespace Graphics {

class CGraphicsObj {
public:
    CGraphicsObj() = default;
    virtual ~CGraphicsObj() = default;
    virtual void Create() {}
    virtual void CreateViews() {}
    virtual void OnResize(App::CPanel* /*pPanel*/) {}
    virtual void Release() {}
};

}  // namespace Graphics

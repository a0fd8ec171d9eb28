#pragma once
// The shader instances of the effects that draw geometry of their own: the tessellated source-signal spheres, the
// block-break cube, the corrupted-source creature body and the GPU particles. Main thread.

#include "graphics/shader_instance.h"

namespace Graphics {

// Vertex, hull, domain and pixel stages: each icosahedron patch is subdivided onto its sphere.
class CShaderSourceSignal final : public CShaderInstance {
public:
    void Describe() override;
};

// "PASS" = "0" draws the back faces of the struck block's cube (the registered instance); "1" and "2" are the
// other passes the class knows, which nothing registers.
class CShaderBlockBreak final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderLostSource final : public CShaderInstance {
public:
    void Describe() override;
};

// "SOFT_PARTICLES", "LOOP" and "FOLLOWING_CAMERA" go to the compiler only; every variant has one description.
class CShaderParticle final : public CShaderInstance {
public:
    void Describe() override;
};

}  // namespace Graphics

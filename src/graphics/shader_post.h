#pragma once
// The shader instances of the post-effect passes: each draws one full-screen triangle (the corners come from the vertex
// index) into one target (the lighting that works out the occlusion into two), without depth. Only the final class
// reads its defines ("BLOOM", "SSAO", "EDGE" add texture ranges), the lighting class ("RANDOM_NORMALS",
// "PACKED_GBUFFER", "OCCLUSION_MAP" and "FINISH" add texture ranges, the map a clamping sampler, the random normals a
// second R32_FLOAT target, and "FINISH" draws an 8-bit picture), the bloom class ("APPLY" adds the combine weight and
// blends additively, "DOWN" adds the steps of two down-samples and the sizes they read from), and the blur class
// ("COMBINE" reads two textures); the blur and the down-sample carry their target's format, which the gray instances
// set to R8_UNORM. Main thread.

#include "graphics/graphics_format.h"
#include "graphics/shader_instance.h"

namespace Graphics {

class CShaderPostLighting final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostInvLighting final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostSSAO final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostEdgeDetect final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostFXAA final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostBloom final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostField final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostCombine final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostToneMap final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostPackedGBuffer final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostFinal final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostGrain final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderPostBlur final : public CShaderInstance {
public:
    void Describe() override;
    GraphicsFormat m_targetFormat = kFormatR32G32B32A32Float;
};

class CShaderPostDownSample final : public CShaderInstance {
public:
    void Describe() override;
    GraphicsFormat m_targetFormat = kFormatR32G32B32A32Float;
};

}  // namespace Graphics

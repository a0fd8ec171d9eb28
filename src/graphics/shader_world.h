#pragma once
// The shader instances that draw the solid world into the G-buffer: chunk meshes, liquid meshes, items, avatars
// and fading blocks. All write the G-buffer's four targets with a tested and written D32_FLOAT depth
// buffer, opaque, and take their per-draw and per-frame values as root constants. Main thread.

#include "graphics/shader_instance.h"

namespace Graphics {

class CShaderWorldChunk final : public CShaderInstance {
public:
    void Describe() override;
};

// Boxes drawn only into the depth test (none of the pass's targets written), their corners from the vertex index.
class CShaderDepthBox final : public CShaderInstance {
public:
    void Describe() override;
};

// "CUTOUT" culls front faces instead of back faces; nothing else depends on defines.
class CShaderWorldLiquid final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderItem final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderAvatar final : public CShaderInstance {
public:
    void Describe() override;
};

// One point per fading block, grown into a textured cube by the geometry stage.
class CShaderBlockFade final : public CShaderInstance {
public:
    void Describe() override;
};

}  // namespace Graphics

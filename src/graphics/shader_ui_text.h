#pragma once
// Text glyphs: instanced quads with a UV adjustment, colour and placement per glyph; TEXT3D places them with a full 4 × 4 matrix in the world.
// Main thread.

#include "graphics/shader_instance.h"

namespace Graphics {

class CShaderUIText final : public CShaderInstance {
public:
    void Describe() override;
};

}  // namespace Graphics

#pragma once
// A screen-covering quad made from the vertex index, drawn with alpha blending; TEXTURED samples one texture, COLORED takes a colour as 16 bytes of root constants.
// Main thread.

#include "graphics/shader_instance.h"

namespace Graphics {

class CShaderScreenQuad final : public CShaderInstance {
public:
    void Describe() override;
};

}  // namespace Graphics

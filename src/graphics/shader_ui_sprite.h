#pragma once
// Interface sprites: a unit quad placed by a 2 × 3 matrix in pixels, tinted by a colour; INSTANCED reads matrix and colour per instance, TEXTURED samples one texture with a UV adjustment.
// Main thread.

#include "graphics/shader_instance.h"

namespace Graphics {

class CShaderUISprite final : public CShaderInstance {
public:
    void Describe() override;

    // 1 for the variants whose texture changes while set (their range is static only while set at execute).
    uint32_t m_textureVolatility = kVolatilityStatic;
};

}  // namespace Graphics

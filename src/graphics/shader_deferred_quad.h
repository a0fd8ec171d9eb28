#pragma once
// The full-screen composite of the post-effect chain: one triangle strip made in the vertex shader, one texture read pixel for pixel, no constants, opaque.
// Main thread.

#include "graphics/shader_instance.h"

namespace Graphics {

class CShaderDeferredQuad final : public CShaderInstance {
public:
    void Describe() override;
};

}  // namespace Graphics

#pragma once
// The shader instances of the sky: stars, sun and moon, drawn around the eye into the G-buffer's first target
// without depth, before the world. Main thread.

#include "graphics/shader_instance.h"

namespace Graphics {

class CShaderStars final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderSun final : public CShaderInstance {
public:
    void Describe() override;
};

class CShaderMoon final : public CShaderInstance {
public:
    void Describe() override;
};

}  // namespace Graphics

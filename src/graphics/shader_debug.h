#pragma once
// The debug lines' shader instance: "INSTANCED" draws one instance per queued shape with its world matrix given
// as four columns; "DYNAMIC" (with "INSTANCED") adds a colour per instance. Lines go into the G-buffer's first
// target with depth tested and written. Main thread.

#include <string>

#include "graphics/shader_instance.h"

namespace Graphics {

class CShaderDebug final : public CShaderInstance {
public:
    void Describe() override;
    // The instance's own release, then the cache path (the arena never destroys the instance).
    void Release() override;

    // Stored with the description; nothing reads it.
    std::string m_cachePath;
};

}  // namespace Graphics

#pragma once
// The shader compiler on glslang's HLSL front end, producing SPIR-V for the Vulkan backend. Registers map to
// bindings of descriptor set 0 by class: b → 0 + n, t → 32 + n, u → 64 + n, s → 96 + n (the pipelines use the same
// numbering). A compiler given a cache looks every stage up there first and stores what it compiles; the one of the
// service locator uses the user's cache. Any thread: it holds nothing that changes.

#include "graphics/shader_compiler.h"
#include "graphics/shader_cache.h"

namespace Graphics {

// Binding numbers of each register class in descriptor set 0.
inline constexpr uint32_t kBindingShiftConstants = 0;
inline constexpr uint32_t kBindingShiftTextures = 32;
inline constexpr uint32_t kBindingShiftUnordered = 64;
inline constexpr uint32_t kBindingShiftSamplers = 96;
inline constexpr uint32_t kRegistersPerClass = 32;

class CVkShaderCompiler final : public CShaderCompiler {
public:
    // The compiler of the service locator, placed in the linear arena on first use.
    static CShaderCompiler* Get();

    bool Compile(const char* source, size_t size, const char* entryPoint, const char* sourceName,
                 const ShaderMacro* defines, const char* logPath, uint32_t flags, uint32_t stage, ShaderModel model,
                 ShaderByteCode& out) override;

    // The cache to use from now on (it must outlive the compiler); none compiles every stage.
    void SetCache(const CShaderCache* pCache) { m_cache = pCache; }

private:
    const CShaderCache* m_cache = nullptr;
};

}  // namespace Graphics

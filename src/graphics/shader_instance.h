#pragma once
// One compiled variant of one HLSL file. The class decides the file, entry points, input layout, the constant,
// sampler and texture tables and the fixed-function settings, partly from the defines the instance was registered
// with. Built once in the resource pass (stages compiled, pipeline made, byte code dropped), then bound by the
// materials that use it. Main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics_obj.h"
#include "graphics/shader.h"
#include "graphics/shader_compiler.h"
#include "graphics/shader_desc.h"

namespace Graphics {

// Where the engine's own shader sources sit in the package.
inline constexpr const char* kShaderFolder = "../Resources/Shaders/";

class CShaderInstance : public CGraphicsObj {
public:
    static constexpr size_t kStageSlots = 6;  // vertex, hull, domain, geometry, pixel, compute

    // The Create slot.
    void Create() override { Build(); }
    void CreateViews() override;
    void Release() override;
    virtual void Bind();
    // Fills the counts, tables, log path, sources and entry points, then makes the backend and sets its fields.
    virtual void Describe() = 0;

    void Build();
    // Build in two halves, so many instances can compile at once: the first half (describe, backend settings)
    // runs on the main thread, which owns the arena; the second (compile every stage, make the pipeline, drop the
    // byte code) touches only this instance and may run on any thread.
    void PrepareBuild();
    void FinishBuild();
    void CreateBackend();
    // Entries with their defaults; false (and none) when the counts are 0.
    bool AllocConstantRanges();
    bool AllocSamplers();
    bool AllocUAVRanges();
    void CompileStage(size_t slot, const std::string& sourcePath, const std::string& entryPoint, uint32_t stage);

    // The define list the instance was registered with (values default to "1").
    void SetDefines(const std::vector<std::pair<std::string, std::string>>& defines);
    bool HasDefine(const char* name) const;
    const ShaderMacro* Defines() const { return m_defineList.empty() ? nullptr : m_defineList.data(); }

    CShader* Backend() const { return m_backend; }

    uint32_t m_inputElementCount = 0;
    uint32_t m_constantTableCount = 0;
    uint32_t m_rootConstantCount = 0;
    uint32_t m_unorderedCount = 0;
    uint32_t m_samplerCount = 0;
    uint32_t m_textureCount = 0;
    uint8_t m_stencilTest = 0;
    uint8_t m_stencilMaskPass = 0;
    uint32_t m_samplerFilter = 16;
    ShaderModel m_shaderModel = kShaderModel5_0;
    uint8_t m_compiledStages = 0;
    std::string m_logPath;
    std::array<std::string, kStageSlots> m_stageSources;
    std::array<std::string, kStageSlots> m_stageEntryPoints;
    std::vector<ShaderInputElement> m_inputElements;
    std::vector<ShaderConstantRange> m_constants;
    std::vector<ShaderUAVRange> m_unordered;
    std::vector<ShaderSampler> m_samplers;
    std::vector<ShaderTextureRange> m_textures;

protected:
    // Sets the vertex and pixel stages of one file with the engine's entry points and the log file.
    void UseFile(const char* file, const char* stem);
    // The settings the engine's own instances share after CreateBackend: depth test off, the table counts, one
    // R8G8B8A8_UNORM target, and the given topology and blend mode.
    void SetEngineBackend(uint32_t topology, uint32_t blendMode);
    // The table counts copied into the backend.
    void CopyCountsToBackend();
    // The sources of the game's own shaders, under "Vosk/": vertex and pixel of one file, the log file given.
    void UseGameFile(const char* file, const char* logPath);

    CShader* m_backend = nullptr;
    std::array<std::unique_ptr<ShaderByteCode>, kStageSlots> m_byteCode;
    CShaderCompiler* m_compiler = nullptr;

private:
    std::vector<std::pair<std::string, std::string>> m_defineText;
    std::vector<ShaderMacro> m_defineList;
};

}  // namespace Graphics

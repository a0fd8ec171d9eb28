/*
 * Turns a shader description into a pipeline that can be bound. PrepareBuild has the derived class
 * fill the counts, tables and paths, then gives the backend pointers into those tables;
 * FinishBuild compiles the stages that have a source, makes the pipeline and frees the byte code.
 * The defines have to be set before the build, since Describe and the compiler both read them.
 * Release ends the backend by hand and empties the description.
 */
#include "graphics/shader_instance.h"

#include <cstring>

#include "core/linear_arena.h"
#include "graphics/vk_shader.h"
#include "graphics/vk_shader_compiler.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

// Indexed by stage slot, so the order has to match m_stageSources: slot 4, where the Describe
// methods put PShader, gives kStagePixel.
constexpr uint32_t kStageBySlot[CShaderInstance::kStageSlots] = {kStageVertex,   kStageHull,  kStageDomain,
                                                                 kStageGeometry, kStagePixel, kStageCompute};

}  // namespace

void CShaderInstance::SetDefines(const std::vector<std::pair<std::string, std::string>>& defines)
{
    // The macro list points into the strings of this copy, so it is built from the member and not
    // from the argument, which may be gone by the time a stage compiles.
    m_defineText = defines;
    m_defineList.clear();
    for (const auto& [name, value] : m_defineText) {
        m_defineList.push_back(ShaderMacro{name.c_str(), value.empty() ? "1" : value.c_str()});
    }
    // The entry with a null name ends the list for readers that walk it without a count.
    m_defineList.push_back(ShaderMacro{});
}

bool CShaderInstance::HasDefine(const char* name) const
{
    // Compares names only: PASS with the value 0 still counts as defined.
    for (const auto& define : m_defineText) {
        if (define.first == name) {
            return true;
        }
    }
    return false;
}

void CShaderInstance::UseFile(const char* file, const char* stem)
{
    // The stem "DeferredQuad" gives "./ShaderDeferredQuad.txt".
    m_logPath = std::string("./Shader") + stem + ".txt";
    m_stageSources[0] = std::string(kShaderFolder) + file;
    m_stageEntryPoints[0] = "VShader";
    m_stageSources[4] = std::string(kShaderFolder) + file;
    m_stageEntryPoints[4] = "PShader";
}

void CShaderInstance::UseGameFile(const char* file, const char* logPath)
{
    m_logPath = logPath;
    // "Particle.hlsl" becomes "../Resources/Shaders/Vosk/Particle.hlsl". The other four slots are
    // left as they are.
    m_stageSources[0] = std::string(kShaderFolder) + "Vosk/" + file;
    m_stageEntryPoints[0] = "VShader";
    m_stageSources[4] = m_stageSources[0];
    m_stageEntryPoints[4] = "PShader";
}

void CShaderInstance::CopyCountsToBackend()
{
    // The input element count is not copied here because it goes to the backend with the vertex
    // shader in CompileStage.
    m_backend->m_constantTableCount = m_constantTableCount;
    m_backend->m_rootConstantCount = m_rootConstantCount;
    m_backend->m_unorderedCount = m_unorderedCount;
    m_backend->m_samplerCount = m_samplerCount;
    m_backend->m_textureCount = m_textureCount;
}

void CShaderInstance::SetEngineBackend(uint32_t topology, uint32_t blendMode)
{
    m_backend->m_depthTest = 0;
    CopyCountsToBackend();
    m_backend->m_targetCount = 1;
    m_backend->m_targetFormats[0] = kFormatR8G8B8A8Unorm;
    m_backend->m_topology = topology;
    m_backend->m_blendMode = blendMode;
}

void CShaderInstance::CreateBackend()
{
    // Overwrites the pointer without ending an earlier backend, so a rebuild has to go through
    // Release first.
    m_backend = CLinearArena::Get().New<CVkShader>();
}

bool CShaderInstance::AllocConstantRanges()
{
    // Tables and root constants share one list: two tables and one root range give 3 entries, each
    // a table until its kind is set.
    const uint32_t count = m_constantTableCount + m_rootConstantCount;
    m_constants.assign(count, ShaderConstantRange{});
    return count != 0;
}

bool CShaderInstance::AllocSamplers()
{
    m_samplers.assign(m_samplerCount, ShaderSampler{});
    return m_samplerCount != 0;
}

bool CShaderInstance::AllocUAVRanges()
{
    m_unordered.assign(m_unorderedCount, ShaderUAVRange{});
    return m_unorderedCount != 0;
}

void CShaderInstance::Build()
{
    PrepareBuild();
    FinishBuild();
}

void CShaderInstance::PrepareBuild()
{
    Describe();
    // If Describe made no backend the build ends here, and FinishBuild makes the same check.
    if (m_backend == nullptr) {
        return;
    }
    m_backend->m_stencilTest = m_stencilTest;
    m_backend->m_stencilMaskPass = m_stencilMaskPass;
    // These point into the vectors' own storage: growing a vector afterwards would leave the
    // backend with a pointer to freed memory.
    m_backend->m_constants = m_constants.empty() ? nullptr : m_constants.data();
    m_backend->m_unordered = m_unordered.empty() ? nullptr : m_unordered.data();
    m_backend->m_samplers = m_samplers.empty() ? nullptr : m_samplers.data();
    m_backend->m_textures = m_textures.empty() ? nullptr : m_textures.data();
    m_backend->Create();  // derives the fixed-function states
    m_compiler = CVkShaderCompiler::Get();
}

void CShaderInstance::FinishBuild()
{
    if (m_backend == nullptr) {
        return;
    }
    for (size_t slot = 0; slot < kStageSlots; ++slot) {
        CompileStage(slot, m_stageSources[slot], m_stageEntryPoints[slot], kStageBySlot[slot]);
    }
    // The stages have to be set first, and the byte code is dropped only afterwards because the
    // setters were given raw pointers to it.
    m_backend->CreatePipeline();
    for (auto& code : m_byteCode) {
        code.reset();
    }
}

void CShaderInstance::CompileStage(size_t slot, const std::string& sourcePath, const std::string& entryPoint,
                                   uint32_t stage)
{
    // CShaderLostSource names slots 0 and 4, so its slots 1, 2, 3 and 5 end here.
    if (sourcePath.empty()) {
        return;
    }
    // Every stage reads its file again: nothing is cached between stages or instances.
    Resources::CResourceStream stream;
    Resources::CResourcePack::Get().Open(sourcePath, Resources::ResourceKind::Shader, stream);
    std::vector<char> source(static_cast<size_t>(stream.m_size));
    const size_t read = Resources::CResourceStream::Read(source.data(), 1, source.size(), &stream);
    stream.Close();
    auto code = std::make_unique<ShaderByteCode>();
    // A failed compile hands nothing to the backend: no byte code is stored for the slot and no
    // stage bit is added.
    if (!m_compiler->Compile(source.data(), read, entryPoint.c_str(), kShaderFolder, Defines(),
                             m_logPath.empty() ? nullptr : m_logPath.c_str(), kInstanceCompileFlags, stage,
                             m_shaderModel, *code)) {
        return;
    }
    switch (stage) {
    case kStageVertex:
        m_backend->SetVertexShader(code.get(), m_inputElements.empty() ? nullptr : m_inputElements.data(),
                                   m_inputElementCount);
        break;
    case kStageHull: m_backend->SetHullShader(code.get()); break;
    case kStageDomain: m_backend->SetDomainShader(code.get()); break;
    case kStageGeometry: m_backend->SetGeometryShader(code.get()); break;
    case kStagePixel: m_backend->SetPixelShader(code.get()); break;
    default: m_backend->SetComputeShader(code.get()); break;
    }
    // Moving the unique_ptr leaves the byte code at the same address, so the pointer just given to
    // the backend stays valid.
    m_byteCode[slot] = std::move(code);
    m_compiledStages = static_cast<uint8_t>(m_compiledStages | stage);
}

void CShaderInstance::CreateViews()
{
    if (m_backend != nullptr) {
        m_backend->CreateViews();
    }
}

void CShaderInstance::Bind()
{
    if (m_backend != nullptr) {
        m_backend->Bind();
    }
}

void CShaderInstance::Release()
{
    if (m_backend != nullptr) {
        m_backend->Release();
        // The arena keeps the backend's memory but never runs destructors: what it holds on the heap goes now.
        m_backend->~CShader();
        // With the pointer null, later CreateViews and Bind calls do nothing and a second Release
        // skips the backend.
        m_backend = nullptr;
    }
    // Likewise the description: the arena never destroys the instance.
    std::vector<ShaderInputElement>().swap(m_inputElements);
    // The macro list's pointers die with this text, so the list is emptied next; another build
    // needs SetDefines again.
    std::vector<std::pair<std::string, std::string>>().swap(m_defineText);
    std::vector<ShaderMacro>().swap(m_defineList);
    std::vector<ShaderConstantRange>().swap(m_constants);
    std::vector<ShaderUAVRange>().swap(m_unordered);
    std::vector<ShaderSampler>().swap(m_samplers);
    std::vector<ShaderTextureRange>().swap(m_textures);
    std::string().swap(m_logPath);
    for (size_t slot = 0; slot < kStageSlots; ++slot) {
        std::string().swap(m_stageSources[slot]);
        std::string().swap(m_stageEntryPoints[slot]);
    }
}

}  // namespace Graphics

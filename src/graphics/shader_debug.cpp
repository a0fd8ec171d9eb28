/*
 * Fills the description of a line-drawing pipeline whose vertex layout and constants follow two
 * defines; the inherited PrepareBuild calls Describe and then points the backend at the filled
 * tables.
 */
#include "graphics/shader_debug.h"

#include "graphics/shader_tables.h"

namespace Graphics {

void CShaderDebug::Describe()
{
    const bool instanced = HasDefine("INSTANCED");
    // DYNAMIC without INSTANCED has no effect, because the colour sits behind the matrix in the
    // per-instance slot.
    const bool dynamic = instanced && HasDefine("DYNAMIC");
    m_inputElements = {{"POSITION", 0, kFormatR32G32B32Float, 0, 0, kInputPerVertex, 0}};
    if (instanced) {
        for (uint32_t column = 0; column < 4; ++column) {
            // A column is four 4-byte floats, so the columns start at 0, 16, 32 and 48 and the
            // colour follows at 64.
            m_inputElements.push_back({"INSTMATRIX", column, kFormatR32G32B32A32Float, 1, 16 * column,
                                       kInputPerInstance, 1});
        }
    }
    if (dynamic) {
        m_inputElements.push_back({"INSTCOLOR", 0, kFormatR32G32B32A32Float, 1, 64, kInputPerInstance, 1});
    }
    if (dynamic) {
        SetConstantRanges(*this, {RootConstantRange(80, 0, kStageVertex), TableRange(256, 1, kStageMaskAll),
                                  RootConstantRange(16, 2, kStageVertex)});
    } else {
        // The 64 bytes between 144 and 80 match the four matrix columns that slot 1 supplies when
        // instanced.
        SetConstantRanges(*this, {RootConstantRange(instanced ? 80 : 144, 0, kStageVertex),
                                  TableRange(256, 1, kStageMaskAll)});
    }
    SetSamplers(*this, {});
    SetTextureRanges(*this, {});
    m_logPath = "./ShaderDebug.txt";
    m_stageSources[0] = std::string(kShaderFolder) + "Debug.hlsl";
    m_stageEntryPoints[0] = "VShader";
    m_stageSources[4] = m_stageSources[0];
    m_stageEntryPoints[4] = "PShader";
    m_cachePath = std::string(kShaderFolder) + "Debug.sbc";
    PipelineSettings settings;
    settings.topology = kTopologyLines;
    settings.depthFormat = kFormatD32Float;
    settings.depthTest = 1;
    settings.depthWrite = 1;
    MakeBackend(*this, settings);
}

void CShaderDebug::Release()
{
    CShaderInstance::Release();
    // Swapping with a temporary gives the buffer back, where clear() may keep it.
    std::string().swap(m_cachePath);
}

}  // namespace Graphics

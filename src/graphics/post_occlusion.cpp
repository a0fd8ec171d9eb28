/*
 * Turns the pending video settings into the state of two shading passes and feeds those passes
 * from the G-buffer. Init applies the settings before the base Init, so the base starts with the
 * enabled flag and, for the occlusion, the size already chosen. Each frame Render binds the
 * normals and depth and leaves the drawing to the base class, unless the merged flag is set, in
 * which case it returns before touching anything. Render answers false on every path, because the
 * outputs are fetched by whoever needs them.
 */
#include "graphics/post_occlusion.h"

#include <algorithm>
#include <array>

#include "core/hash_name.h"
#include "graphics/mat_post_screen_space.h"
#include "graphics/post_inputs.h"
#include "graphics/render_texture.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

// What one setting selects: the material's name, the two floats written into its block, and the
// size shift, which is 1 for the half-size pass and 0 for full size.
struct OcclusionLevel {
    const char* material;
    float tuning[2];
    uint32_t shift;
};

// By the ambient-occlusion setting 1 to 4.
constexpr std::array<OcclusionLevel, 4> kOcclusionLevels = {{
    {"post_ssao_step1_sampler", {0.05f, 0.5f}, 1},
    {"post_ssao_step1", {0.05f, 1.0f}, 0},
    {"post_ssao_step2", {0.0675f, 1.0f}, 0},
    {"post_ssao_step3", {0.085f, 1.0f}, 0},
}};

void FillClear(CPostEffect::Pass& pass, float value)
{
    std::fill(std::begin(pass.clearColour), std::end(pass.clearColour), value);
}

}  // namespace

CPostSSAO::CPostSSAO() : CPostEffect(1)
{
    m_vertexCount = 4;
    m_passes[0].format = kFormatR32Float;
    m_passes[0].coversTarget = 1;
    FillClear(m_passes[0], 1.0f);
}

void CPostSSAO::Init()
{
    ApplySettings();
    CPostEffect::Init();
}

void CPostSSAO::ApplySettings()
{
    Pass& pass = m_passes[0];
    pass.enabled = 1;
    pass.finished = 0;
    const uint8_t setting = PendingVideoSettings().m_ambientOcclusion;
    // Setting 0, or one past the table, only switches the pass off. m_setting keeps its last
    // value, and Setting() still answers 0 because it checks the enabled flag first.
    if (setting < 1 || setting > kOcclusionLevels.size()) {
        pass.enabled = 0;
        return;
    }
    m_setting = setting;
    // The table starts at setting 1, so setting 3 reads row 2: post_ssao_step2 with tuning 0.0675
    // and 1.
    const OcclusionLevel& level = kOcclusionLevels[setting - 1];
    // The cast gives null for a missing material or one of another type, and Render then binds no
    // inputs.
    auto* pMaterial =
        dynamic_cast<CMatPostSSAO*>(Resources::CResourcePack::Get().FindMaterial(HashName(level.material)));
    pass.material = pMaterial;
    if (pMaterial != nullptr && pMaterial->m_frame != nullptr) {
        WriteFloats(pMaterial->m_frame, CMatPostSSAO::kTuningOffset, level.tuning, 2);
    }
    // Compared before the next line overwrites the old shift.
    const bool shiftChanged = pass.shift != level.shift;
    pass.shift = level.shift;
    if (m_viewsReady != 0) {
        if (pMaterial != nullptr) {
            pMaterial->SetTexture(2, Resources::CResourcePack::Get().FindTexture(HashName("random_normal")));
        }
        // Only a change of size marks the pass and the effect dirty: going from setting 1 to 2
        // does (shift 1 to 0), going from 2 to 3 does not.
        if (shiftChanged) {
            pass.dirty = 1;
            m_dirty = 1;
        }
    }
}

const float* CPostSSAO::Tuning() const
{
    // Null until a valid setting has been applied.
    return m_setting >= 1 && m_setting <= kOcclusionLevels.size() ? kOcclusionLevels[m_setting - 1].tuning : nullptr;
}

bool CPostSSAO::Render(CPostEffect* pPrevious, CRenderTexture* pSource)
{
    if (m_merged != 0) {
        return false;
    }
    if (m_passes[0].enabled != 0 && m_passes[0].material != nullptr && pSource != nullptr) {
        m_passes[0].material->SetTexture(0, pSource->Target(2));
        m_passes[0].material->SetTexture(1, pSource->DepthTarget());
        // Slot 2 belongs to the random normals bound in ApplySettings, so the last G-buffer target
        // goes to slot 3.
        m_passes[0].material->SetTexture(3, pSource->Target(3));
    }
    CPostEffect::Render(pPrevious, pSource);
    return false;
}

CPostEdgeDetect::CPostEdgeDetect() : CPostEffect(1), m_materialKey(HashName("post_edge_detect"))
{
    m_passes[0].enabled = 0;
    m_passes[0].format = kFormatR8Unorm;
    m_passes[0].coversTarget = 1;
    FillClear(m_passes[0], 1.0f);
}

void CPostEdgeDetect::Init()
{
    ApplySettings();
    CPostEffect::Init();
}

void CPostEdgeDetect::Load()
{
    CPostEffect::Load();
    m_material = Resources::CResourcePack::Get().FindMaterial(m_materialKey);
    m_passes[0].material = m_material;
}

void CPostEdgeDetect::ApplySettings()
{
    // With fixed settings the enabled flag stays as the constructor or the owner left it; the
    // material is looked up either way.
    if (m_fixedSettings == 0) {
        m_passes[0].finished = 0;
        m_passes[0].enabled = PendingVideoSettings().m_edgeDetection != 0 ? 1 : 0;
    }
    m_material = Resources::CResourcePack::Get().FindMaterial(m_materialKey);
    m_passes[0].material = m_material;
}

bool CPostEdgeDetect::Render(CPostEffect* pPrevious, CRenderTexture* pSource)
{
    if (m_merged != 0) {
        return false;
    }
    auto* pEdges = dynamic_cast<CMatPostEdgeDetect*>(m_material);
    if (m_passes[0].enabled != 0 && pEdges != nullptr && pSource != nullptr) {
        pEdges->SetTexture(0, pSource->Target(2));
        pEdges->SetTexture(1, pSource->DepthTarget());
        pEdges->SetTexture(2, pSource->Target(3));
        // The size of one texel in texture coordinates, 1/1920 across for a pass 1920 wide. The
        // lower bound of 1 avoids dividing by zero while the pass has no size.
        const float texel[2] = {1.0f / static_cast<float>(std::max(m_passes[0].width, 1u)),
                                1.0f / static_cast<float>(std::max(m_passes[0].height, 1u))};
        WriteFloats(pEdges->m_frame, 0, texel, 2);
    }
    CPostEffect::Render(pPrevious, pSource);
    return false;
}

}  // namespace Graphics

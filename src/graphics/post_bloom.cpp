#include "graphics/post_bloom.h"

#include <algorithm>

#include "core/hash_name.h"
#include "graphics/mat_post_filters.h"
#include "graphics/post_inputs.h"
#include "graphics/vk_draw_condition.h"
#include "graphics/vk_render_texture.h"
#include "resources/resource_pack.h"

namespace Graphics {

namespace {

// A level of at most this many pixels is small: merging a step into its blur takes some seventy more reads a pixel,
// which there cost less than the step's wait.
constexpr uint32_t kSmallLevelPixels = 256;

struct BloomSetting {
    uint32_t level;
    uint32_t brightShift;
    uint32_t levelShifts[CPostBloom::kLevels];
    uint32_t firstOff;  // the first level switched off (6: none)
};

// By the bloom setting 1 to 4.
constexpr BloomSetting kSettings[4] = {
    {1, 3, {3, 4, 5, 6, 7}, 4},
    {2, 2, {2, 3, 4, 5, 6}, 5},
    {3, 1, {1, 2, 3, 4, 5}, 6},
    {3, 0, {1, 2, 3, 4, 5}, 6},
};

}  // namespace

CPostBloom::CPostBloom() : CPostEffect(kPassCount)
{
    for (Pass& pass : m_passes) {
        std::fill(std::begin(pass.clearColour), std::end(pass.clearColour), 0.0f);
    }
}

void CPostBloom::LookUpMaterials()
{
    Resources::CResourcePack& pack = Resources::CResourcePack::Get();
    m_brightLevel1 = dynamic_cast<CMatPostBrightDown*>(pack.FindMaterial(HashName("post_bloom_level1")));
    m_brightLevel2 = dynamic_cast<CMatPostBrightDown*>(pack.FindMaterial(HashName("post_bloom_level2")));
    m_brightLevel2Wide = dynamic_cast<CMatPostBrightDown*>(pack.FindMaterial(HashName("post_bloom_level2_wide")));
    m_blurDown = dynamic_cast<CMatPostBlurMerged*>(pack.FindMaterial(HashName("post_hblur_down_sigma_5")));
    m_blurCombine = dynamic_cast<CMatPostBlurMerged*>(pack.FindMaterial(HashName("post_hblur_combine_sigma_5")));
    m_combine = dynamic_cast<CMatPostBloom*>(pack.FindMaterial(HashName("post_bloom_apply")));
    m_horizontalBlur = dynamic_cast<CMatPostScaled*>(pack.FindMaterial(HashName("post_hblur_sigma_5")));
    m_verticalBlur = dynamic_cast<CMatPostScaled*>(pack.FindMaterial(HashName("post_vblur_sigma_5")));
    m_downSample = dynamic_cast<CMatPostScaled*>(pack.FindMaterial(HashName("post_down_sample_inset")));
}

void CPostBloom::Configure(uint32_t level, uint32_t brightShift, const uint32_t levelShifts[kLevels],
                           uint32_t firstOff, float finalWeight)
{
    m_level = level;
    m_finalWeight = finalWeight;
    m_brightShift = brightShift;
    // The glow lies at the first level's size.
    m_passes[0].shift = levelShifts[0];
    for (uint32_t k = 1; k <= kLevels; ++k) {
        for (uint32_t pass : {2 * k - 1, 2 * k}) {
            m_passes[pass].shift = levelShifts[k - 1];
            m_passes[pass].enabled = k < firstOff ? 1 : 0;
        }
    }
    // Level 1 is a down-sample only, stored only when the bright pass is larger.
    m_passes[1].enabled = 0;
    m_passes[2].enabled = brightShift < levelShifts[0] ? 1 : 0;
    LookUpMaterials();
    if (m_viewsReady != 0 && m_passes[0].enabled != 0) {
        for (Pass& pass : m_passes) {
            pass.dirty = 1;
        }
        m_dirty = 1;
    }
}

void CPostBloom::ApplySettings()
{
    if (m_fixedSettings != 0) {
        return;
    }
    for (Pass& pass : m_passes) {
        pass.enabled = 1;
        pass.finished = 0;
    }
    m_baseWeight = 1.0f;
    m_weightStep = 0.2f;
    m_finalWeight = 1.0f;
    const uint8_t setting = PendingVideoSettings().m_bloom;
    if (setting < 1 || setting > 4) {
        m_passes[0].enabled = 0;
        return;
    }
    const BloomSetting& chosen = kSettings[setting - 1];
    Configure(chosen.level, chosen.brightShift, chosen.levelShifts, chosen.firstOff, 1.0f);
}

void CPostBloom::ApplyFixedSettings()
{
    for (Pass& pass : m_passes) {
        pass.enabled = 1;
        pass.finished = 0;
    }
    m_baseWeight = 1.0f;
    m_weightStep = 0.2f;
    constexpr uint32_t kFixedShifts[kLevels] = {1, 2, 3, 4, 5};
    Configure(2, 0, kFixedShifts, 5, 1.5f);
}

void CPostBloom::DrawFrom(uint32_t pass, uint32_t source, CMaterial* pMaterial, bool clear)
{
    m_passes[pass].material = pMaterial;
    if (pMaterial != nullptr) {
        pMaterial->SetTexture(0, OutputOf(source));
    }
    m_passes[pass].finished = 0;
    DrawPass(pass, clear);
}

void CPostBloom::Blur(uint32_t level)
{
    m_horizontalBlur->m_scale = Scale(2 * level - 1);
    DrawFrom(2 * level - 1, 2 * level, m_horizontalBlur, false);
    m_verticalBlur->m_scale = Scale(2 * level);
    DrawFrom(2 * level, 2 * level - 1, m_verticalBlur, false);
}

bool CPostBloom::Small(uint32_t pass) const
{
    const CVkRenderTexture& target = *TargetOf(pass);
    return target.TargetWidth() * target.TargetHeight() <= kSmallLevelPixels;
}

void CPostBloom::DownAndBlur(uint32_t level, uint32_t source)
{
    const uint32_t pass = 2 * level;
    if (m_passes[pass - 1].enabled == 0 || !Small(pass)) {
        m_downSample->m_scale = Scale(pass);
        DrawFrom(pass, source, m_downSample, false);
        if (m_passes[pass - 1].enabled != 0) {
            Blur(level);
        }
        return;
    }
    m_blurDown->m_scale = Scale(pass - 1);
    m_blurDown->m_values[0] = static_cast<float>(TargetOf(pass)->TargetWidth());
    m_blurDown->m_values[1] = static_cast<float>(TargetOf(pass)->TargetHeight());
    DrawFrom(pass - 1, source, m_blurDown, false);
    m_verticalBlur->m_scale = Scale(pass);
    DrawFrom(pass, pass - 1, m_verticalBlur, false);
}

void CPostBloom::CombineAndBlur(uint32_t level, uint32_t source, float weight)
{
    const uint32_t pass = 2 * level;
    if (m_passes[pass - 1].enabled == 0 || !Small(pass)) {
        *m_combine->m_weight = weight;
        DrawFrom(pass, source, m_combine, false);
        if (m_passes[pass - 1].enabled != 0) {
            Blur(level);
        }
        return;
    }
    m_blurCombine->m_scale = Scale(pass - 1);
    m_blurCombine->m_values[0] = weight;
    m_blurCombine->SetTexture(1, OutputOf(source));
    DrawFrom(pass - 1, pass, m_blurCombine, false);
    m_verticalBlur->m_scale = Scale(pass);
    DrawFrom(pass, pass - 1, m_verticalBlur, false);
}

bool CPostBloom::Render(CPostEffect* pPrevious, CRenderTexture* /*pSource*/)
{
    // Level 1 stored when the bright pass is larger, unless level 2 is small; otherwise made inside level 2's
    // down-sample.
    const bool level1Stored = m_passes[2].enabled != 0 && !Small(4);
    CMatPostBrightDown* pBright = level1Stored                  ? m_brightLevel1
                                  : m_passes[2].enabled != 0 ? m_brightLevel2Wide
                                                              : m_brightLevel2;
    if (m_passes[0].enabled == 0 || m_passes[4].enabled == 0 || pBright == nullptr || m_combine == nullptr ||
        m_horizontalBlur == nullptr || m_verticalBlur == nullptr || m_downSample == nullptr || m_blurDown == nullptr ||
        m_blurCombine == nullptr || pPrevious == nullptr) {
        m_glowCondition = nullptr;
        FinishPassIfOpen(0);
        return false;
    }
    // Where the previous effect marks its bright pixels and none shone above the threshold this frame, every draw
    // would give zeros: the device skips them, and the glow keeps the zeros it is cleared to.
    CVkDrawCondition* pBrightPixels = pPrevious->BrightPixels();
    m_drawCondition = pBrightPixels != nullptr && pBrightPixels->Settle() ? pBrightPixels : nullptr;

    // The bright pass of the previous effect's picture and its first level or two. Level 1 has the glow's size;
    // the bright pass has its own.
    const CVkRenderTexture& glow = *TargetOf(0);
    pBright->m_scales[0] = Scale(2);
    pBright->m_scales[1] = Scale(4);
    pBright->m_level1Size[0] = static_cast<float>(glow.TargetWidth());
    pBright->m_level1Size[1] = static_cast<float>(glow.TargetHeight());
    pBright->m_brightSize[0] = static_cast<float>(TargetSide(glow.m_width, m_brightShift));
    pBright->m_brightSize[1] = static_cast<float>(TargetSide(glow.m_height, m_brightShift));
    const uint32_t first = level1Stored ? 2 : 4;
    m_passes[first].material = pBright;
    pBright->SetTexture(0, pPrevious->Output());
    m_passes[first].finished = 0;
    DrawPass(first, false);
    if (!level1Stored && m_passes[3].enabled != 0) {
        Blur(2);
    }

    // Down the pyramid.
    uint32_t source = first;
    for (uint32_t k = first / 2 + 1; k <= kLevels && m_passes[2 * k].enabled != 0; ++k) {
        DownAndBlur(k, source);
        source = 2 * k;
    }

    // Up the pyramid, from the deepest level this frame drew: a switched-off level's targets hold nothing of
    // this frame, so neither they nor the levels at and below the source are combined again. Level 1 is never
    // blurred: its combine is the glow itself, drawn into pass 0 with the final weight.
    float weight = m_baseWeight - static_cast<float>(m_level) * m_weightStep;
    float glowWeight = m_finalWeight;
    for (uint32_t j = 2 * (kLevels - 1); j >= 2; j -= 2) {
        const float levelWeight = weight;
        weight += m_weightStep;
        if (j >= source) {
            continue;
        }
        if (j == 2) {
            glowWeight = levelWeight * m_finalWeight;
            break;
        }
        CombineAndBlur(j / 2, source, levelWeight);
        source = j;
    }
    *m_combine->m_weight = glowWeight;
    DrawFrom(0, source, m_combine, true);
    *m_combine->m_weight = 1.0f;
    m_glowCondition = m_drawCondition;
    m_drawCondition = nullptr;
    return false;
}

}  // namespace Graphics

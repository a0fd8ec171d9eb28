/*
 * Edits the picture, view distance and quality settings, and keeps the preset row consistent with
 * the quality rows. Control runs both ways: OnPreset has the settings write a group of values and
 * then refreshes every row, while OnQuality stores one value and moves the preset to custom.
 * RefreshRows sets rows directly, without callbacks, which keeps the two paths from triggering
 * each other. Commit and RestoreDefaults finish by applying the view settings.
 */
#include "menus/gm_video_options.h"

#include "game/apply_settings.h"
#include "gameinfo/game_settings.h"
#include "menus/menu_widgets.h"
#include "menus/option_rows.h"

namespace App {

namespace {

// These numbers are the entries passed to the settings' video setters. The picture sliders use
// their own index, 0 to 2, as the entry.
enum : uint32_t { kEntryViewDistance = 3, kEntryPreset = 4, kEntryEdgeDetection = 10, kEntryParticles = 12,
                  kEntryFog = 13 };
// The video entries of the three level rows.
constexpr uint32_t kLevelEntries[3] = {6, 7, 8};

}  // namespace

template <typename L>
CGMVideoOptions<L>::CGMVideoOptions(IObject* pMenu, L ownId, CMenuLayer<L>* pParent)
    : CGMOptionsPage<L>(pMenu, ownId, pParent, kTitleKey, {7.5f, 10.0f})
{
}

template <typename L>
void CGMVideoOptions<L>::InitRows()
{
    CGameSettings& settings = *this->m_settings;
    SetChoices(m_presets, kPresetChoices);
    SetChoices(m_antiAliasingLevels, kAntiAliasingChoices);
    SetChoices(m_levels, kLevelChoices);
    for (uint32_t i = 0; i < 3; ++i) {
        SetUpSlider(m_picture[i], kPictureKeys[i], 0.5f, 1.5f, 2,
                    [&settings, i](float value) { settings.SetVideoFloat(i, value); });
    }
    // The cast drops any fraction, so the view distance is stored as a whole number from 4 to 36.
    SetUpSlider(m_viewDistance, kViewDistanceKey, 4.0f, 36.0f, 0, [&settings](float value) {
        settings.SetVideoValue(kEntryViewDistance, static_cast<int32_t>(value));
    });
    SetUpToggle(m_preset, kPresetKey, &m_presets, [this] { OnPreset(); });
    // Two rows can share m_levels because the chosen index lives in each row, not in the list.
    UI::IToggleTextData* const levelLists[3] = {&m_antiAliasingLevels, &m_levels, &m_levels};
    for (uint32_t i = 0; i < 3; ++i) {
        UI::CUIToggleText& row = m_qualityLevels[i];
        // For the third row, i = 2 selects entry 8. The row is captured by reference so the
        // callback reads its index at the time of the change; the entry is copied because the loop
        // variable is gone by then.
        SetUpToggle(row, kLevelKeys[i], levelLists[i], [this, &row, entry = kLevelEntries[i]] {
            OnQuality(entry, static_cast<uint8_t>(row.m_index));
        });
    }
    SetUpCheckbox(m_edgeDetection, kEdgeDetectionKey,
                  [this] { OnQuality(kEntryEdgeDetection, m_edgeDetection.m_ticked); });
    SetUpCheckbox(m_particles, kParticlesKey, [this] { OnQuality(kEntryParticles, m_particles.m_ticked); });
    // Fog belongs to no preset.
    SetUpCheckbox(m_fog, kFogKey, [this] { this->m_settings->SetVideoQuality(kEntryFog, m_fog.m_ticked); });

    UI::CUIContainer& list = this->m_list;
    UI::CUIOption* const rows[] = {&m_picture[0],       &m_picture[1],       &m_picture[2],
                                   &list.m_separator,   &m_viewDistance,     &list.m_separator,
                                   &m_preset,           &m_qualityLevels[0], &m_qualityLevels[1],
                                   &m_qualityLevels[2], &list.m_separator,   &m_edgeDetection,
                                   &m_particles,        &m_fog};
    AddFormRows(list, rows);
}

template <typename L>
void CGMVideoOptions<L>::RefreshRows()
{
    const VideoSettings& pending = this->m_settings->m_video.m_pending;
    for (uint32_t i = 0; i < 3; ++i) {
        m_picture[i].SetValue(pending.m_screen[i]);
    }
    m_viewDistance.SetValue(static_cast<float>(pending.m_viewDistance));
    // The order must match kLevelEntries: anti-aliasing is entry 6, bloom 7 and ambient occlusion
    // 8. Otherwise a row would show one value and store another.
    const uint8_t levels[3] = {pending.m_antiAliasing, pending.m_bloom, pending.m_ambientOcclusion};
    m_preset.m_index = pending.m_preset;
    m_preset.ClampIndex();
    for (uint32_t i = 0; i < 3; ++i) {
        m_qualityLevels[i].m_index = levels[i];
        m_qualityLevels[i].ClampIndex();
    }
    m_edgeDetection.m_ticked = pending.m_edgeDetection;
    m_particles.m_ticked = pending.m_softParticles;
    m_fog.m_ticked = pending.m_fog;
}

template <typename L>
void CGMVideoOptions<L>::OnPreset()
{
    CGameSettings& settings = *this->m_settings;
    settings.SetVideoFlag(kEntryPreset, static_cast<int32_t>(m_preset.m_index));
    // Each value the preset writes is an edit like a hand change, so Apply and the question on leaving see it.
    if (settings.WriteQualityPreset(static_cast<uint8_t>(m_preset.m_index))) {
        // If this refresh fired the row callbacks, OnQuality would replace the preset just chosen
        // with custom. When WriteQualityPreset returns false, the rows are left as they are.
        RefreshRows();
    }
}

template <typename L>
void CGMVideoOptions<L>::OnQuality(uint32_t entry, uint8_t value)
{
    CGameSettings& settings = *this->m_settings;
    // The two checkboxes and the three level rows go through different setters: entry 10 takes
    // this branch, entry 7 the other.
    if (entry == kEntryEdgeDetection || entry == kEntryParticles) {
        settings.SetVideoQuality(entry, value);
    } else {
        settings.SetVideoFlag(entry, value);
    }
    settings.SetVideoValue(kEntryPreset, kPresetCustom);
    // The row is set from the pending value rather than from kPresetCustom, so it shows what the
    // settings actually hold.
    m_preset.m_index = settings.m_video.m_pending.m_preset;
    m_preset.ClampIndex();
}

template <typename L>
bool CGMVideoOptions<L>::IsDirty() const
{
    return this->m_settings->m_video.m_dirtyCount != 0;
}

template <typename L>
void CGMVideoOptions<L>::Commit()
{
    // Committing first means the view step runs on the new committed values.
    this->m_settings->CommitVideo();
    ApplyViewSettings(*this->m_settings);
}

template <typename L>
void CGMVideoOptions<L>::Revert()
{
    // The view step is not repeated here, since the page calls it only after a commit or a
    // restore.
    this->m_settings->RevertVideo();
}

template <typename L>
void CGMVideoOptions<L>::RestoreDefaults()
{
    // The restored levels and view distance are committed, so they take effect now, as an Apply would.
    this->m_settings->RestoreVideoDefaults();
    ApplyViewSettings(*this->m_settings);
}

// The member bodies are in this source file, so a further menu layer type would need its own line
// here to link.
template class CGMVideoOptions<MainMenuLayer>;
template class CGMVideoOptions<PauseMenuLayer>;

}  // namespace App

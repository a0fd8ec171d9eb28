#pragma once
// The video page: three picture values, the view distance, a quality preset and the levels and switches it sets.
// Choosing a preset writes its eight quality values at once (each marked as an edit); changing any of them by hand
// turns the preset to custom. The picture values show while a slider moves; the post effects and the view distance
// take the rest when the page applies. Main thread.

#include <cstdint>

#include "menus/gm_options_page.h"
#include "ui/checkbox.h"
#include "ui/slider.h"
#include "ui/toggle_text.h"
#include "ui/toggle_text_data.h"

namespace App {

template <typename L>
class CGMVideoOptions final : public CGMOptionsPage<L> {
public:
    static constexpr uint64_t kTitleKey = 0xa9ab1cbd31d0f6cfull;
    static constexpr uint64_t kPresetChoices[5] = {0xa2d79cfb3d0cb747ull, 0xd4b4dc644abfec38ull, 0x2f22540736ba677bull,
                                                   0x06fc6c0a26ff5a1full, 0xd263ced475ba4164ull};
    static constexpr uint64_t kAntiAliasingChoices[5] = {0x863710fb2c167644ull, 0x0b1c73bd500f8989ull,
                                                         0x4d0127537dcd1bbeull, 0x7ffb8dcd96cb11e5ull,
                                                         0xcb851e6c6f9953adull};
    static constexpr uint64_t kLevelChoices[5] = {0x863710fb2c167644ull, 0xa2d79cfb3d0cb747ull, 0xd4b4dc644abfec38ull,
                                                  0x2f22540736ba677bull, 0x06fc6c0a26ff5a1full};
    // The rows in display order.
    static constexpr uint64_t kPictureKeys[3] = {0xc2a405284ac1fb71ull, 0xdf1783f87d4b1ec7ull, 0x8443b50b1546d1d2ull};
    static constexpr uint64_t kViewDistanceKey = 0x23aaab66c22cc650ull;
    static constexpr uint64_t kPresetKey = 0xa8c9cf8c9178c601ull;
    static constexpr uint64_t kLevelKeys[3] = {0x2ec7493fe80bae19ull, 0xe682337ff16a557bull, 0x76ce7c079abaf7eaull};
    static constexpr uint64_t kEdgeDetectionKey = 0x0bb38199305fbac9ull;
    static constexpr uint64_t kParticlesKey = 0x73d00fe6583ffe34ull;
    static constexpr uint64_t kFogKey = 0xbb786c56d3291a90ull;

    CGMVideoOptions(IObject* pMenu, L ownId, CMenuLayer<L>* pParent);
    ~CGMVideoOptions() override = default;

    bool IsDirty() const override;
    void Commit() override;
    void Revert() override;
    void RestoreDefaults() override;

    // A preset writes its quality values and the rows show them; custom changes nothing else.
    void OnPreset();
    // A quality row changed by hand (video entry 6, 7, 8, 10 or 12): stored, and the preset becomes custom.
    void OnQuality(uint32_t entry, uint8_t value);
    // Every row from the pending values, without callbacks.
    void RefreshRows();

    UI::ToggleTextData<5> m_presets;
    UI::ToggleTextData<5> m_antiAliasingLevels;
    UI::ToggleTextData<5> m_levels;
    UI::CUISlider m_picture[3];
    UI::CUISlider m_viewDistance;
    UI::CUIToggleText m_preset;
    // Anti-aliasing, bloom, ambient occlusion.
    UI::CUIToggleText m_qualityLevels[3];
    UI::CUICheckbox m_edgeDetection;
    UI::CUICheckbox m_particles;
    UI::CUICheckbox m_fog;

protected:
    void InitRows() override;
    void LoadRows() override { RefreshRows(); }
};

using CMMVideoOptions = CGMVideoOptions<MainMenuLayer>;
using CPMVideoOptions = CGMVideoOptions<PauseMenuLayer>;

}  // namespace App

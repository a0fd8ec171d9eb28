#pragma once
// The damage indicator of the head-up display: a framed title near the top of the screen while the signal-loss
// level is above 0.6, and one framed label per affliction (vision, hearing, motor, link) put at a random place when
// its affliction starts. A hidden affliction label is armed: the next onset of its affliction places and shows it,
// so a label stays where it is while its affliction lasts and moves only when the affliction comes back.
//
// Threads: the main thread, but for ResetDamage. The local pawn's vitals call ShowDamage from their update with their
// own lock held; they call ResetDamage when the pawn respawns, which on a client happens on the network thread when
// the host's answer arrives, so ResetDamage only marks the reset and the main thread carries it out before it next
// shows or draws. The indicator reads nothing back from the vitals.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include "core/object.h"
#include "player/vitals_feedback.h"
#include "ui/label.h"
#include "ui/sprite.h"
#include "ui/sprite_frame.h"

namespace UI {
class CUIText;
}

namespace Actors {

class CHUDDamage : public CComponent {
public:
    static constexpr uint32_t kAfflictionCount = 4;
    static constexpr uint32_t kPlaceAttempts = 500;
    static constexpr uint64_t kTitleKey = 0x7d252078edc27929;
    // Index i shows affliction bit 2^i.
    static constexpr std::array<uint64_t, kAfflictionCount> kAfflictionKeys = {
        0x0a5b7fb18bd2a881, 0xdda04919dfaa827c, 0x9ea162d6af20879a, 0x21fcf6659d49b411};
    // What a frame adds to its label's measured size, in units of 10 px.
    static constexpr float kTitleMarginW = 5.0f;
    static constexpr float kTitleMarginH = 2.5f;
    static constexpr float kLabelMarginW = 4.0f;
    static constexpr float kLabelMarginH = 2.0f;
    // The title stands this fraction of the viewport's height above the screen's centre.
    static constexpr float kTitleRise = 0.425f;

    using RandomFn = std::function<uint64_t()>;

    explicit CHUDDamage(IObject* pOwner = nullptr);
    ~CHUDDamage() override = default;

    // The title and the four labels resolved, styled, hidden and measured in the display's damage batch (published
    // before); the frame sprite made.
    void Init() override;
    void Load() override;
    void Reset() override { Layout(); }
    void OnResize(App::CPanel*) override { Layout(); }
    // The frames of the shown title and labels, then their texts into the batch (drawn later by the display).
    void Render() override;
    void Release() override;

    // The title's place follows the viewport's height.
    void Layout();
    // Places and shows the label of every set bit whose label is armed.
    void ShowAfflictions(uint64_t mask);
    // The vitals' refresh: the title follows the flag, the labels of clear bits are re-armed, those of set bits
    // shown.
    void ShowDamage(bool title, uint64_t mask);
    // Title hidden, every label re-armed, before the next show or draw; safe from any thread.
    void ResetDamage() { m_resetPending.store(true); }
    // A new random place for label i, away from the title's band and from every other shown label's band when one
    // of kPlaceAttempts candidates allows it (else the last candidate); stored in the label's style and measured.
    void PlaceLabel(uint32_t index);

    UI::SpriteParams m_titleFrame;
    UI::SpriteParams m_labelFrame;
    UI::CUISpriteFrame m_frame;
    UI::CUILabel m_title;
    std::array<UI::CUILabel, kAfflictionCount> m_labels;
    UI::CUIText* m_text = nullptr;  // the display's damage batch
    RandomFn m_random;               // 64-bit draws; the process's generator unless a test sets one
    std::atomic<bool> m_resetPending{false};

private:
    void ApplyPendingReset();
    bool Overlaps(uint32_t index, float lowerEdge) const;
    void AppendFrame(UI::SpriteParams& params, const UI::CUILabel& label, float marginW, float marginH);
};

// What the local pawn's vitals tell the damage indicator; the grain and the sounds keep their defaults. The display
// installs one (SetVitalsFeedback) while it exists.
class CHUDDamageFeedback final : public IVitalsFeedback {
public:
    explicit CHUDDamageFeedback(CHUDDamage* pDamage) : m_damage(pDamage) {}
    void ShowDamage(bool title, uint64_t mask) override { m_damage->ShowDamage(title, mask); }
    void ResetDamage() override { m_damage->ResetDamage(); }

private:
    CHUDDamage* m_damage;
};

}  // namespace Actors

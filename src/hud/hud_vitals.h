#pragma once
// The vitals read-out of the head-up display: the local pawn's signal strength and signal-loss level at the bottom
// left, and, while the signal is lost, the countdown to death at the centre. It holds the damage indicator and draws
// it first. The vitals themselves are the pawn's; the panel only reads their record.
//
// Threads: the main thread; the record is read under the vitals' shared lock.

#include <cstdint>
#include <string>

#include "core/object.h"
#include "hud/hud_damage.h"
#include "ui/text_style.h"
#include "util/local_text.h"

namespace UI {
class CUIText;
}

namespace Actors {

class CPawnVitals;

class CHUDVitals : public CComponent {
public:
    static constexpr uint64_t kSignalKey = 0xc3c1d10d0cef781e;
    static constexpr uint64_t kLevelKey = 0x61cc93a2acd97f5b;
    static constexpr uint64_t kCountdownKey = 0xcf44c9131ed240af;

    explicit CHUDVitals(IObject* pOwner = nullptr);
    ~CHUDVitals() override = default;

    // The style, the panel batch, the damage indicator and the three texts; the display has published its batches
    // and set the vitals before.
    void Init() override;
    void Load() override { m_damage.Load(); }
    void Reset() override { m_damage.Layout(); }
    void OnResize(App::CPanel*) override { m_damage.Layout(); }
    // The damage indicator, then the signal and level lines and, while the signal is lost, the countdown.
    void Render() override;
    void Release() override { m_damage.Release(); }

    // A fraction as a whole percentage: ×100 rounded half away from zero, then "%".
    static std::u16string PercentText(float fraction);
    // Seconds with one decimal above 9.99 and two below, always rounded up, so the read-out reaches 0 only at 0.
    static std::u16string CountdownText(float seconds);

    Util::CLocalText m_signalLabel;
    Util::CLocalText m_levelLabel;
    Util::CLocalText m_countdownTitle;
    UI::TextStyle m_style;
    CHUDDamage m_damage;
    const CPawnVitals* m_vitals = nullptr;  // the local pawn's
    UI::CUIText* m_text = nullptr;           // the display's panel batch
};

}  // namespace Actors

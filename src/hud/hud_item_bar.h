#pragma once
// The item bar at the bottom right: the eight bar slots of the local pawn's interface, slot 0 rightmost, the
// selected one yellow and spinning, and the credits line above them. While playing the selection follows the next
// and previous actions; in the inventory and storage screens the slots take the mouse instead. Main thread.

#include <array>
#include <cstdint>

#include "hud/hud_container.h"
#include "hud/hud_inv_item.h"
#include "ui/text_style.h"
#include "util/local_text.h"

namespace UI {
class CUIText;
}

namespace Actors {

class CHUDItemBar final : public CHUDContainer {
public:
    static constexpr uint64_t kCreditsKey = 0x61295601a85e042b;
    static constexpr uint8_t kNoneSpinning = 255;

    CHUDItemBar();
    ~CHUDItemBar() override = default;

    void Init() override;
    void Load() override;
    void Reset() override;
    void Render() override;
    void OnResize(App::CPanel* pPanel) override;
    void Release() override;
    bool UpdateSlots() override;

    // (W − 35 − 40) / 8 clamped to [35, 70]: the bar's slot size, which the other panels' layouts read.
    void ComputeSlotSize();

    std::array<CHUDInvItem, kItemBarSlotCount> m_icons;
    uint8_t m_selected = 0;
    uint8_t m_previous = kNoneSpinning;
    Util::CLocalText m_creditsLabel{this};
    UI::TextStyle m_creditsStyle;
    UI::CUIText* m_text = nullptr;
};

}  // namespace Actors

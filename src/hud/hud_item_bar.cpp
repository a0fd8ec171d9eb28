/*
 * Lays out the item bar from the bottom right corner, with the credits line above it. UpdateSlots
 * has two modes: in play it moves the selection and spins the selected icon, while in the
 * inventory and storage screens the selection stands still and the slots are tested against the
 * pointer. m_previous remembers the spinning slot between frames, so that it can be put to rest
 * when a screen opens. The slot size must be computed, by Reset or a resize, before slots are
 * placed.
 */
#include "hud/hud_item_bar.h"

#include <string>

#include "core/utf.h"
#include "game/game_info.h"
#include "hud/hud_text.h"
#include "hud/hud_layout.h"
#include "platform/input_controls.h"
#include "ui/option.h"
#include "ui/ui_input.h"
#include "ui/ui_text.h"

namespace Actors {

namespace {

// Inset of the bar and its credits line from the bottom right corner.
constexpr float kEdge = 20.0f;

}  // namespace

CHUDItemBar::CHUDItemBar() : CHUDContainer(kContainerItemBar, kItemBarSlotCount)
{
    m_creditsStyle.hAlign = UI::kAlignEnd;
    m_creditsStyle.vAlign = UI::kAlignEnd;
    m_creditsStyle.size = 6.5f;
    m_creditsStyle.offsetX = kEdge;
    m_creditsStyle.offsetY = kEdge;
}

void CHUDItemBar::Init()
{
    CHUDContainer::Init();
    m_creditsLabel.SetKey(kCreditsKey);
    m_text = HudText(kHudTextPanels);
    for (CHUDInvItem& icon : m_icons) {
        icon.Init();
    }
}

void CHUDItemBar::Load()
{
    CHUDContainer::Load();
    for (CHUDInvItem& icon : m_icons) {
        icon.Load();
    }
}

void CHUDItemBar::Reset()
{
    m_selected = 0;
    m_previous = kNoneSpinning;
    m_hovered = nullptr;
    for (CHUDInvItem& icon : m_icons) {
        icon.Reset();
    }
    ComputeSlotSize();
}

void CHUDItemBar::OnResize(App::CPanel* /*pPanel*/)
{
    ComputeSlotSize();
}

void CHUDItemBar::Release()
{
    for (CHUDInvItem& icon : m_icons) {
        icon.Release();
    }
    CHUDContainer::Release();
}

void CHUDItemBar::ComputeSlotSize()
{
    m_slotSize = ItemBarSlotSize(UI::CurrentViewport().w);
}

bool CHUDItemBar::UpdateSlots()
{
    if (m_interface == nullptr) {
        return false;
    }
    PawnItemSlots slots;
    m_interface->Read([&](const PawnItemSlots& current) { slots = current; });
    const int32_t state = App::CGameInfo::Get().m_gameState.m_state;
    const float pitch = m_slotSize + kSlotGap;
    if (state != App::CGameState::kInventory && state != App::CGameState::kStorage) {
        const uint8_t before = slots.m_selected & 7;
        uint8_t selected = before;
        // One step a press, and a quick turn of the wheel presses once for each notch; steps both ways cancel.
        const CInputControls& controls = CInputControls::Get();
        // Signed, so that more steps down than up give a negative sum instead of wrapping.
        const auto up = static_cast<int64_t>(controls.ActionPresses(CInputControls::kActionItemPrevious));
        const auto down = static_cast<int64_t>(controls.ActionPresses(CInputControls::kActionItemNext));
        // The mask wraps at both ends: from 0 one step down is -1 & 7 = 7, and from 7 one step up
        // is 8 & 7 = 0. Slot 0 is the rightmost, so a higher index lies further left.
        selected = static_cast<uint8_t>((before + up - down) & 7);
        for (uint32_t i = 0; i < kItemBarSlotCount; ++i) {
            PlaceSlot(UI::kAlignEnd, UI::kAlignEnd, pitch * static_cast<float>(i) + kEdge, kEdge);
            m_slotPlacement.colour = i == selected ? kSlotHoverColour : kSlotIdleColour;
            AppendSlotFrame();
            ShowInIcon(m_icons[i], slots.m_bar[i]);
        }
        if (selected != before) {
            // Only the selection is assigned, not the whole copy, so slots changed since the read
            // are not overwritten.
            m_interface->Write([&](PawnItemSlots& current) { current.m_selected = selected; });
            m_icons[before].ResetSpin();
            // The icon left behind gets no more Update calls, so it is marked here to be redrawn
            // once at its rest angles.
            m_icons[before].m_dirty = 1;
        }
        m_selected = selected;
        m_icons[selected].Update();
        m_previous = selected;
        return false;
    }

    // Runs on the first frame of an open screen only, as m_previous is cleared below.
    if (m_previous != kNoneSpinning) {
        m_icons[m_previous].ResetSpin();
        m_icons[m_previous].m_dirty = 1;
        m_previous = kNoneSpinning;
    }
    const UI::Rect viewport = UI::CurrentViewport();
    const UI::Point2 mouse = UI::PointerPosition();
    // Measured from the right and bottom edges, as the slots' own offsets are: at x = 1880 in a
    // viewport 1920 wide the inset is 42.5.
    const UI::Point2 inset{viewport.w - mouse.x + 2.5f, viewport.h - mouse.y + 2.5f};
    bool over = false;
    for (uint32_t i = 0; i < kItemBarSlotCount; ++i) {
        PlaceSlot(UI::kAlignEnd, UI::kAlignEnd, pitch * static_cast<float>(i) + kEdge, kEdge);
        // The call stands left of the || so that each slot is tested; the other way round, the
        // first hit would skip the rest.
        over = HitTest(inset, i, m_icons[i]) || over;
        AppendSlotFrame();
        ShowInIcon(m_icons[i], slots.m_bar[i]);
    }
    return over;
}

void CHUDItemBar::Render()
{
    // The frames go first so that the icons are drawn over them.
    m_frame.m_sprite.Draw(UI::kSpritePlain, true);
    for (CHUDInvItem& icon : m_icons) {
        icon.Render();
    }
    if (m_text == nullptr) {
        return;
    }
    int32_t credits = 0;
    if (m_interface != nullptr) {
        m_interface->Read([&](const PawnItemSlots& current) { credits = current.m_credits; });
    }
    // Replaces the constructor's offset, since the line must clear the slots: a slot size of 50
    // puts it 72 above the bottom edge.
    m_creditsStyle.offsetY = m_slotSize + 2.0f + kEdge;
    const std::u16string line =
        std::u16string(UI::TextOf(m_creditsLabel)) + Util::Utf8ToWide(std::to_string(static_cast<uint32_t>(credits)));
    m_text->ApplyStyle(m_creditsStyle).AddString(line);
}

}  // namespace Actors

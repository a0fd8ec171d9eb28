/*
 * Builds the crafting panel in UpdateSlots and draws it in Render. The steps of a pass depend on
 * their order: the recipe list is refreshed first, the scrollbar then settles m_firstIndex, the
 * six results are read from that index and set m_hoveredRecipe, and the detail view is built from
 * that recipe. The recipes are held as plain pointers into what the crafting view collected.
 * Render goes by m_lastState and m_hoveredRecipe as the last pass left them.
 */
#include "hud/hud_crafting.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "blocks/crafting_blueprint.h"
#include "blocks/item.h"
#include "core/frame_context.h"
#include "core/hash_name.h"
#include "core/utf.h"
#include "game/game_info.h"
#include "hud/hud_item_bar.h"
#include "hud/hud_layout.h"
#include "hud/hud_text.h"
#include "platform/input_controls.h"
#include "ui/option.h"
#include "ui/ui_input.h"
#include "ui/ui_text.h"

namespace Actors {

namespace {

constexpr float kTop = 52.5f;
constexpr float kTrackInset = 20.625f;
constexpr float kResultInset = 32.5f;
// The track is 6.25 px wide and the thumb 7.5 px, so both are widened to this for the mouse: a
// track at x 100 is hit from 96.875 to 109.375.
constexpr float kHitWidth = 12.5f;
constexpr float kDetailWidth = 225.0f;
constexpr UI::Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr UI::Colour kYellow{1.0f, 1.0f, 0.0f, 1.0f};

// The rectangle grown or shrunk to the width about its centre.
UI::Rect Widened(const UI::Rect& r, float width)
{
    return UI::Rect{r.x + r.w / 2.0f - width / 2.0f, r.y, width, r.h};
}

UI::TextStyle DetailStyle(uint32_t hAlign, float size, float offsetY, const UI::Colour& colour)
{
    UI::TextStyle style;
    style.hAlign = hAlign;
    style.vAlign = UI::kAlignStart;
    style.size = size;
    style.offsetX = 10.0f;
    style.offsetY = offsetY;
    style.r = colour.r;
    style.g = colour.g;
    style.b = colour.b;
    style.a = colour.a;
    return style;
}

}  // namespace

// The two frames beyond the visible results are the detail view's background and the frame of its
// ingredient preview.
CHUDCrafting::CHUDCrafting() : CHUDContainer(kContainerCrafting, kVisible + 2)
{
    m_title.m_textKey = kTitleKey;
    m_title.m_style.hAlign = UI::kAlignEnd;
    m_title.m_style.vAlign = UI::kAlignStart;
    m_title.m_style.size = 8.5f;
    m_title.m_style.offsetX = 20.0f;
    m_title.m_style.offsetY = 10.0f;
    // HitTest shows a tooltip only where this flag is set; here hovering opens the detail view
    // instead.
    for (CHUDInvItem& icon : m_icons) {
        icon.m_tooltipEnabled = 0;
    }
}

void CHUDCrafting::Init()
{
    CHUDContainer::Init();
    m_text = HudText(kHudTextDetail);
    m_title.m_text = HudText(kHudTextPanels);
    m_title.Init();
    m_scrollbar.m_instanced = 1;
    m_scrollbar.m_textured = 0;
    m_scrollbar.m_singleInstanceBuffer = 0;
    m_scrollbar.m_dynamicInstances = 1;
    // One instance for the track and one for the thumb.
    m_scrollbar.m_instanceCapacity = 2;
    m_scrollbar.SetMaterial(HashName("ui_sprite_instanced"));
    m_scrollbar.Init();
    for (CHUDInvItem& icon : m_icons) {
        icon.Init();
    }
}

void CHUDCrafting::Load()
{
    CHUDContainer::Load();
    m_title.Load();
    m_scrollbar.PostInit();
    for (CHUDInvItem& icon : m_icons) {
        icon.Load();
    }
}

void CHUDCrafting::Reset()
{
    m_dragging = 0;
    m_dragStartY = 0.0f;
    m_dragStartIndex = 0;
    m_firstIndex = 0;
    m_cyclingIndex = 0;
    m_cycleTimer = 0.0f;
    // The hover and recipe pointers are cleared along with the list they relate to, and both
    // recipe pointers together, so the next pass sees no change of recipe.
    m_hovered = nullptr;
    m_hoveredRecipe = nullptr;
    m_previousRecipe = nullptr;
    m_recipes.clear();
    for (CHUDInvItem& icon : m_icons) {
        icon.Reset();
    }
    ComputeSlotSize();
}

void CHUDCrafting::OnResize(App::CPanel* /*pPanel*/)
{
    ComputeSlotSize();
}

void CHUDCrafting::Release()
{
    for (CHUDInvItem& icon : m_icons) {
        icon.Release();
    }
    m_scrollbar.Release();
    m_title.Release();
    CHUDContainer::Release();
}

void CHUDCrafting::ComputeSlotSize()
{
    // The bar's slot size is read as it stands, so the bar must have sized itself first for the
    // two to agree. Without a bar, kSlotMax takes its place.
    m_slotSize = CraftingSlotSize(UI::CurrentViewport().h, m_itemBar != nullptr ? m_itemBar->m_slotSize : kSlotMax);
}

void CHUDCrafting::Render()
{
    if (m_lastState != App::CGameState::kInventory) {
        return;
    }
    m_title.Render(nullptr);
    m_frame.m_sprite.Draw(UI::kSpritePlain, true);
    m_scrollbar.Draw(UI::kSpritePlain, true);
    for (uint32_t i = 0; i < kVisible; ++i) {
        m_icons[i].Render();
    }
    if (m_hoveredRecipe != nullptr) {
        m_icons[kDetailIcon].Render();
    }
}

void CHUDCrafting::OnSlotClick(uint32_t slot, CHUDInvItem& icon)
{
    // HitTest calls this through the virtual OnSlotClick. Empty slots and the secondary action do
    // nothing here.
    if (m_interface == nullptr || icon.Slot().m_itemId == 0 || icon.Slot().m_count == 0 ||
        !CInputControls::Get().IsPrimaryActionActive()) {
        return;
    }
    // The slot counts from the top of the view: slot 2 with m_firstIndex 3 is recipe 5.
    // m_hoveredRecipe can't be used, as UpdateResults sets it only after HitTest returns.
    const size_t index = size_t{m_firstIndex} + slot;
    if (index < m_recipes.size()) {
        m_interface->Craft(*m_recipes[index], UI::KeyDown(kShiftKey));
    }
}

bool CHUDCrafting::UpdateSlots()
{
    // Copied before the early return, so that Render also stops drawing once the inventory is
    // left.
    m_lastState = App::CGameInfo::Get().m_gameState.m_state;
    if (m_lastState != App::CGameState::kInventory || m_interface == nullptr) {
        return false;
    }
    CollectRecipes();
    const UI::Point2 mouse = UI::PointerPosition();
    bool over = UpdateScrollbar(mouse);
    // The call stands on the left of the || so that it runs even when the scrollbar already has
    // the mouse; otherwise the results would not be placed in that pass.
    over = UpdateResults(mouse) || over;
    // A different recipe starts its preview at the first ingredient with a full second to go. When
    // none is hovered any more, the preview icon's spin is reset too.
    if (m_hoveredRecipe != m_previousRecipe) {
        if (m_hoveredRecipe == nullptr) {
            m_icons[kDetailIcon].ResetSpin();
            m_icons[kDetailIcon].m_dirty = 1;
        }
        m_cyclingIndex = 0;
        m_cycleTimer = 0.0f;
        m_previousRecipe = m_hoveredRecipe;
    }
    if (m_hoveredRecipe != nullptr) {
        UpdateDetail();
    }
    return over;
}

void CHUDCrafting::CollectRecipes()
{
    CraftingView& view = m_interface->Crafting();
    if (view.m_dirty.load() == 0) {
        return;
    }
    const CCraftingList::Tree* pTree = nullptr;
    {
        // The lock covers only the taking of the offered tree; the recipes are collected after it
        // is released. With no tree the list stays empty.
        std::scoped_lock lock(view.m_mutex);
        pTree = view.TakeOffered();
    }
    m_recipes.clear();
    if (pTree != nullptr) {
        view.Collect(*pTree, m_recipes);
    }
    // A shorter list keeps the view inside it.
    const auto n = static_cast<uint32_t>(m_recipes.size());
    // With 8 recipes an index of 5 becomes 2, so the last six stay in view. The test for more than
    // six also keeps the unsigned subtraction from wrapping.
    m_firstIndex = n > kVisible ? std::min(m_firstIndex, n - kVisible) : 0;
}

void CHUDCrafting::ClampFirst(int64_t first)
{
    // Signed, so that a short list gives a negative value (4 recipes give -2), which is raised to
    // 0 below; std::clamp needs its upper bound not to be under the lower one.
    const auto last = static_cast<int64_t>(m_recipes.size()) - kVisible;
    m_firstIndex = static_cast<uint32_t>(std::clamp<int64_t>(first, 0, std::max<int64_t>(last, 0)));
}

UI::Rect CHUDCrafting::AddScrollbarInstance(const UI::SpriteParams& params, const UI::Rect* pAgainst)
{
    UI::Rect bounds;
    m_scrollbar.ApplyParams(params);
    // Layout runs before AddInstance, which is given the sprite's transform as it then stands.
    m_scrollbar.Layout(pAgainst, &bounds);
    m_scrollbar.AddInstance(m_scrollbar.m_transform, params.colour, params.uv);
    return bounds;
}

bool CHUDCrafting::UpdateScrollbar(UI::Point2 mouse)
{
    const auto n = static_cast<uint32_t>(m_recipes.size());
    const float s = m_slotSize;
    const float trackLength = 6.0f * s + 25.0f;
    // Both rectangles still hold the places from the previous pass, which are the ones on screen
    // when the mouse acted. A running drag keeps the thumb active even when the mouse has slid off
    // it.
    const bool trackHovered = Widened(m_trackRect, kHitWidth).Contains(mouse);
    const bool thumbActive = m_dragging != 0 || Widened(m_thumbRect, kHitWidth).Contains(mouse);

    UI::SpriteParams track;
    track.hAlign = UI::kAlignEnd;
    track.vAlign = UI::kAlignStart;
    track.offsetX = kTrackInset;
    track.offsetY = kTop;
    track.width = 0.625f;
    track.height = trackLength / 10.0f;
    track.colour = HUDShade(0.05f);
    m_trackRect = AddScrollbarInstance(track, nullptr);

    const float right = m_trackRect.x + m_trackRect.w;
    // The area that takes the wheel reaches from the track's right edge across the results, 85 px
    // wide for 70 px slots, with 2.5 px more above and below.
    const UI::Rect list{right - (s + 15.0f), m_trackRect.y - 2.5f, s + 15.0f, m_trackRect.h + 5.0f};
    const bool over = list.Contains(mouse);
    if (over && m_dragging == 0 && n > kVisible) {
        // Only the sign of the whole notches counts: a turn of three notches in one pass still
        // moves one row, and less than a full notch moves none. A positive turn goes up the list.
        const float notches = std::trunc(UI::WheelDelta());
        const int64_t step = notches > 0.0f ? 1 : notches < 0.0f ? -1 : 0;
        ClampFirst(int64_t{m_firstIndex} - step);
    }
    // When everything fits there is nothing to scroll and no thumb is added. Past this point n is
    // at least 7, so n - 5 below is at least 2.
    if (n <= kVisible) {
        return over;
    }

    // The track is split evenly among the possible first rows, n - 6 + 1 of them. With 10 recipes
    // and 70 px slots that is 445 / 5 = 89 px, and at the last row, 4, the thumb runs from 356 to
    // 445.
    const float thumbLength = trackLength / static_cast<float>(n - 5);
    CInputControls& controls = CInputControls::Get();
    const bool pressed = controls.IsPrimaryActionActive();
    if (trackHovered && pressed) {
        // A press 200 px down that track gives floor(200 / 89) = row 2. A press on the thumb
        // itself gives the row it already shows, so starting a drag does not make the list jump.
        ClampFirst(static_cast<int64_t>(std::floor((mouse.y - m_trackRect.y) / thumbLength)));
    }
    UI::SpriteParams thumb;
    thumb.colour = HUDShade(0.25f);
    if (thumbActive) {
        thumb.colour = HUDShade(0.35f);
        if (pressed) {
            m_dragging = 1;
            m_dragStartY = mouse.y;
            m_dragStartIndex = m_firstIndex;
        } else if (!UI::ReadClicks().primaryHeld) {
            // Reached also with the mouse away from the thumb, since m_dragging keeps thumbActive
            // true until the button is let go.
            m_dragging = 0;
        }
        if (m_dragging != 0) {
            // Measured from where the drag began rather than from the last pass, so rounding
            // errors don't add up. With an 89 px thumb, 40 px of travel moves nothing and 100 px
            // moves one row.
            ClampFirst(int64_t{m_dragStartIndex} +
                       static_cast<int64_t>(std::round((mouse.y - m_dragStartY) / thumbLength)));
        }
    }
    thumb.hAlign = UI::kAlignCentre;
    thumb.vAlign = UI::kAlignStart;
    thumb.offsetY = thumbLength * static_cast<float>(m_firstIndex);
    thumb.width = 0.75f;
    thumb.height = thumbLength / 10.0f;
    // Added last, so it shows the row left by the wheel, the press and the drag, and is laid out
    // against the track placed in this pass.
    m_thumbRect = AddScrollbarInstance(thumb, &m_trackRect);
    return over;
}

bool CHUDCrafting::UpdateResults(UI::Point2 mouse)
{
    // The results are placed from the right edge, so x is turned round: in a 1280 px viewport the
    // mouse at 1230 gives 52.5, which lies in a column that starts at 32.5.
    const UI::Point2 inset{UI::CurrentViewport().w - mouse.x + 2.5f, mouse.y + 2.5f};
    const float pitch = m_slotSize + kSlotGap;
    // The detail view belongs to the result under the mouse now.
    m_hoveredRecipe = nullptr;
    bool over = false;
    for (uint32_t i = 0; i < kVisible; ++i) {
        const size_t index = size_t{m_firstIndex} + i;
        const ICraftingBlueprint* pRecipe = index < m_recipes.size() ? m_recipes[index] : nullptr;
        const ItemSlot slot = pRecipe != nullptr
                                  ? ItemSlot{pRecipe->GetYield(), static_cast<int32_t>(pRecipe->GetResultId())}
                                  : ItemSlot{};
        CHUDInvItem& icon = m_icons[i];
        // Set before HitTest, because a click reads the item and count from the icon. ShowInIcon
        // sets the same slot again once the placement has its colour.
        icon.SetSlot(slot);
        PlaceSlot(UI::kAlignEnd, UI::kAlignStart, kResultInset, kTop + static_cast<float>(i) * pitch);
        if (HitTest(inset, i, icon)) {
            // An empty slot under the mouse leaves this null, so no detail view opens, yet the
            // panel still reports that it has the mouse.
            m_hoveredRecipe = pRecipe;
            over = true;
        }
        AppendSlotFrame();
        ShowInIcon(icon, slot);
    }
    return over;
}

void CHUDCrafting::UpdateDetail()
{
    const ICraftingBlueprint& recipe = *m_hoveredRecipe;
    const uint32_t ingredients = recipe.GetIngredientCount();
    m_cycleTimer += App::CFrameContext::Get().m_frameClock.m_delta;
    // Taking off one second instead of zeroing the timer keeps the remainder, so the changes don't
    // drift. One pass advances by one ingredient at most; with three of them, index 2 goes back to
    // 0.
    if (m_cycleTimer > 1.0f) {
        m_cyclingIndex = ingredients > 0 ? (m_cyclingIndex + 1) % ingredients : 0;
        m_cycleTimer -= 1.0f;
    }

    const float s = m_slotSize;
    // The result column ends s + 32.5 px from the right edge, which leaves 5 px between it and the
    // detail view.
    PlaceSlot(UI::kAlignEnd, UI::kAlignStart, s + 12.5f + 5.0f + 20.0f, kTop);
    // PlaceSlot has just written a square slot size; these lines replace it, giving 225 by 220 px
    // for 70 px slots.
    m_slotPlacement.width = kDetailWidth / 10.0f;
    m_slotPlacement.height = (3.0f * s + 10.0f) / 10.0f;
    // The placement still has the colour of the last result tested, which is yellow when that one
    // is hovered.
    m_slotPlacement.colour = kSlotIdleColour;
    AppendSlotFrame(&m_detailRect);
    const UI::Rect& detail = m_detailRect;

    if (m_text != nullptr) {
        float pen = 10.0f;
        m_text->ApplyStyle(DetailStyle(UI::kAlignStart, 7.0f, pen, kWhite)).AddString(recipe.GetResultName(), &detail);
        // The name sits at 10 px, the first ingredient at 50 and the following ones 30 px apart.
        pen += 40.0f;
        for (uint32_t i = 0; i < ingredients; ++i) {
            const CraftingIngredient ingredient = recipe.GetIngredient(i);
            // Yellow marks the ingredient that the preview below is showing.
            const UI::Colour& colour = i == m_cyclingIndex ? kYellow : kWhite;
            const std::u16string_view name =
                ingredient.m_item != nullptr ? UI::TextOf(ingredient.m_item->m_name) : std::u16string_view{};
            m_text->ApplyStyle(DetailStyle(UI::kAlignStart, 6.0f, pen, colour)).AddString(name, &detail);
            const std::u16string count = Util::Utf8ToWide(std::to_string(ingredient.m_count)) + u'x';
            m_text->ApplyStyle(DetailStyle(UI::kAlignEnd, 6.0f, pen, colour)).AddString(count, &detail);
            pen += 30.0f;
        }
    }

    // The detail rectangle is in pointer space, measured from the top left, so the preview's frame
    // changes to start alignment to use its coordinates directly.
    PlaceSlot(UI::kAlignStart, UI::kAlignStart, detail.x, detail.y + detail.h + 5.0f);
    m_slotPlacement.colour = kSlotIdleColour;
    AppendSlotFrame();
    const CraftingIngredient cycling = recipe.GetIngredient(m_cyclingIndex);
    const int32_t itemId = cycling.m_item != nullptr ? static_cast<int32_t>(cycling.m_item->m_id) : 0;
    CHUDInvItem& icon = m_icons[kDetailIcon];
    // The slot's count is a single byte: without the cap a need of 300 would show as 44 instead of
    // 255.
    ShowInIcon(icon, ItemSlot{static_cast<uint8_t>(std::min<uint32_t>(cycling.m_count, 255)), itemId});
    // HitTest updates only hovered icons and this one is never tested, so it is updated here.
    icon.Update();
}

}  // namespace Actors

// The slot panels on the CPU: where the item bar, the inventory, the storage and the crafting column put their
// slots at two window sizes and in a window too small for them, which slot the mouse is over, how a press held from
// elsewhere keeps the hover, how the bar's selection wraps and what clicks do to the interface.

#include <cmath>
#include <vector>

#include "blocks/item_id.h"
#include "core/frame_context.h"
#include "game/game_info.h"
#include "hud/hud_fixture.h"
#include "hud/player_hud.h"
#include "support/wheel_events.h"

namespace HudTest {

namespace {

using namespace Actors;

class HudSlots : public HudTestBase {
protected:
    void SetUp() override
    {
        HudTestBase::SetUp();
        m_items = MakeInterface(nullptr, 0, true);
        m_hud.BindInterface(m_items.get());
        m_hud.m_itemBar.ComputeSlotSize();
        m_hud.m_crafting.ComputeSlotSize();
    }

    // Every slot panel's update, as the display runs them.
    void UpdatePanels()
    {
        Frame([&] {
            m_hud.m_itemBar.UpdateSlots();
            m_hud.m_inventory.UpdateSlots();
            m_hud.m_storage.UpdateSlots();
            m_hud.m_crafting.UpdateSlots();
        });
    }

    void ExpectRect(const UI::Rect& rect, float x, float y, float side, const char* what)
    {
        EXPECT_FLOAT_EQ(rect.x, x) << what;
        EXPECT_FLOAT_EQ(rect.y, y) << what;
        EXPECT_FLOAT_EQ(rect.w, side) << what;
        EXPECT_FLOAT_EQ(rect.h, side) << what;
    }

    std::unique_ptr<CPlayerInterface> m_items;
    CPlayerHUD m_hud;
};

// The icons take their slots' places: the bar from the bottom right, the grids from the top left, the crafting
// column from the top right; on a smaller window every grid shrinks to the room left above the bar.
TEST_F(HudSlots, PanelsPlaceTheirSlotsForTheWindowSize)
{
    struct Case {
        float width;
        float height;
        float bar;        // bar slot
        float crafting;   // crafting slot
        float grid;       // inventory slot beside the crafting column
        float storage;    // both grids' slot in the storage screen
    };
    const Case cases[] = {
        {1280, 720, 70, 70, 70, 70},
        // Bar (480 - 75) / 8; crafting (400 - 158.125 - 25) / 6; both grids at their smallest.
        {480, 400, 50.625f, 36.145832f, 35, 35},
    };
    for (const Case& c : cases) {
        SetViewport(c.width, c.height);
        m_hud.m_itemBar.ComputeSlotSize();
        m_hud.m_crafting.ComputeSlotSize();
        SetState(App::CGameState::kInventory);
        UpdatePanels();
        const float bar = c.bar;
        ExpectRect(m_hud.m_itemBar.m_icons[0].Bounds(), c.width - 20 - bar, c.height - 20 - bar, bar, "bar slot 0");
        ExpectRect(m_hud.m_itemBar.m_icons[7].Bounds(), c.width - 20 - 7 * (bar + 5) - bar, c.height - 20 - bar, bar,
                   "bar slot 7");
        ExpectRect(m_hud.m_inventory.m_icons[7].Bounds(), 20 + (c.grid + 5), 52.5f + (c.grid + 5), c.grid,
                   "inventory row 1 column 1");
        ExpectRect(m_hud.m_crafting.m_icons[1].Bounds(), c.width - 32.5f - c.crafting, 52.5f + c.crafting + 5,
                   c.crafting, "crafting result 1");

        SetState(App::CGameState::kPlaying);
        UpdatePanels();
        OpenStorage(*m_items);
        SetState(App::CGameState::kStorage);
        m_hud.m_storage.Open();
        UpdatePanels();
        const float g = 6 * c.storage + 25;
        ExpectRect(m_hud.m_inventory.m_icons[0].Bounds(), 20, 52.5f, c.storage, "inventory beside the storage");
        ExpectRect(m_hud.m_storage.m_icons[0].Bounds(), 20 + g + 20, 52.5f, c.storage, "storage row 0 column 0");
        ExpectRect(m_hud.m_storage.m_icons[35].Bounds(), 20 + g + 20 + 5 * (c.storage + 5),
                   52.5f + 5 * (c.storage + 5), c.storage, "storage row 5 column 5");
        m_hud.m_storage.Close();
        SetState(App::CGameState::kPlaying);
        UpdatePanels();
    }
}

TEST_F(HudSlots, AWindowTooSmallForThePanelsStillLaysThemOutWithTheSmallestSlots)
{
    for (float side : {0.0f, 1.0f, 60.0f}) {
        SetViewport(side, side);
        m_hud.OnResize(nullptr);
        SetState(App::CGameState::kInventory);
        UpdatePanels();
        for (const UI::Rect& rect : {m_hud.m_itemBar.m_icons[3].Bounds(), m_hud.m_inventory.m_icons[20].Bounds(),
                                     m_hud.m_crafting.m_icons[5].Bounds()}) {
            EXPECT_TRUE(std::isfinite(rect.x) && std::isfinite(rect.y)) << side;
            EXPECT_FLOAT_EQ(rect.w, 35) << side;
        }
        SetState(App::CGameState::kPlaying);
        UpdatePanels();
    }
}

// Inventory slots of 70 px from (20, 52.5) with 5 px between them: each slot's hover zone reaches 2.5 px past its
// edges, so a gap belongs half to each neighbour and a border point to exactly one slot.
TEST_F(HudSlots, TheMouseIsOverExactlyOneSlotAcrossTheGaps)
{
    SetState(App::CGameState::kInventory);
    struct Case {
        float x;
        float y;
        int slot;  // -1: none
    };
    const Case cases[] = {
        {17.5f, 60, -1},  {17.6f, 60, 0},   {92.5f, 60, 0},  {92.6f, 60, 1},  {60, 50, -1},
        {60, 50.1f, 0},   {60, 125, 0},     {60, 125.1f, 6}, {467.5f, 60, 5}, {467.6f, 60, -1},
    };
    for (const Case& c : cases) {
        MoveTo(c.x, c.y);
        UpdatePanels();
        const CHUDInvItem* pExpected = c.slot >= 0 ? &m_hud.m_inventory.m_icons[static_cast<size_t>(c.slot)] : nullptr;
        EXPECT_EQ(m_hud.m_inventory.Hovered(), pExpected) << c.x << ", " << c.y;
    }
}

// The bar in the inventory screen: slot 0 is the rightmost, measured from the bottom right corner.
TEST_F(HudSlots, TheBarIsHitTestedFromTheBottomRightCorner)
{
    SetState(App::CGameState::kInventory);
    MoveTo(1250, 650);
    UpdatePanels();
    EXPECT_EQ(m_hud.m_itemBar.Hovered(), &m_hud.m_itemBar.m_icons[0]);
    MoveTo(1180, 650);
    UpdatePanels();
    EXPECT_EQ(m_hud.m_itemBar.Hovered(), &m_hud.m_itemBar.m_icons[1]);
    MoveTo(1180, 600);
    UpdatePanels();
    EXPECT_EQ(m_hud.m_itemBar.Hovered(), nullptr);
}

// A press picks the stack up; moving with the button held does not hover another slot; the next press puts it
// down where the mouse is, and a press with an empty hand in another slot clicks that one.
TEST_F(HudSlots, APressHeldFromAnotherSlotDoesNotMoveTheHover)
{
    Fill(*m_items, kContainerInventory, 0, ItemSlot{5, Stone});
    SetState(App::CGameState::kInventory);
    MoveTo(50, 80);
    UpdatePanels();
    Button(App::kMouseLeft, true);
    UpdatePanels();
    EXPECT_EQ(m_items->Held().m_itemId, Stone);
    EXPECT_EQ(m_items->Held().m_count, 5);
    MoveTo(130, 80);
    UpdatePanels();
    EXPECT_EQ(m_hud.m_inventory.Hovered(), nullptr);
    Button(App::kMouseLeft, false);
    UpdatePanels();
    EXPECT_EQ(m_hud.m_inventory.Hovered(), &m_hud.m_inventory.m_icons[1]);
    Button(App::kMouseLeft, true);
    UpdatePanels();
    EXPECT_EQ(At(*m_items, kContainerInventory, 1), (ItemSlot{5, Stone}));
    EXPECT_EQ(m_items->Held().m_itemId, 0);
}

TEST_F(HudSlots, TheBarSelectionWrapsAndOppositeStepsCancel)
{
    struct Case {
        uint8_t from;
        bool next;  // action 15
        bool previous;  // action 16
        uint8_t to;
    };
    const Case cases[] = {{7, true, false, 0}, {0, false, true, 7}, {3, true, true, 3}, {3, true, false, 4}};
    for (const Case& c : cases) {
        m_items->Write([&](PawnItemSlots& slots) { slots.m_selected = c.from; });
        if (c.next) {
            Fire(CInputControls::kActionItemPrevious);
        }
        if (c.previous) {
            Fire(CInputControls::kActionItemNext);
        }
        UpdatePanels();
        uint8_t selected = 0;
        m_items->Read([&](const PawnItemSlots& slots) { selected = slots.m_selected; });
        EXPECT_EQ(selected, c.to) << int{c.from};
        EXPECT_EQ(m_hud.m_itemBar.m_selected, c.to);
    }
}

// The wheel bound as by default (up to the first item-bar action, down to the second): every notch of a quick turn,
// however many reach one frame, moves the selection one slot, and notches both ways cancel.
TEST_F(HudSlots, EveryWheelNotchOfAFrameMovesTheBarSelection)
{
    App::ControlBindingTable table;
    table.bindings[0][0][0] = {App::kDeviceMouse, App::kMouseLeft};
    table.bindings[0][1][0] = {App::kDeviceMouse, App::kMouseRight};
    table.bindings[0][18][0] = {App::kDeviceMouse, App::kMouseWheelUp};
    table.bindings[0][19][0] = {App::kDeviceMouse, App::kMouseWheelDown};
    App::ApplyControlSettings(table);
    struct Case {
        uint8_t from;
        std::vector<int> notches;  // wheel events within one frame
        uint8_t to;
    };
    const Case cases[] = {
        {0, {1}, 1}, {0, {1, 1, 1}, 3}, {5, {-1, -1}, 3}, {6, {1, 1, 1}, 1}, {1, {-1, -1, -1}, 6}, {4, {1, -1, 1}, 5},
    };
    for (const Case& c : cases) {
        m_items->Write([&](PawnItemSlots& slots) { slots.m_selected = c.from; });
        TestSupport::TurnWheel(m_device, c.notches);
        UpdatePanels();
        uint8_t selected = 0;
        m_items->Read([&](const PawnItemSlots& slots) { selected = slots.m_selected; });
        EXPECT_EQ(selected, c.to) << int{c.from} << " with " << c.notches.size() << " notches";
    }
}

// Counts as the icon shows them, and an id without an item type shows no model and rests its spin.
TEST_F(HudSlots, IconsShowTheirCountsAndDropUnknownItems)
{
    CHUDInvItem icon;
    struct Case {
        ItemSlot slot;
        std::u16string_view text;
        bool model;
    };
    const Case cases[] = {
        {{64, Stone}, u"64", true},
        {{1, Stone}, u"1", true},
        {{0, 0}, u"", false},
        {{3, 0x4000}, u"3", false},
    };
    for (const Case& c : cases) {
        icon.Update();  // a spin that the next unknown id must undo
        icon.SetSlot(c.slot);
        EXPECT_EQ(std::u16string_view(icon.CountText()), c.text);
        EXPECT_EQ(icon.Item() != nullptr, c.model) << c.slot.m_itemId;
        if (!c.model) {
            EXPECT_FLOAT_EQ(icon.SpinA(), CHUDInvItem::kRestSpinA);
            EXPECT_FLOAT_EQ(icon.SpinB(), CHUDInvItem::kRestSpinB);
        }
    }
}

// A spin turns the model of an item, so its icon is drawn again; an empty icon's picture is the same at every
// angle and is not.
TEST_F(HudSlots, ASpinRedrawsAnIconOnlyWhenItShowsAnItem)
{
    for (const ItemSlot slot : {ItemSlot{1, Stone}, ItemSlot{0, 0}, ItemSlot{2, 0x4000}}) {
        CHUDInvItem icon;
        icon.SetSlot(slot);
        icon.m_dirty = 0;
        App::CFrameContext::Get().m_frameClock.m_delta = 0.1f;
        icon.Update();
        App::CFrameContext::Get().m_frameClock.m_delta = 0.0f;
        EXPECT_GT(icon.SpinA(), CHUDInvItem::kRestSpinA) << slot.m_itemId;
        EXPECT_EQ(icon.IsDirty(), icon.Item() != nullptr) << slot.m_itemId;
    }
}

// Outside every slot panel a primary click drops the whole held stack into the world, a secondary click one item.
TEST_F(HudSlots, ClicksOutsideThePanelsDropTheHeldStack)
{
    Fill(*m_items, kContainerInventory, 0, ItemSlot{5, Stone});
    SetState(App::CGameState::kInventory);
    MoveTo(50, 80);
    Frame([&] { m_hud.Update(); });  // a click takes what the slot showed
    Button(App::kMouseLeft, true);
    Frame([&] { m_hud.Update(); });
    Button(App::kMouseLeft, false);
    ASSERT_EQ(m_items->Held().m_count, 5);
    MoveTo(640, 400);
    Button(App::kMouseRight, true);
    Frame([&] { m_hud.Update(); });
    Button(App::kMouseRight, false);
    EXPECT_EQ(m_items->Held().m_count, 4);
    Button(App::kMouseLeft, true);
    Frame([&] { m_hud.Update(); });
    EXPECT_EQ(m_items->Held().m_itemId, 0);
    EXPECT_EQ(Totals(*m_items)[Stone], 5);
}

}  // namespace

}  // namespace HudTest

// The crafting column: scrolling by wheel, track and thumb, the detail view's ingredient cycle, and crafting by a
// click on a result.

#include <array>
#include <vector>

#include "blocks/crafting_blueprint.h"
#include "blocks/item_id.h"
#include "blocks/item_list.h"
#include "game/game_info.h"
#include "hud/hud_fixture.h"
#include "hud/player_hud.h"

namespace HudTest {

namespace {

using namespace Actors;

// A recipe of a stone result with the given number of stone ingredients.
class CFakeRecipe final : public ICraftingBlueprint {
public:
    explicit CFakeRecipe(uint32_t ingredients = 1) : m_ingredients(ingredients) {}
    uint8_t GetYield() const override { return 1; }
    uint32_t GetIngredientCount() const override { return m_ingredients; }
    CraftingIngredient GetIngredient(uint32_t index) const override
    {
        return index < m_ingredients ? CraftingIngredient{index + 1, GetItemList()->Find(Stone)}
                                     : CraftingIngredient{};
    }
    std::u16string_view GetResultName() const override { return u"Fake"; }
    uint32_t GetListIndex() const override { return 0; }
    uint32_t GetResultId() const override { return Stone; }

    uint32_t m_ingredients;
};

class HudCrafting : public HudTestBase {
protected:
    // Track and thumb at 1280 × 720: the track's middle column, 445 px from y = 52.5.
    static constexpr float kTrackX = 1256.0f;
    static constexpr float kTrackTop = 52.5f;
    static constexpr float kTrackLength = 445.0f;

    void SetUp() override
    {
        HudTestBase::SetUp();
        m_items = MakeInterface(nullptr, 0, true);
        m_hud.BindInterface(m_items.get());
        m_hud.m_itemBar.ComputeSlotSize();
        m_hud.m_crafting.ComputeSlotSize();
        SetState(App::CGameState::kInventory);
    }

    void UseRecipes(size_t count, uint32_t ingredients = 1)
    {
        m_recipes = std::vector<CFakeRecipe>(count, CFakeRecipe(ingredients));
        m_hud.m_crafting.m_recipes.clear();
        for (CFakeRecipe& recipe : m_recipes) {
            m_hud.m_crafting.m_recipes.push_back(&recipe);
        }
        Step();  // the track and thumb rectangles the next frame hit-tests
    }

    void Step(float wheel = 0.0f)
    {
        Frame([&] {
            m_device.m_wheel = wheel;
            m_hud.m_crafting.UpdateSlots();
        });
    }

    uint32_t First() const { return m_hud.m_crafting.FirstIndex(); }

    std::unique_ptr<CPlayerInterface> m_items;
    CPlayerHUD m_hud;
    std::vector<CFakeRecipe> m_recipes;
};

TEST_F(HudCrafting, SixRecipesOrFewerIgnoreTheWheelTheTrackAndDragging)
{
    UseRecipes(6);
    MoveTo(1220, 200);
    Step(-1.0f);
    EXPECT_EQ(First(), 0u);
    MoveTo(kTrackX, kTrackTop + 400);
    Button(App::kMouseLeft, true);
    Frame([&] { m_hud.m_crafting.UpdateSlots(); });
    EXPECT_EQ(First(), 0u);
    EXPECT_FALSE(m_hud.m_crafting.IsDragging());
    // The thumb was never placed.
    EXPECT_FLOAT_EQ(m_hud.m_crafting.ThumbRect().h, 0.0f);
}

TEST_F(HudCrafting, WithSevenRecipesTheThumbIsHalfTheTrackAndTheWheelStepsOnce)
{
    UseRecipes(7);
    EXPECT_FLOAT_EQ(m_hud.m_crafting.ThumbRect().h, kTrackLength / 2);
    MoveTo(1220, 200);
    const struct {
        float wheel;
        uint32_t first;
    } steps[] = {{-1.0f, 1}, {-1.0f, 1}, {-0.5f, 1}, {2.0f, 0}, {1.0f, 0}};
    for (const auto& step : steps) {
        Step(step.wheel);
        EXPECT_EQ(First(), step.first) << step.wheel;
    }
    // Outside the list the wheel does nothing.
    MoveTo(600, 200);
    Step(-1.0f);
    EXPECT_EQ(First(), 0u);
}

TEST_F(HudCrafting, ATrackClickJumpsToTheThumbLengthUnderTheMouse)
{
    UseRecipes(11);  // thumb 445 / 6 long, first index 0 to 5
    const float thumb = kTrackLength / 6;
    const struct {
        float y;
        uint32_t first;
    } clicks[] = {{kTrackTop + 3.5f * thumb, 3}, {kTrackTop + 1.0f, 0}, {kTrackTop + kTrackLength, 5}};
    for (const auto& click : clicks) {
        MoveTo(kTrackX, click.y);
        Button(App::kMouseLeft, true);
        Step();
        Button(App::kMouseLeft, false);
        Step();
        EXPECT_EQ(First(), click.first) << click.y;
    }
}

TEST_F(HudCrafting, DraggingTheThumbMovesByWholeThumbLengths)
{
    UseRecipes(11);
    const float thumb = kTrackLength / 6;
    const float start = kTrackTop + thumb / 2;
    MoveTo(kTrackX, start);
    Step();
    Button(App::kMouseLeft, true);
    Step();
    ASSERT_TRUE(m_hud.m_crafting.IsDragging());
    const struct {
        float dy;
        uint32_t first;
    } moves[] = {{2.4f * thumb, 2}, {2.6f * thumb, 3}, {-3.0f * thumb, 0}, {20.0f * thumb, 5}};
    for (const auto& move : moves) {
        MoveTo(400, start + move.dy);  // the drag holds wherever the mouse goes
        Step();
        EXPECT_EQ(First(), move.first) << move.dy;
    }
    Button(App::kMouseLeft, false);
    Step();
    EXPECT_FALSE(m_hud.m_crafting.IsDragging());
    MoveTo(400, start);
    Step();
    EXPECT_EQ(First(), 5u);
}

TEST_F(HudCrafting, ACraftedListThatShrinksKeepsItsFirstRecipeInView)
{
    UseRecipes(11);
    MoveTo(1220, 200);
    for (int i = 0; i < 5; ++i) {
        Step(-1.0f);
    }
    ASSERT_EQ(First(), 5u);
    // Crafting used the ingredients up: the collected list is short, and its recipes still show.
    Fill(*m_items, kContainerInventory, 0, ItemSlot{3, WoodLog});
    m_items->Update();
    Step();
    EXPECT_EQ(m_hud.m_crafting.m_recipes.size(), 1u);
    EXPECT_EQ(First(), 0u);
    EXPECT_EQ(m_hud.m_crafting.m_icons[0].Slot().m_itemId, WoodPlank);
}

// The preview cycles through the hovered recipe's ingredients every second; an empty slot ends the detail view.
TEST_F(HudCrafting, TheDetailViewCyclesTheIngredientsOfTheHoveredRecipe)
{
    m_recipes = {CFakeRecipe(1), CFakeRecipe(3)};
    m_hud.m_crafting.m_recipes = {&m_recipes[0], &m_recipes[1]};
    SetFrame(0.4f);
    const struct {
        float y;  // result 0 at 52.5, result 1 at 127.5, result 2 (empty) at 202.5
        uint32_t cycles[4];
    } cases[] = {{90, {0, 0, 0, 0}}, {165, {0, 0, 1, 1}}};
    for (const auto& c : cases) {
        MoveTo(1210, c.y);
        for (uint32_t expected : c.cycles) {
            Step();
            EXPECT_EQ(m_hud.m_crafting.CyclingIndex(), expected) << c.y;
        }
        EXPECT_NE(m_hud.m_crafting.HoveredRecipe(), nullptr);
    }
    EXPECT_EQ(m_hud.m_crafting.m_icons[CHUDCrafting::kDetailIcon].Slot().m_count, 2);  // ingredient 1 of three
    MoveTo(1210, 240);
    Step();
    EXPECT_EQ(m_hud.m_crafting.HoveredRecipe(), nullptr);
    EXPECT_EQ(m_hud.m_crafting.CyclingIndex(), 0u);
}

// A click crafts once; with Shift it crafts as often as one stack of the result and the ingredients allow.
TEST_F(HudCrafting, AClickCraftsOnceAndAShiftClickAWholeStack)
{
    Fill(*m_items, kContainerInventory, 0, ItemSlot{10, WoodLog});
    m_items->Update();
    MoveTo(1210, 90);
    Step();
    ASSERT_EQ(m_hud.m_crafting.m_icons[0].Slot(), (ItemSlot{4, WoodPlank}));
    Button(App::kMouseLeft, true);
    Step();
    Button(App::kMouseLeft, false);
    EXPECT_EQ(m_items->Held().m_count, 4);
    EXPECT_EQ(At(*m_items, kContainerInventory, 0).m_count, 9);
    m_items->Update();
    Step();
    m_device.SetKey(CHUDCrafting::kShiftKey, true);
    Button(App::kMouseLeft, true);
    Step();
    m_device.SetKey(CHUDCrafting::kShiftKey, false);
    EXPECT_EQ(m_items->Held().m_count, 40);
    EXPECT_EQ(Totals(*m_items)[WoodLog], 0);
}

}  // namespace

}  // namespace HudTest

/*
 * Fills in the recipes: each Init hands its constants to one shared routine, which turns item ids
 * into item pointers through the running item list. That list has to be in place first; without it
 * the ingredients stay null and Craft refuses the recipe.
 */
#include "blocks/crafting_blueprint.h"

#include "blocks/item_list.h"

namespace Actors {

template <uint32_t N>
void CCraftingBlueprint<N>::Define(uint32_t resultId, uint8_t yield,
                                   const std::array<std::pair<uint32_t, uint32_t>, N>& ingredients)
{
    const CItemList* pList = GetItemList();
    m_resultId = resultId;
    m_yield = yield;
    for (uint32_t i = 0; i < N; ++i) {
        m_ingredients[i] = {ingredients[i].first, pList != nullptr ? pList->Find(ingredients[i].second) : nullptr};
    }
    const CItem* pResult = pList != nullptr ? pList->Find(resultId) : nullptr;
    if (pResult != nullptr && pResult->m_name.m_text != nullptr) {
        // The view points into the item's own text and copies nothing, so it is valid only as long
        // as that text is.
        m_resultName = std::u16string_view(pResult->m_name.m_text, pResult->m_name.m_length);
    }
}

// Ingredients are {count, item id}, in recipe order.
void CCBPBeacon::Init() { Define(Beacon, 1, {{{1, OreCopper}, {1, OreMetal}, {1, Crystal}}}); }
// The second argument is the yield: one log becomes four planks.
void CCBPWoodPlank::Init() { Define(WoodPlank, 4, {{{1, WoodLog}}}); }
void CCBPStepsWooden::Init() { Define(StepsWooden, 4, {{{3, WoodPlank}}}); }
void CCBPStepsStone::Init() { Define(StepsStone, 4, {{{3, Stone}}}); }
void CCBPStorage::Init() { Define(Storage, 1, {{{2, OreCopper}, {4, OreMetal}}}); }
void CCBPConstruct::Init() { Define(Construct, 1, {{{2, Stone}, {3, OreMetal}, {2, WoodLog}}}); }
void CCBPTerminalEx::Init() { Define(TerminalEx, 1, {{{3, OreMetal}, {2, Crystal}, {1, Gold}}}); }
void CCBPFenceWooden::Init() { Define(FenceWooden, 2, {{{1, WoodPlank}}}); }
void CCBPFenceStone::Init() { Define(FenceStone, 2, {{{1, Stone}}}); }
void CCBPFenceSteel::Init() { Define(FenceSteel, 2, {{{1, OreMetal}}}); }
void CCBPFenceCopper::Init() { Define(FenceCopper, 2, {{{1, OreCopper}}}); }

// The template's body is visible only in this file, so it is emitted here for one to three
// ingredients.
template class CCraftingBlueprint<1>;
template class CCraftingBlueprint<2>;
template class CCraftingBlueprint<3>;

}  // namespace Actors

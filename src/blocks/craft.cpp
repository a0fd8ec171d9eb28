/*
 * Settles how many times a recipe can run, then moves units from the inventory into the held
 * stack. The number is final before anything is written, so each early return leaves both sides
 * untouched. The removal relies on the counts read earlier, so nothing else may change the
 * inventory during the call.
 */
#include "blocks/craft.h"

#include <algorithm>

#include "blocks/crafting_blueprint.h"
#include "blocks/item.h"
#include "blocks/item_id.h"

namespace Actors {

uint32_t Craft(const ICraftingBlueprint& blueprint, bool wholeStack, ICraftingInventory& inventory, HeldStack& held)
{
    const auto resultId = static_cast<int32_t>(blueprint.GetResultId());
    const uint32_t yield = blueprint.GetYield();
    if ((held.m_itemId != 0 && held.m_itemId != resultId) || yield == 0) {
        return 0;
    }
    uint32_t crafts = wholeStack ? kStackLimit / yield : 1;
    for (uint32_t i = 0; i < blueprint.GetIngredientCount(); ++i) {
        const CraftingIngredient ingredient = blueprint.GetIngredient(i);
        if (ingredient.m_item == nullptr || ingredient.m_count == 0) {
            return 0;
        }
        // The scarcest ingredient decides: 7 units at 3 per craft allow 2 crafts.
        crafts = std::min(crafts, inventory.CountItem(ingredient.m_item->m_id) / ingredient.m_count);
    }
    uint32_t heldCount = held.m_itemId == resultId ? held.m_count : 0;
    if (heldCount + crafts * yield > kStackLimit) {
        // The min stops the unsigned subtraction from wrapping when the hand already holds more
        // than the limit.
        crafts = (kStackLimit - std::min<uint32_t>(heldCount, kStackLimit)) / yield;
    }
    // A hand too full for one more yield makes nothing, and so takes nothing.
    if (crafts == 0) {
        return 0;
    }
    if (held.m_itemId == 0) {
        held = HeldStack{0, 0, 0, resultId};
    }
    held.m_count = static_cast<uint8_t>(heldCount + crafts * yield);
    for (uint32_t i = 0; i < blueprint.GetIngredientCount(); ++i) {
        const CraftingIngredient ingredient = blueprint.GetIngredient(i);
        inventory.RemoveItems(ingredient.m_item->m_id, crafts * ingredient.m_count);
    }
    return crafts;
}

}  // namespace Actors

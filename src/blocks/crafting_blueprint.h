#pragma once
// The recipes: one blueprint class per recipe, each a set of ingredient stacks that makes a stack of one result.
// Built with the crafting list, set up by Init once every item type is initialised, read-only afterwards from any
// thread.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/object.h"

namespace Actors {

class CItem;

struct CraftingIngredient {
    uint32_t m_count = 0;
    const CItem* m_item = nullptr;
};

class ICraftingBlueprint : public IObject {
public:
    virtual uint8_t GetYield() const = 0;
    virtual uint32_t GetIngredientCount() const = 0;
    // Entry i < GetIngredientCount(); an empty entry past the end.
    virtual CraftingIngredient GetIngredient(uint32_t index) const = 0;
    virtual std::u16string_view GetResultName() const = 0;
    virtual uint32_t GetListIndex() const = 0;
    virtual uint32_t GetResultId() const = 0;
};

template <uint32_t N>
class CCraftingBlueprint : public ICraftingBlueprint {
public:
    explicit CCraftingBlueprint(uint32_t listIndex) : m_listIndex(listIndex) {}

    uint8_t GetYield() const override { return m_yield; }
    uint32_t GetIngredientCount() const override { return N; }
    CraftingIngredient GetIngredient(uint32_t index) const override
    {
        return index < N ? m_ingredients[index] : CraftingIngredient{};
    }
    std::u16string_view GetResultName() const override { return m_resultName; }
    uint32_t GetListIndex() const override { return m_listIndex; }
    uint32_t GetResultId() const override { return m_resultId; }

protected:
    // The recipe's Init: result, yield and ingredients (by id, in recipe order), with the item types looked up.
    void Define(uint32_t resultId, uint8_t yield, const std::array<std::pair<uint32_t, uint32_t>, N>& ingredients);

    uint32_t m_listIndex;
    uint32_t m_resultId = 0;
    uint8_t m_yield = 1;
    std::array<CraftingIngredient, N> m_ingredients{};
    std::u16string_view m_resultName;
};

class CCBPBeacon : public CCraftingBlueprint<3> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPWoodPlank : public CCraftingBlueprint<1> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPStepsWooden : public CCraftingBlueprint<1> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPStepsStone : public CCraftingBlueprint<1> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPStorage : public CCraftingBlueprint<2> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPConstruct : public CCraftingBlueprint<3> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPTerminalEx : public CCraftingBlueprint<3> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPFenceWooden : public CCraftingBlueprint<1> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPFenceStone : public CCraftingBlueprint<1> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPFenceSteel : public CCraftingBlueprint<1> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};
class CCBPFenceCopper : public CCraftingBlueprint<1> {
public:
    using CCraftingBlueprint::CCraftingBlueprint;
    void Init() override;
};

}  // namespace Actors

/*
 * Builds the shared setting for item tests and gives them direct access to its contents. SetUp
 * installs the crafting list and puts one storage block into the small world; interfaces from
 * MakeInterface then act on that world. Fill and At go straight to the slots without clicks or
 * messages, and Totals adds up items wherever they lie, so a test can compare two sums to show
 * that nothing was lost or doubled.
 */
#include "player/item_fixture.h"

#include "blocks/item_id.h"
#include "blocks/item_list.h"
#include "world/physics_chunk.h"

namespace PlayerTest {

using namespace Actors;

const CCraftingList& CraftingList()
{
    // Made on the first call and never deleted, so the pointer given to SetCraftingList stays
    // valid for the whole run.
    static CCraftingList* s_list = [] {
        auto& items = const_cast<CItemList&>(WorldTest::ItemListEnvironment::Get());
        auto* list = new CCraftingList(items);
        list->Init();
        SetCraftingList(list);
        return list;
    }();
    return *s_list;
}

void ItemTestBase::SetUp()
{
    PlayerTestBase::SetUp();
    CraftingList();
    WorldTest::TestChunk& chunk = m_blocks.ChunkOf(kStorageX, kStorageZ);
    chunk.Set(kStorageX, kStorageY, kStorageZ, Storage);
    chunk.chunk->SetBlock(MakeCellIndex(kStorageX, kStorageY, kStorageZ), Storage, 0x20);
}

std::unique_ptr<CPlayerInterface> ItemTestBase::MakeInterface(Network::CVoskNetwork* pNetwork, int32_t id, bool local)
{
    auto items = std::make_unique<CPlayerInterface>();
    items->SetWorld(&m_world);
    items->SetOwner(id, local, pNetwork);
    items->SetDropPoint({4.5f, 12.5f, 4.5f, 1.0f});
    return items;
}

StorageTarget ItemTestBase::StorageAt() const
{
    return StorageTarget{{0, 0, 0}, MakeCellIndex(kStorageX, kStorageY, kStorageZ)};
}

void ItemTestBase::OpenStorage(CPlayerInterface& items) { items.Storage().SetTarget(StorageAt()); }

BlockStorageData& ItemTestBase::StorageContents()
{
    // The pointer is set inside the callback, so a storage must exist at StorageAt before this is
    // called. The returned reference lasts as long as the chunk keeps that entry.
    BlockStorageData* pContents = nullptr;
    m_blocks.ChunkOf(kStorageX, kStorageZ)
        .chunk->m_storages.Visit(StorageAt().m_cell, [&](BlockStorageData& contents) { pContents = &contents; });
    return *pContents;
}

void ItemTestBase::Fill(CPlayerInterface& items, int32_t kind, uint32_t slot, ItemSlot value)
{
    // Any kind other than the bar means the grid, and the slot isn't range-checked, so callers
    // must pass one that fits.
    items.Write([&](PawnItemSlots& slots) {
        (kind == kContainerItemBar ? slots.m_bar.data() : slots.m_grid.data())[slot] = value;
    });
}

ItemSlot ItemTestBase::At(CPlayerInterface& items, int32_t kind, uint32_t slot)
{
    ItemSlot value;
    items.Read([&](const PawnItemSlots& slots) {
        value = (kind == kContainerItemBar ? slots.m_bar.data() : slots.m_grid.data())[slot];
    });
    return value;
}

std::map<int32_t, int> ItemTestBase::Totals(CPlayerInterface& items)
{
    std::map<int32_t, int> totals;
    items.Read([&](const PawnItemSlots& slots) {
        for (const ItemSlot& slot : slots.m_bar) {
            totals[slot.m_itemId] += slot.m_count;
        }
        for (const ItemSlot& slot : slots.m_grid) {
            totals[slot.m_itemId] += slot.m_count;
        }
    });
    // A stack in the hand is in no container, so without this a pickup by click would look like a
    // loss.
    const ContainerClick held = items.Held();
    totals[held.m_itemId] += held.m_count;
    StorageContents().ForEachSlot([&](const InvSlot& slot) { totals[slot.m_itemId] += slot.m_count; });
    for (const auto& chunk : m_blocks.m_chunks) {
        chunk->chunk->m_itemDrops.ForEach([&](const CItemDrops::Key&, const CItemDrops::Data& drop) {
            totals[drop.m_itemId] += drop.m_count;
            return true;
        });
    }
    // Empty slots would otherwise leave entries for id 0 or with a sum of 0, and two maps with the
    // same items could compare unequal.
    totals.erase(0);
    std::erase_if(totals, [](const auto& entry) { return entry.second == 0; });
    return totals;
}

}  // namespace PlayerTest

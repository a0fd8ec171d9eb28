#pragma once
// What the item tests share: the crafting list, interfaces on a recording host or client over the small block
// world, a storage block in it, and the item totals of every place an item can be (containers, hand, storage and
// the drops lying in the world).

#include <map>
#include <memory>

#include "blocks/crafting_list.h"
#include "player/player_fixture.h"
#include "player/player_interface.h"

namespace PlayerTest {

// The crafting list over the tests' item list, made once and installed.
const Actors::CCraftingList& CraftingList();

class ItemTestBase : public PlayerTestBase {
protected:
    // The storage block the tests open: world cell (2, 11, 2), on the floor.
    static constexpr int kStorageX = 2;
    static constexpr int kStorageY = 11;
    static constexpr int kStorageZ = 2;

    void SetUp() override;

    // An interface on the endpoint, empty but for the Terminal of a new player, its drop point in front of it.
    std::unique_ptr<Actors::CPlayerInterface> MakeInterface(Network::CVoskNetwork* pNetwork, int32_t id, bool local);
    // The storage block, viewed through the interface.
    void OpenStorage(Actors::CPlayerInterface& items);
    Actors::BlockStorageData& StorageContents();
    Actors::StorageTarget StorageAt() const;
    static void Fill(Actors::CPlayerInterface& items, int32_t kind, uint32_t slot, Actors::ItemSlot value);
    static Actors::ItemSlot At(Actors::CPlayerInterface& items, int32_t kind, uint32_t slot);
    // Units of each item id over the interface's containers and hand, the storage and the world's drops.
    std::map<int32_t, int> Totals(Actors::CPlayerInterface& items);

    CRecordingHost m_host;
    CRecordingClient m_client;
};

}  // namespace PlayerTest

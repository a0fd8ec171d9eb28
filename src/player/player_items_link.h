#pragma once
// What the inventory, crafting, storage and terminal handlers reach of the running game: the pawns of the player
// registry with their item interfaces, the local player's storage view and terminal screen, and the chunks of the
// block store with their drops, storages and terminal users.
//
// Threads: the endpoint's network thread. Each pawn part and each chunk store takes its own lock; a pawn's storage
// view is never moved from inside a visit of the block store.

#include "network/item_link.h"
#include "network/terminal_link.h"

namespace Actors {
class CPlayerInterface;
}

namespace Life {

class CLife;

class CPlayerItemsLink final : public Network::IItemLink, public Network::ITerminalLink {
public:
    explicit CPlayerItemsLink(CLife* pLife) : m_life(pLife) {}

    // Network::IItemLink
    void RestoreDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> record) override;
    void PushDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key, uint8_t face) override;
    void ShiftDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key, const Math::Vector3& shift) override;
    void TakeDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key) override;
    void FadeDrop(const Math::VectorInt3& chunk, std::span<const uint8_t> key) override;
    void GiveLocal(int32_t itemId, uint8_t count, uint8_t barSlot) override;
    void SelectSlot(uint32_t playerId, uint8_t slot) override;
    void DropFromBarSlot(uint32_t playerId, const Actors::PlayerDropSelectedPacket& request) override;
    void Click(uint32_t playerId, const Actors::PlayerInvChangePacket& click) override;
    void ReturnHeld(uint32_t playerId) override;
    void DropHeld(uint32_t playerId, const Actors::PlayerDropHeldPacket& request) override;
    void Craft(uint32_t playerId, uint32_t blueprint, bool wholeStack) override;
    bool OpenStorage(uint32_t playerId, const Math::VectorInt3& chunk, uint16_t cell,
                     std::array<uint8_t, Network::kStorageBytes>& contents) override;
    void CloseStorage(uint32_t playerId) override;
    void SetStorageContents(const std::array<uint8_t, Network::kStorageBytes>& contents) override;
    void ClearStorageView() override;
    void RemoveFromStorage(uint8_t row, uint8_t column, uint8_t count) override;
    void AddToStorage(uint8_t row, uint8_t column, int32_t itemId, uint8_t count) override;

    // Network::ITerminalLink
    bool AddTerminalUser(const Math::VectorInt3& chunk, uint16_t cell, uint32_t playerId) override;
    bool RemoveTerminalUser(const Math::VectorInt3& chunk, uint16_t cell, uint32_t playerId) override;
    void CloseLocalTerminal() override;

private:
    // The item interface of a registered pawn; with living, only of one that is alive (a dead player's items lie in
    // the world, and the messages it sent on the way are void).
    Actors::CPlayerInterface* InterfaceOf(uint32_t playerId, bool living) const;
    Actors::CPlayerInterface* LocalInterface() const;

    CLife* m_life;
};

}  // namespace Life

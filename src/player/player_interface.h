#pragma once
// A player's items: the item bar of 8 slots with its selection, the inventory grid of 6 x 6, the credits, the stack
// held on the cursor while the inventory or storage screen is open, the storage view, the terminal the player looks
// at and the crafting view. Every item move a player makes runs here: clicks on slots, crafting, drops into the
// world, the return of the held stack. The machine where the player acts applies a move at once and a client also
// sends it to the host, which repeats it on its copy of that player's interface and alone makes item drops.
//
// Items are never made or lost on the way: a click applies only when the slot still holds what the player clicked;
// an item leaves a slot or the hand only once its drop exists (the host) or can exist (a client); a return that
// does not fit anywhere is dropped, and one that cannot be dropped stays in the hand.
//
// Threads: the main thread runs the local pawn's clicks, crafting, drops and updates; the network thread runs the
// host's repeat of a joined player's moves and the pickups. m_lock guards the slots, the hand and the drop point.
// Lock order: m_lock, then the storage view's lock, the terminal binding's lock and the crafting view's mutex, then
// the block store's map lock.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "blocks/craft.h"
#include "blocks/item_receiver.h"
#include "player/crafting_view.h"
#include "player/pawn_parts.h"
#include "player/player_storage.h"
#include "player/player_terminal.h"
#include "player/user_files.h"

namespace Actors {

struct PawnWorld;

enum ContainerKind : int32_t {
    kContainerItemBar = 0,
    kContainerInventory = 1,
    kContainerStorage = 2,
    kContainerCrafting = 3,
    kContainerWorld = 4,
};

// A click on a container slot: the container kind, the slot (bar 0 to 7; grid and storage row × 6 + column) and the
// slot's content as the player saw it. The held stack has the same layout: where it came from, its count and id.
using ContainerClick = HeldStack;

// The items of a version 0 or 1 inventory file into the slots, block by block and slot by slot as the game loads
// them: what is refused or missing keeps its former value (a refused slot is emptied), and pDamage, when given, names
// it in words (empty for a sound file). False for another version.
bool ReadInventoryRecord(std::span<const uint8_t> bytes, PawnItemSlots& slots, std::string* pDamage = nullptr);
// The version-1 inventory file of the slots: the grid, the bar with its selection, the credits.
std::vector<uint8_t> WriteInventoryRecord(const PawnItemSlots& slots);

class CPlayerInterface : public CPawnItems, public ICraftingInventory, public IItemReceiver {
public:
    static constexpr uint8_t kStartSlot = 7;  // a new bar holds one Terminal here, selected
    static constexpr float kSelectionSendInterval = 1.0f;

    CPlayerInterface();
    ~CPlayerInterface() override;

    // CPawnItems.
    void SetOwner(int32_t playerId, bool local, Network::CVoskNetwork* pNetwork) override;
    void SetWorld(const PawnWorld* pWorld) override;
    // An empty grid, no credits, one Terminal in the selected slot 7; no target, no held stack.
    void Reset() override;
    // Once per frame from the pawn's update (main thread).
    void Update() override;
    // n of the item from the bar slot, else from anywhere; false (nothing taken) when the player has fewer.
    bool ConsumeFromBarSlot(uint8_t slot, int32_t itemId, uint8_t count) override;
    // One item back to the bar slot, else wherever it fits; the host drops what fits nowhere.
    bool ReturnOneToBarSlot(uint8_t slot, int32_t itemId) override;
    // One item of the selected bar slot into the world at the drop point (never a Terminal).
    void DropSelected(int32_t playerId) override;
    void SetDropPoint(const Math::Vector4& point) override;
    IItemReceiver* Receiver() override { return this; }
    ItemSlot TakeHeld() override;
    void RestoreHeld(const ItemSlot& held) override;
    void ReturnHeldOnLeave(const Math::Vector4& point) override;
    void SendPendingSelection() override;
    void SetHostSelection(uint8_t slot) override;
    void ViewStorage(const Math::VectorInt3& chunk, uint16_t cell) override;
    void OfferCraftingTree(const CCraftingList::Tree* pTree) override;

    // IItemReceiver: each takes the lock and marks the interface changed. A pickup is the host's: the host adds it
    // from its own selection and tells the client which slot that was, so both copies fill the same slots even
    // while a new selection is on its way; told no slot (an older host), a client adds from the selection it
    // last sent.
    uint8_t AddItems(uint32_t itemId, uint8_t count, uint8_t& firstBarSlot) override;
    uint8_t AddItems(uint32_t itemId, uint8_t count)
    {
        uint8_t firstBarSlot = kAnyBarSlot;
        return AddItems(itemId, count, firstBarSlot);
    }
    void AddCredit() override;

    // ICraftingInventory, and the add beside them: the caller holds the lock. The bar is visited in circular order
    // from the selected slot, then the grid row by row.
    uint32_t CountItem(uint32_t itemId) const override;
    uint32_t RemoveItems(uint32_t itemId, uint32_t count) override;
    uint32_t AddItemsLocked(uint32_t itemId, uint32_t count);
    uint32_t AddItemsFrom(uint8_t firstBarSlot, uint32_t itemId, uint32_t count);

    // The container panels' primary and secondary clicks, and the host's repeat of a client's (message 34). 1 when
    // the click changed a slot.
    uint8_t OnPrimaryClick(const ContainerClick& click);
    uint8_t OnSecondaryClick(const ContainerClick& click);
    // The blueprint once, or as often as one stack holds; true when something was made.
    bool Craft(const ICraftingBlueprint& blueprint, bool wholeStack);
    // The held stack back where it came from, else wherever it fits, else into the world (message 35 on the host).
    void ReturnHeldItem();
    // The storage screen closes: the held stack goes back while the storage is still open on both sides, then the
    // view closes.
    void CloseStorage();

    // Host, for a joined player: the selection (message 32), a drop of a bar slot's items (33) and of the held
    // stack (36) at the point the player saw. The drops take items only once the drop exists.
    void SelectSlot(uint8_t slot);
    bool DropFromBarSlot(uint8_t slot, int32_t itemId, uint8_t count, const Math::Vector4& point);
    bool DropHeldAt(int32_t itemId, uint8_t count, const Math::Vector4& point);

    // Host: the player's items as its files keep them (inventory file; the user folder from the world's).
    bool LoadInventoryFile(const std::u16string& name);
    bool SaveInventoryFile(const std::u16string& name);
    // The inventory file as a save would write it now; false when no world is played or the name names no folder.
    bool InventoryFileOf(const std::u16string& name, UserFileSave& file) const;
    bool WriteInventoryFile(const std::u16string& userFolder, const std::u16string& filePath);

    ContainerClick Held() const;
    Math::Vector4 DropPoint() const;
    CPlayerStorage& Storage() { return m_storage; }
    CPlayerTerminal& Terminal() { return m_terminal; }
    CraftingView& Crafting() { return m_crafting; }

private:
    bool IsClientLocked() const;
    ItemSlot* SlotLocked(int32_t kind, uint32_t slot);
    void ResetLocked();
    // One click's rule on the slot the click named, which holds what it showed: true when it applied.
    bool ApplyPrimary(ItemSlot& slot, const ContainerClick& click);
    bool ApplySecondary(ItemSlot& slot, const ContainerClick& click);
    // Runs a rule on the clicked slot of any container; false when the slot is unknown or no longer holds what
    // the click showed.
    template <typename Rule>
    bool ApplyToClickedSlot(const ContainerClick& click, Rule&& rule);
    // The whole held stack (primary) or one item of it (secondary) into the world.
    uint8_t DropHeldIntoWorldLocked(uint8_t count);
    void ReturnHeldLocked();
    void SendClickLocked(int32_t button, const ContainerClick& click);
    // Client: the selection, when the host has not been told it yet (message 32).
    void SendSelectionLocked();
    // Client: the held stack's return (message 35), after the selection it is added from.
    void SendReturnHeldLocked();
    // Host: a drop of the items at the point, announced to every client; false when no drop could be made.
    bool SpawnDropLocked(int32_t itemId, uint8_t count, const Math::Vector4& point, int32_t playerId);
    // Client: whether the host can make a drop at the point (inside the world, in a loaded chunk).
    bool CanDropAtLocked(const Math::Vector4& point) const;
    // Host: what fits nowhere lands at the drop point; answers what could not be dropped either.
    uint8_t PlaceLeftoverLocked(int32_t itemId, uint32_t count);
    void UpdateCrafting(int32_t gameState);

    uint8_t m_local = 0;
    int32_t m_playerId = -1;
    Math::Vector4 m_dropPoint = Math::kVecZero;
    uint8_t m_hasDropPoint = 0;
    ContainerClick m_held;
    float m_selectionTimer = 0.0f;
    uint8_t m_lastSelectionSent = kStartSlot;
    CPlayerStorage m_storage;
    CPlayerTerminal m_terminal{m_binding};
    CraftingView m_crafting;
    Network::CVoskNetwork* m_network = nullptr;
    const PawnWorld* m_world = nullptr;
};

}  // namespace Actors

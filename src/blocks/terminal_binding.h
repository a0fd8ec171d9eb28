#pragma once
// What a block's Use needs of the pawn that aims at it (its terminal binding, storage view and crafting), and of the
// world that holds the terminal cell.
// The pawn and the block store live above the block types, so both reach this code through these interfaces.

#include <cstdint>
#include <functional>
#include <shared_mutex>

#include "blocks/crafting_list.h"
#include "core/math_types.h"

namespace Physics {
class CPhysicsChunk;
}

namespace Actors {

// The pawn's terminal binding: which terminal cell it uses. The flag byte is set again by the pawn's interface each
// frame and cleared by every binding, so a binding lasts while the terminal stays aimed at.
struct TerminalBinding {
    std::shared_mutex m_lock;
    Physics::CPhysicsChunk* m_chunk = nullptr;
    uint16_t m_cellIndex = 0;
    uint16_t m_blockId = 0;
    Math::VectorInt3 m_chunkKey;
    uint8_t m_flag = 1;
};

class IBlockUser {
public:
    virtual ~IBlockUser() = default;
    virtual uint32_t GetPlayerId() const = 0;
    virtual bool IsHost() const = 0;  // the pawn's endpoint is the host endpoint
    virtual TerminalBinding& GetTerminalBinding() = 0;
    // The storage block in view, by its chunk's key and cell: the pawn's storage view follows it.
    virtual void ViewStorage(const Math::VectorInt3& /*chunk*/, uint16_t /*cell*/) {}
    // The crafting tree a construct block in view offers.
    virtual void OfferCraftingTree(const CCraftingList::Tree* /*pTree*/) {}
};

// The ray pick's hit as Use reads it: the block and a world point inside the hit cell (never on a boundary).
struct BlockHit {
    uint16_t m_blockId = 0;
    uint8_t m_data = 0;
    float m_point[3] = {};
};

// The world's side: visit a loaded chunk under the block store's shared lock and change its terminal users.
class ITerminalUsers {
public:
    virtual ~ITerminalUsers() = default;
    virtual bool VisitChunk(const Math::VectorInt3& key, const std::function<void(Physics::CPhysicsChunk&)>& fn) = 0;
    virtual bool AddTerminalUser(Physics::CPhysicsChunk& chunk, uint16_t cell, uint32_t playerId) = 0;
    virtual bool RemoveTerminalUser(Physics::CPhysicsChunk& chunk, uint16_t cell, uint32_t playerId) = 0;
};

// Set once by the world when the block store exists; null before, which makes Use do nothing.
void SetTerminalUsers(ITerminalUsers* pUsers);
ITerminalUsers* GetTerminalUsers();

}  // namespace Actors

#pragma once
// What a creature does in the chunk columns, through the block store: entering and leaving a column's creature list,
// and the credits item a crashed creature leaves behind. The block store keeps a column in place while it is
// visited; a column's list has its own lock.

#include "core/math_types.h"

namespace Physics {
class CPhysicalWorld;
class CPhysicsChunk;
}  // namespace Physics

namespace Actors {

class CLostActor;

// Inserts the creature into the list of the column when the column is loaded and its meshes are built.
bool EnterLostList(Physics::CPhysicalWorld& store, const Math::VectorInt3& key, CLostActor& actor);
// Takes the creature out of the column's list; true when the list held it. Another creature under the same id
// stays.
bool LeaveLostList(Physics::CPhysicalWorld& store, const Math::VectorInt3& key, CLostActor& actor);
bool LeaveLostList(Physics::CPhysicsChunk& chunk, CLostActor& actor);
bool IsColumnLoaded(Physics::CPhysicalWorld& store, const Math::VectorInt3& key);
// The host's drop of one credits item at the centre of the cell holding the point, announced to every client;
// false (nothing dropped) when that cell's column is not loaded.
bool DropCredits(Physics::CPhysicalWorld& store, const Math::Vector4& point);

}  // namespace Actors

#pragma once
// How the world makes the GPU objects of its meshes: the renderer comes from the graphics backend the program runs
// on, which the application installs at start-up. Without it (headless tests, tools) meshes are built on the CPU
// and nothing is uploaded or drawn.

#include <functional>

#include "core/object.h"

namespace Graphics {
class CMeshRenderer;
}

namespace Multiverse {

struct WorldGraphics {
    // A new mesh renderer for an owner: from the aligned heap (replaced while playing) or the linear arena.
    std::function<Graphics::CMeshRenderer*(IObject* pOwner, bool inArena)> m_newMeshRenderer;
};

WorldGraphics& GetWorldGraphics();

}  // namespace Multiverse

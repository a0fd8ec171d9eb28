/*
 * Holds the one shared WorldGraphics, constructed on first use.
 */
#include "world/world_graphics.h"

namespace Multiverse {

WorldGraphics& GetWorldGraphics()
{
    static WorldGraphics s_graphics;
    return s_graphics;
}

}  // namespace Multiverse

#pragma once
// What the Vulkan renderer gives the resource registries: new textures are Vulkan textures placed in the linear
// arena, and the per-frame walk runs every material's Update. Installed once at start-up, before the manifest
// registers textures. Main thread.

namespace Resources {
class CResourcePack;
}

namespace Graphics {

void InstallResourceHooks(Resources::CResourcePack& pack);

}  // namespace Graphics

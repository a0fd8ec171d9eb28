#pragma once
// The application's walks over the texture, shader-instance and material registries: creation in the start-up
// resource pass, view creation once the descriptor heaps exist, the resize walk of the platform's resize chain and
// the release walk at shutdown. Each walks the registries in their fixed order. Main thread; only the compilation
// inside the creation walk spreads over worker threads.

#include <vector>

namespace App {
class CPanel;
}

namespace Resources {
class CResourcePack;
}

namespace Graphics {

class CShaderInstance;

// Textures: Init; shader instances: Build (compiled); materials: Create.
void CreateRegisteredResources(Resources::CResourcePack& pack);
// Materials: CreateViews; shader instances: their backend's CreateViews; textures: Load.
void CreateRegisteredViews(Resources::CResourcePack& pack);
// Materials, shader instances, textures: OnResize.
void ResizeRegisteredResources(Resources::CResourcePack& pack, App::CPanel* pPanel);
// Materials: Destroy; shader instances: Release; textures: Release, then their paths go back to the heap.
void ReleaseRegisteredResources(Resources::CResourcePack& pack);

// Builds the instances: each is described on this thread in the given order, then their stages compile and their
// pipelines are made on as many threads as the machine has (at most threadLimit, 0 for no limit).
void BuildShaderInstances(const std::vector<CShaderInstance*>& shaders, unsigned threadLimit = 0);

}  // namespace Graphics

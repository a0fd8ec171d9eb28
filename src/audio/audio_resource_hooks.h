#pragma once
// What the audio area gives the resource registries: the manifest's sounds become audio buffers in the linear arena,
// each decoding its file and registering itself. Installed once at start-up, before the manifest runs. Main thread.

namespace Resources {
class CResourcePack;
}

namespace Audio {

void InstallResourceHooks(Resources::CResourcePack& pack);

}  // namespace Audio

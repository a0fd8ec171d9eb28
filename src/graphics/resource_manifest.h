#pragma once
// The one place where the game's shared sounds, textures, shader instances and materials come into being: run once
// by the scene's Load, right after the package index is read and before the interface resource set. Every object is
// placed in the linear arena and registered under the key of its name; compilation, texture loading and material
// creation happen later, in the registry walks. Main thread.

#include <cstdint>
#include <span>
#include <string_view>

namespace App {

// A sound of the manifest: its name, its file under "../Resources/Audio/", and whether it is streamed.
struct ManifestSound {
    std::string_view name;
    std::string_view file;
    bool streamed = false;
};

// Sounds (through the audio-buffer hook), textures, shader instances, then materials, each in table order.
void LoadResourceManifest();

// The manifest's sounds in table order.
std::span<const ManifestSound> ManifestSounds();

}  // namespace App

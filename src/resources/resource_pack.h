#pragma once
// The process-wide resource object: the index of the resource package (sounds and shader sources keyed by kind
// and path) and the four registries of shared textures, shader instances, materials and audio buffers.
//
// Main thread: LoadIndex fills the index before any Open; afterwards the index is only read, from any thread,
// without a lock. The registries are filled and walked on the main thread only.
//
// The registered classes live in higher areas; this object only holds them. Where a registry must make or drive an
// object (a new texture, the per-frame step), the owning area installs the function that does it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "resources/resource_kind.h"
#include "resources/resource_map.h"
#include "resources/resource_stream.h"

namespace Graphics {
class CTexture;
class CShaderInstance;
class CMaterial;
}  // namespace Graphics

namespace Audio {
class CAudioBuffer;
}

namespace Resources {

inline constexpr const char* kPackagePath = "../Resources/Packages/pack.vxp";

struct PackEntry {
    uint64_t m_start = 0;  // file offset of the entry's first data byte
    uint64_t m_size = 0;
};

// The 20-byte record header in front of every entry's data.
struct PackRecordHeader {
    uint64_t m_size = 0;
    int32_t m_kind = 0;
    uint64_t m_key = 0;
};
inline constexpr size_t kPackRecordHeaderSize = 20;

// What the owning areas install so the registries can make and drive their objects.
struct ResourceHooks {
    std::function<Graphics::CTexture*()> m_newTexture;              // a fresh texture in the arena
    std::function<void(Graphics::CMaterial*)> m_tickMaterial;        // a material's per-frame update
    std::function<void(Graphics::CShaderInstance*)> m_tickShader;   // a shader instance's per-frame step
    // An audio buffer made in the arena from a package path, its key and its streamed flag; the buffer registers
    // itself. The manifest's sounds go through it.
    std::function<void(const char* path, uint64_t key, bool streamed)> m_newAudioBuffer;
};

class CResourcePack {
public:
    static CResourcePack& Get();

    CResourcePack();
    virtual ~CResourcePack() = default;
    CResourcePack(const CResourcePack&) = delete;
    CResourcePack& operator=(const CResourcePack&) = delete;

    // Reads the package's index; false (and an empty index) when it cannot be opened. A record of an unknown kind
    // ends the process.
    bool LoadIndex(const char* path = kPackagePath);
    // Points the stream at the entry; a missing entry or an unknown kind ends the process.
    void Open(std::string_view path, ResourceKind kind, CResourceStream& stream) const;
    // The same without ending the process: false when the kind or the entry is unknown or the package is gone.
    bool TryOpen(std::string_view path, ResourceKind kind, CResourceStream& stream) const;
    const PackEntry* FindEntry(ResourceKind kind, uint64_t key) const;

    // Registries.
    Graphics::CTexture* CreateTexture(uint64_t key);
    bool RegisterShader(Graphics::CShaderInstance* shader, uint64_t key);
    bool RegisterMaterial(Graphics::CMaterial* material, uint64_t key);
    bool RegisterAudioBuffer(Audio::CAudioBuffer* buffer, uint64_t key);
    Graphics::CTexture* FindTexture(uint64_t key) { return m_textures.Lookup(key); }
    Graphics::CShaderInstance* FindShader(uint64_t key) { return m_shaders.Lookup(key); }
    Graphics::CMaterial* FindMaterial(uint64_t key) { return m_materials.Lookup(key); }
    // The buffer under the key with its count raised, or none (the source then stays silent).
    Audio::CAudioBuffer* FindAudioBuffer(uint64_t key) { return m_audioBuffers.Lookup(key); }

    // The per-frame walk, then the unused-resource report when the report key went down this frame.
    void Tick(bool reportKeyWentDown);
    void ReportUnused() const;

    std::array<std::unordered_map<uint64_t, PackEntry>, kResourceKindCount> m_index;
    std::string m_packagePath;

    CResourceRegistry<Graphics::CTexture> m_textures;
    CResourceRegistry<Graphics::CShaderInstance> m_shaders;
    CResourceRegistry<Graphics::CMaterial> m_materials;
    CResourceRegistry<Audio::CAudioBuffer> m_audioBuffers;

    // Names by key, only for the unused-resource report.
    std::unordered_map<uint64_t, std::string_view> m_soundNames;
    std::unordered_map<uint64_t, std::string_view> m_materialNames;
    std::unordered_map<uint64_t, std::string_view> m_shaderNames;
    std::unordered_map<uint64_t, std::string_view> m_textureNames;

    ResourceHooks m_hooks;
};

}  // namespace Resources

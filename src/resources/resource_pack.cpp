/*
 * Indexes a package file and opens streams on its entries, and keeps the shared textures, shaders,
 * materials and audio buffers findable by key. LoadIndex walks the record headers once and notes
 * where each entry's data lies; TryOpen and Open then turn a kind and path into a key, find the
 * entry and place a newly opened file at its start. The registries are separate from that index:
 * they count lookups, and ReportUnused compares those counts with the name tables filled in the
 * constructor.
 */
#include "resources/resource_pack.h"

#include <sys/types.h>

#include <cstdio>
#include <span>

#include "core/debug_log.h"
#include "core/fatal_exit.h"
#include "resources/resource_names.h"

namespace Resources {

namespace {

// Reads little-endian on any host by starting from the last byte: 01 02 followed by six zero bytes
// gives 0x0201, or 513.
uint64_t ReadU64(const unsigned char* bytes)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Keys are the hash of the bare name, without the kind prefix that ResourceKey adds, so only
// objects registered under that hash are found by the report. The table holds views, so the
// characters must outlive it.
void FillNames(std::unordered_map<uint64_t, std::string_view>& table, std::span<const std::string_view> names)
{
    for (std::string_view name : names) {
        table.emplace(HashName(name), name);
    }
}

}  // namespace

// The object is built on the first call, and the language makes that initialisation happen once
// even if threads race for it.
CResourcePack& CResourcePack::Get()
{
    static CResourcePack pack;
    return pack;
}

CResourcePack::CResourcePack()
{
    FillNames(m_soundNames, kSoundNames);
    FillNames(m_materialNames, kMaterialNames);
    FillNames(m_shaderNames, kShaderNames);
    FillNames(m_textureNames, kTextureNames);
}

bool CResourcePack::LoadIndex(const char* path)
{
    m_packagePath = path;
    // Cleared before the file is opened, so a failed open leaves no entries of an earlier package
    // behind.
    for (auto& map : m_index) {
        map.clear();
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char header[kPackRecordHeaderSize];
    // Hops from header to header without reading the data. A first record of size 100 has its
    // header at 0 to 19 and its data at 20 to 119, so the next header is read at 120. A partial
    // header ends the walk like the end of the file.
    while (std::fread(header, 1, sizeof(header), file) == sizeof(header)) {
        const uint64_t size = ReadU64(header);
        // Bytes 8 to 11 hold the kind, low byte first. The top byte is widened to unsigned before
        // the shift, since shifting it as an int could reach the sign bit.
        const auto kind = static_cast<int32_t>(header[8] | header[9] << 8 | header[10] << 16 |
                                               static_cast<uint32_t>(header[11]) << 24);
        const uint64_t key = ReadU64(header + 12);
        // Checked before the kind is used as an array index below.
        if (!IsValidResourceKind(kind)) {
            std::fclose(file);
            App::FatalExit(App::kFatalInternal, "the resource package holds a record of an unknown kind");
        }
        const off_t start = ftello(file);
        // The first record with a key wins; later duplicates are skipped.
        m_index[static_cast<size_t>(kind)].try_emplace(key, PackEntry{static_cast<uint64_t>(start), size});
        // A size past the end of the file (a cut-short last record) simply ends the walk on the next read.
        if (size > static_cast<uint64_t>(INT64_MAX - start) ||
            fseeko(file, static_cast<off_t>(start + static_cast<off_t>(size)), SEEK_SET) != 0) {
            break;
        }
    }
    std::fclose(file);
    return true;
}

// The pointer leads into the index itself and stays valid until LoadIndex clears it.
const PackEntry* CResourcePack::FindEntry(ResourceKind kind, uint64_t key) const
{
    if (!IsValidResourceKind(static_cast<int32_t>(kind))) {
        return nullptr;
    }
    const auto& map = m_index[static_cast<size_t>(kind)];
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// Each call opens its own file handle, so streams do not disturb one another's position. The
// stream is changed only on success; its old handle is overwritten, so a stream in use must be
// closed first.
bool CResourcePack::TryOpen(std::string_view path, ResourceKind kind, CResourceStream& stream) const
{
    // Must precede ResourceKey, which indexes the kind names without a check.
    if (!IsValidResourceKind(static_cast<int32_t>(kind))) {
        return false;
    }
    const PackEntry* entry = FindEntry(kind, ResourceKey(kind, path));
    if (entry == nullptr) {
        return false;
    }
    std::FILE* file = std::fopen(m_packagePath.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // 64-bit positioning: an entry may start anywhere in the package.
    if (fseeko(file, static_cast<off_t>(entry->m_start), SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    // Start and position are equal, so the stream begins at offset 0 of the entry. The stream now
    // holds the handle, and its Close releases it.
    stream.m_start = entry->m_start;
    stream.m_position = entry->m_start;
    stream.m_size = entry->m_size;
    stream.m_file = file;
    return true;
}

void CResourcePack::Open(std::string_view path, ResourceKind kind, CResourceStream& stream) const
{
    // Tested here as well as in TryOpen, because the message below indexes the kind names.
    if (!IsValidResourceKind(static_cast<int32_t>(kind))) {
        App::FatalExit(App::kFatalInternal, "a resource of an unknown kind was asked for");
    }
    if (!TryOpen(path, kind, stream)) {
        const std::string reason = "resource not in the package: " + std::string(kResourceKindNames[
            static_cast<size_t>(kind)]) + ":" + std::string(path);
        App::FatalExit(App::kFatalInternal, reason.c_str());
    }
}

// Returns the texture already under the key with its count raised, or makes and registers a new
// one. The new one starts at a count of 0, so it counts as used only once it is asked for again.
Graphics::CTexture* CResourcePack::CreateTexture(uint64_t key)
{
    if (const ResourceNode* node = m_textures.FindNode(key); node != nullptr) {
        return m_textures.Lookup(key);
    }
    if (!m_hooks.m_newTexture) {
        App::FatalExit(App::kFatalInternal, "no texture factory is installed");
    }
    Graphics::CTexture* texture = m_hooks.m_newTexture();
    m_textures.Insert(texture, key);
    return texture;
}

// False when the key is already taken; the first shader then stays registered.
bool CResourcePack::RegisterShader(Graphics::CShaderInstance* shader, uint64_t key)
{
    return m_shaders.Insert(shader, key);
}

bool CResourcePack::RegisterMaterial(Graphics::CMaterial* material, uint64_t key)
{
    return m_materials.Insert(material, key);
}

bool CResourcePack::RegisterAudioBuffer(Audio::CAudioBuffer* buffer, uint64_t key)
{
    return m_audioBuffers.Insert(buffer, key);
}

void CResourcePack::Tick(bool reportKeyWentDown)
{
    // An uninstalled hook is skipped here because ForEach ends the process when given an empty
    // function.
    if (m_hooks.m_tickMaterial) {
        m_materials.ForEach(m_hooks.m_tickMaterial);
    }
    if (m_hooks.m_tickShader) {
        m_shaders.ForEach(m_hooks.m_tickShader);
    }
    if (reportKeyWentDown) {
        ReportUnused();
    }
}

void CResourcePack::ReportUnused() const
{
    // Logs each entry whose count is below usedFrom and whose key has a known name; entries
    // without a name are passed over. With usedFrom at 2, a shader looked up once is reported and
    // one looked up twice is not.
    auto report = [](const auto& registry, const std::unordered_map<uint64_t, std::string_view>& names,
                     uint32_t usedFrom, const char* format) {
        registry.ForEachNode([&](const ResourceNode& node) {
            const auto name = names.find(node.m_key);
            if (node.m_refCount.load(std::memory_order_relaxed) < usedFrom && name != names.end()) {
                // The name is copied into a string because %s needs a terminating null, which a
                // view does not promise.
                DebugLog(kLogInfo, kLogChannelGeneral, format, std::string(name->second).c_str());
            }
        });
    };
    report(m_materials, m_materialNames, 1, "Unused material: %s");
    // A shader instance is always referenced once by the material of its own name; a second user makes it used.
    report(m_shaders, m_shaderNames, 2, "Unused shader: %s");
    report(m_textures, m_textureNames, 1, "Unused texture: %s");
    report(m_audioBuffers, m_soundNames, 1, "Unused audio buffer: %s");
}

}  // namespace Resources

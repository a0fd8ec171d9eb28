#pragma once
// Compiled shader stages kept between runs, one file per stage under a folder of the user's cache, named by the
// digest of everything the compilation depends on. An entry is only ever a shortcut: one that is missing, cut short,
// damaged, of another format or written for another key is ignored, and the stage is compiled and stored again.
// Several game processes may fill the same folder at once, so every entry is written beside and renamed into place.
// Stateless apart from its folder; any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "graphics/shader_compiler.h"

namespace Graphics {

using ShaderCacheKey = std::array<uint8_t, 16>;

class CShaderCache {
public:
    // Bumped whenever what an entry holds changes meaning (the compiler's options, what is stripped from its output).
    static constexpr uint32_t kFormatVersion = 2;
    static constexpr uint32_t kMagic = 0x5650534F;  // "OSPV"
    static constexpr size_t kHeaderSize = 52;
    // Caps on what an entry may claim, far above any stage the game compiles.
    static constexpr uint32_t kMaxCodeWords = 1u << 22;
    static constexpr uint32_t kMaxInputs = 64;
    static constexpr uint32_t kMaxSemanticLength = 256;

    // "$XDG_CACHE_HOME/orrivane/shaders", or "~/.cache/orrivane/shaders"; empty when neither is known.
    static std::filesystem::path UserFolder();

    explicit CShaderCache(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // The stage stored under the key; false (and out untouched) when there is none that can be trusted. A damaged
    // entry (cut short, of a digest that does not match, whose code does not pass SPIR-V validation ...) is said on
    // standard error, one line each, and not used; one of another format version is passed over in silence.
    bool Load(const ShaderCacheKey& key, ShaderByteCode& out) const;
    // Stores the stage under the key; a folder that cannot be written leaves the cache as it was.
    void Store(const ShaderCacheKey& key, const ShaderByteCode& code) const;

    std::filesystem::path EntryPath(const ShaderCacheKey& key) const;

    // An entry's bytes: the header (magic, format version, key, code words, input count, payload size, payload
    // digest), then the code words and each input (index, location, semantic length, semantic), all
    // little-endian.
    static std::vector<uint8_t> Encode(const ShaderCacheKey& key, const ShaderByteCode& code);
    // The stage of an entry, when the entry is whole and was written for this key. When it is not, what was wrong
    // goes to pProblem, unless the entry is merely of another format version (left over, not damaged).
    static bool Decode(const std::vector<uint8_t>& bytes, const ShaderCacheKey& key, ShaderByteCode& out,
                       const char** pProblem = nullptr);
    // Whether the words are a module that passes SPIR-V validation for the Vulkan 1.3 target the compiler writes.
    static bool IsValidSpirv(const std::vector<uint32_t>& words);

private:
    std::filesystem::path m_folder;
};

}  // namespace Graphics

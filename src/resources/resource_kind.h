#pragma once
// The kinds of resource the package can hold; the kind's name prefixes every key.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/hash_name.h"

namespace Resources {

enum class ResourceKind : int32_t {
    Audio = 0,
    Font = 1,
    Localization = 2,
    Model = 3,
    Shader = 4,
    Texture = 5,
    Unknown = 6,
};

inline constexpr int32_t kResourceKindCount = 7;

inline constexpr std::array<std::string_view, kResourceKindCount> kResourceKindNames = {
    "Audio", "Font", "Localization", "Model", "Shader", "Texture", "Unknown"};

constexpr bool IsValidResourceKind(int32_t kind)
{
    return kind >= 0 && kind < kResourceKindCount;
}

// HashName of kind name + ":" + path, the path exactly as the caller spells it. The kind must be valid.
inline uint64_t ResourceKey(ResourceKind kind, std::string_view path)
{
    std::string text(kResourceKindNames[static_cast<size_t>(kind)]);
    text += ':';
    text += path;
    return HashName(std::string_view(text));
}

}  // namespace Resources

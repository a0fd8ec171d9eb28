#pragma once
// Writes the resource package: records of {u64 size, i32 kind, u64 key} followed by the data, back to back, keyed
// exactly as the game asks for them (kind name, ":", the path as the game spells it).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "resources/resource_kind.h"

namespace Bake {

class CPackageWriter {
public:
    void Add(Resources::ResourceKind kind, std::string_view path, std::span<const uint8_t> data);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    int Count() const { return m_count; }

private:
    std::vector<uint8_t> m_bytes;
    int m_count = 0;
};

}  // namespace Bake

#pragma once
// Where the baker writes: a folder tree under one root. Every file is written whole and replaced only when its
// bytes change, so a rebuild leaves unchanged assets untouched.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace Bake {

class CBakeOutput {
public:
    explicit CBakeOutput(std::filesystem::path root) : m_root(std::move(root)) {}

    // relativePath uses "/" and stays inside the root. False when the file cannot be written.
    bool Write(std::string_view relativePath, std::span<const uint8_t> bytes);
    bool Write(std::string_view relativePath, std::string_view text);

    const std::filesystem::path& Root() const { return m_root; }
    int FilesWritten() const { return m_filesWritten; }

private:
    std::filesystem::path m_root;
    int m_filesWritten = 0;
};

}  // namespace Bake

/*
 * Turns a relative path and a block of bytes into a file under the root, creating folders as
 * needed. The text overload feeds the byte overload, which first compares the bytes with the file
 * on disk and replaces it only when they differ. Failures go to standard error and come back as
 * false.
 */
#include "bake/bake_output.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace Bake {

bool CBakeOutput::Write(std::string_view relativePath, std::span<const uint8_t> bytes)
{
    // relative_path() drops a leading slash; joining an absolute path would otherwise discard
    // m_root, so "/a/b" still lands at m_root/a/b.
    const std::filesystem::path path = m_root / std::filesystem::path(relativePath).relative_path();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "bake: cannot create %s\n", path.parent_path().c_str());
        return false;
    }
    {
        std::ifstream existing(path, std::ios::binary);
        if (existing) {
            const std::vector<uint8_t> old((std::istreambuf_iterator<char>(existing)),
                                           std::istreambuf_iterator<char>());
            if (old.size() == bytes.size() && std::equal(old.begin(), old.end(), bytes.begin())) {
                // An unchanged file counts too, so the total is of successful calls, not of
                // replaced files.
                ++m_filesWritten;
                return true;
            }
        }
    }
    // Written beside the target and renamed over it, so a failed bake never leaves half a file.
    const std::filesystem::path temporary = path.string() + ".part";
    {
        // The block closes the stream, flushing its buffer, before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "bake: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "bake: cannot write %s\n", path.c_str());
        return false;
    }
    ++m_filesWritten;
    return true;
}

bool CBakeOutput::Write(std::string_view relativePath, std::string_view text)
{
    return Write(relativePath, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace Bake

#include "support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace TestSupport {

CTempFolder::CTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orrivane-test-XXXXXX").string();
    // Without a folder of its own (a full disk, say) a test could only write beside other files, and removing
    // "its" folder afterwards would take theirs: stop the run instead.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "test: no temporary folder could be made from %s\n", pattern.c_str());
        std::abort();
    }
    m_path = pattern;
}

CTempFolder::~CTempFolder()
{
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::u16string CTempFolder::WidePath() const
{
    return Wide("");
}

std::u16string CTempFolder::Wide(const std::string& name) const
{
    // Test paths are plain ASCII, so widening byte by byte is exact.
    const std::string text = m_path.string() + "/" + name;
    return std::u16string(text.begin(), text.end());
}

}  // namespace TestSupport

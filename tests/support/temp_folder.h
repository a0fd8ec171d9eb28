#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when the object dies.

#include <filesystem>
#include <string>

namespace TestSupport {

class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The folder's path as the game's wide text, ending with "/".
    std::u16string WidePath() const;
    std::u16string Wide(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

}  // namespace TestSupport

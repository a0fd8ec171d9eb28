/*
 * Checks that a path names a direct child of the worlds folder and only then removes it
 * recursively. The check works on the text of the path alone and never touches the disk.
 */
#include "menus/world_folders.h"

#include <filesystem>
#include <system_error>

#include "core/debug_log.h"
#include "core/utf.h"

namespace App {

bool IsInsideWorldsFolder(const std::u16string& worldsDir, const std::u16string& folder)
{
    // The closing slash matters: without it the prefix "a/worlds" would also match "a/worlds2".
    // With "w/", the folder "w/x" passes, while "w/" itself is too short.
    if (worldsDir.empty() || worldsDir.back() != u'/' || folder.size() <= worldsDir.size() ||
        folder.compare(0, worldsDir.size(), worldsDir) != 0) {
        return false;
    }
    const std::u16string_view name = std::u16string_view(folder).substr(worldsDir.size());
    // A NUL is refused because system calls stop reading there: "w/.." followed by a NUL and more
    // text would act on the parent.
    return name != u"." && name != u".." && name.find(u'/') == std::u16string_view::npos &&
           name.find(u'\0') == std::u16string_view::npos;
}

bool DeleteWorldFolder(const std::u16string& worldsDir, const std::u16string& folder)
{
    if (!IsInsideWorldsFolder(worldsDir, folder)) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Not a world folder, not deleted: %s",
                 Util::WideToUtf8(folder).c_str());
        return false;
    }
    std::error_code error;
    const std::uintmax_t removed = std::filesystem::remove_all(std::filesystem::path(Util::WideToUtf8(folder)), error);
    if (error) {
        DebugLog(kLogWarning, kLogChannelGeneral, "Deleting the world folder %s failed: %s",
                 Util::WideToUtf8(folder).c_str(), error.message().c_str());
    }
    // remove_all gives 0 when the path did not exist and -1 on an error, so false can also follow
    // a deletion that stopped part way.
    return removed != 0 && removed != static_cast<std::uintmax_t>(-1);
}

}  // namespace App

/*
 * Replaces units one for one, so different names can end up the same: "a b" and "a_b" both give
 * "a_b", and an empty name stays empty.
 */
#include "gameinfo/safe_file_name.h"

#include <string_view>

namespace Util {

std::u16string MakeSafeFileName(const std::u16string& name)
{
    static constexpr std::u16string_view kReplaced = u" \"%*/:<>?\\|";
    std::u16string safe = name;
    for (char16_t& unit : safe) {
        if (unit < 32 || kReplaced.find(unit) != std::u16string_view::npos) {
            unit = u'_';
        }
    }
    if (safe == u"." || safe == u"..") {
        safe.assign(safe.size(), u'_');
    }
    return safe;
}

}  // namespace Util

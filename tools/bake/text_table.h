#pragma once
// The readable source of the localisation file: one row per text with its key constant, key path, what it is for
// and the English text. The baker turns it into the grouped, quoted file the game reads.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Bake {

struct TextRow {
    uint64_t key = 0;
    std::string path;  // UTF-8; ":" separates groups
    std::string meaning;
    std::string text;
};

// False with the reason (and the line) when a row is malformed: wrong field count, a key that is not hexadecimal,
// a path or text holding a quote (the file format has no escape), an empty path component, a path outside the
// table's one outermost group.
bool ParseTextTable(std::string_view source, std::vector<TextRow>& rows, std::string* pError);

// The localisation file: rows grouped by their paths' components, groups merged, in table order of first use.
std::string WriteLocalisationFile(const std::vector<TextRow>& rows);

}  // namespace Bake

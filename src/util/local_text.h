#pragma once
// Localised text: one UTF-8 file of keyed texts, loaded once into the top end of the linear arena, and the
// component that resolves one key against it for the widget that draws it.
//
// Main thread only: the table is written by LoadFile and read by SetKey, both on the main thread.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/object.h"

namespace Util {

// Key (FNV-1a over the UTF-16 units of the key path) → zero-terminated text in the arena, or none.
using TextTable = std::unordered_map<uint64_t, const char16_t*>;

inline constexpr const char* kLocalTextPath = "../Resources/Localization/localizedText_en.loc";

TextTable& GetTextTable();

class CLocalText : public CComponent {
public:
    explicit CLocalText(IObject* pOwner = nullptr) : CComponent(pOwner) {}
    CLocalText(const CLocalText& other) = default;
    CLocalText& operator=(const CLocalText& other) = default;
    ~CLocalText() override = default;

    // Empties the table and fills it from the file; a file that cannot be opened leaves the table empty.
    static void LoadFile(TextTable& table, const char* path);
    // The same on text already in memory (the file's bytes).
    static void LoadText(TextTable& table, std::string_view utf8);

    // Sets the key and resolves it at once; a key the table lacks leaves no text and length 0.
    uint64_t SetKey(uint64_t key);

    uint64_t m_key = 0;
    uint64_t m_length = 0;
    const char16_t* m_text = nullptr;
};

}  // namespace Util

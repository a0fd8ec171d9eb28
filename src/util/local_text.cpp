#include "util/local_text.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "core/utf.h"

namespace Util {

TextTable& GetTextTable()
{
    static TextTable table;
    return table;
}

namespace {

// Copies a text and its terminating zero into the arena's top end, where the file's texts live until exit.
const char16_t* StoreText(const std::u16string& text)
{
    const size_t bytes = (text.size() + 1) * sizeof(char16_t);
    auto* stored = static_cast<char16_t*>(CLinearArena::Get().AllocateTop(bytes, alignof(char16_t)));
    std::memcpy(stored, text.data(), text.size() * sizeof(char16_t));
    stored[text.size()] = u'\0';
    return stored;
}

}  // namespace

void CLocalText::LoadFile(TextTable& table, const char* path)
{
    table.clear();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    LoadText(table, bytes);
}

void CLocalText::LoadText(TextTable& table, std::string_view utf8)
{
    table.clear();
    CLinearArena::Get().ResetTop();

    // Line ends count as one line feed, as a text-mode read gives them.
    std::string normalised;
    normalised.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
            continue;
        }
        normalised.push_back(utf8[i]);
    }
    const std::u16string text = Utf8ToWide(normalised);

    std::u16string keyPath;
    std::vector<size_t> lengths;
    std::u16string entryText;
    bool inQuotes = false;
    bool inEntry = false;
    uint64_t key = 0;

    // Closing pops one level; with a level left, the path falls back to the enclosing group's. A close with
    // nothing open (a stray bracket) changes nothing rather than popping an empty stack.
    auto close = [&]() {
        if (lengths.empty()) {
            return;
        }
        lengths.pop_back();
        if (!lengths.empty()) {
            keyPath.resize(lengths.back());
        }
    };

    for (char16_t unit : text) {
        if (unit == u'"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes) {
            (inEntry ? entryText : keyPath).push_back(unit);
            continue;
        }
        switch (unit) {
        case u'[':
            if (!inEntry) {
                keyPath.push_back(u':');
                lengths.push_back(keyPath.size());
            }
            break;
        case u'{':
            if (!inEntry) {
                lengths.push_back(keyPath.size());
                key = HashName(std::u16string_view(keyPath));
                inEntry = true;
            }
            break;
        case u'}':
            if (inEntry) {
                if (!entryText.empty()) {
                    if (!table.contains(key)) {
                        table.emplace(key, StoreText(entryText));
                    }
                    entryText.clear();
                }
                inEntry = false;
            }
            close();
            break;
        case u']':
            close();
            break;
        default:
            break;
        }
    }
}

uint64_t CLocalText::SetKey(uint64_t key)
{
    m_key = key;
    m_text = GetTextTable().try_emplace(key, nullptr).first->second;
    m_length = m_text == nullptr ? 0 : std::char_traits<char16_t>::length(m_text);
    return m_length;
}

}  // namespace Util

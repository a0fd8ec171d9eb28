/*
 * Cuts the text in UTF-16 units before converting it, so that the byte count handed to
 * WriteUtf8String fits its one length byte.
 */
#include "util/string_field.h"

#include <cstring>

#include "core/utf.h"

namespace Util {

std::string StringFieldBytes(const std::u16string& text)
{
    size_t units = 0;
    size_t bytes = 0;
    // The budget is counted unit by unit: with 254 bytes taken, a two-byte character would make
    // 256 and is left out.
    while (units < text.size() && bytes + Utf8Length(text[units]) <= kMaxStringFieldBytes) {
        bytes += Utf8Length(text[units]);
        ++units;
    }
    // Never split a surrogate pair.
    if (units > 0 && units < text.size() && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) {
        --units;
    }
    return WideToUtf8(std::u16string_view(text).substr(0, units));
}

bool WriteUtf8String(CFile& file, const std::u16string& text)
{
    const std::string bytes = StringFieldBytes(text);
    const auto length = static_cast<uint8_t>(bytes.size());
    if (!file.Write(&length, 1, nullptr)) {
        return false;
    }
    return length == 0 || file.Write(bytes.data(), length, nullptr);
}

std::u16string ReadUtf8String(CFile& file, char* scratch)
{
    uint8_t length = 0;
    uint32_t got = 0;
    // A stored length of zero and a failed read both come back as empty text, so callers cannot
    // tell them apart.
    if (!file.Read(&length, 1, &got) || got != 1 || length == 0) {
        return std::u16string();
    }
    if (!file.Read(scratch, length, &got) || got != length) {
        return std::u16string();
    }
    // The terminator lands at index 255 at most.
    scratch[length] = '\0';
    return Utf8ToWide(std::string_view(scratch, std::strlen(scratch)));
}

}  // namespace Util

#pragma once
// The string field of every save file: one byte of UTF-8 length, then the bytes.

#include <cstdint>
#include <string>

#include "util/file.h"

namespace Util {

inline constexpr size_t kMaxStringFieldBytes = 255;
inline constexpr size_t kStringFieldScratchBytes = 256;

// A text longer than 255 UTF-8 bytes is cut at the last whole character that fits: its length byte never wraps.
bool WriteUtf8String(CFile& file, const std::u16string& text);
// Empty when the field cannot be read whole; the text ends at its first zero byte. scratch holds at least 256 bytes.
std::u16string ReadUtf8String(CFile& file, char* scratch);

// The UTF-8 bytes a string field stores for the text (already cut to fit).
std::string StringFieldBytes(const std::u16string& text);

}  // namespace Util

#pragma once
// The one logging function. Lines go to standard error when ORRIVANE_DEBUG_LOG is set, and to a sink that tests
// may install. Safe to call from every thread: each call formats into its own buffers and whole lines are written
// under one lock.

#include <functional>
#include <string>
#include <string_view>

inline constexpr int kLogError = 1;
inline constexpr int kLogWarning = 2;
inline constexpr int kLogInfo = 4;
inline constexpr int kLogChannelGeneral = 0;
inline constexpr int kLogChannelNetwork = 128;
inline constexpr int kLogChannelCreatures = 1024;

// level 0-7, channel 0-0x7FF; values outside the ranges log nothing. A formatted text of 1024 characters or more
// is logged as an empty line.
void DebugLog(int level, int channel, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Every byte widened with sign extension, as the debugger output receives it (0xE9 becomes U+FFE9).
std::u16string WidenLogText(std::string_view text);

// Receives every logged line (without the line break) in place of standard error; an empty function restores it.
void SetDebugLogSink(std::function<void(const std::u16string&)> sink);

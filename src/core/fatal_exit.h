#pragma once
// The one way the program ends on an unrecoverable condition.
//
// The game's fatal codes (file opens 256-260, network start-up 0x8000x, shaders 0x20000x, input 0x300001 and
// 0xC0001, window creation 0xC0000, -1 for internal failures) do not survive as process statuses on Linux, which
// keeps only the low 8 bits: 256 would read as a success. Every fatal end therefore writes the full code to standard
// error and exits with a distinct non-zero status from one table.

#include <cstdint>

namespace App {

// Fatal codes by area, as the game knows them.
inline constexpr uint32_t kFatalSharingViolation = 256;
inline constexpr uint32_t kFatalAlreadyExists = 257;
inline constexpr uint32_t kFatalFileExists = 258;
inline constexpr uint32_t kFatalFileNotFound = 259;
inline constexpr uint32_t kFatalAccessDenied = 260;
inline constexpr uint32_t kFatalNetworkStartup = 0x80000;
inline constexpr uint32_t kFatalNetworkVersion = 0x80001;
inline constexpr uint32_t kFatalAddressLookup = 0x80002;
inline constexpr uint32_t kFatalLocalHostName = 0x80006;
inline constexpr uint32_t kFatalPeerAddress = 0x8000A;
inline constexpr uint32_t kFatalShaderCompile = 0x200000;  // plus the stage: vertex 0 ... compute 5
inline constexpr uint32_t kFatalShaderLogFile = 0x20000D;
inline constexpr uint32_t kFatalRawInput = 0x300001;
inline constexpr uint32_t kFatalImeContext = 0xC0001;
inline constexpr uint32_t kFatalWindowCreation = 0xC0000;
inline constexpr uint32_t kFatalInternal = 0xFFFFFFFFu;  // -1: missing resource, unreadable model, broken invariant

// The process status a fatal code ends with (see README.md): never 0, distinct for every code above.
int FatalExitStatus(uint32_t code);

// Writes "fatal error 0x<code>" (and the reason, when given) to standard error and ends the process at once with
// FatalExitStatus(code). No destructors run: other threads may still hold engine state.
[[noreturn]] void FatalExit(uint32_t code, const char* reason = nullptr);

}  // namespace App

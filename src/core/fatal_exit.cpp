#include "core/fatal_exit.h"

#include <cstdio>
#include <cstdlib>

namespace App {

namespace {

struct FatalStatus {
    uint32_t code;
    int status;
};

// Keep in step with the table of exit statuses in README.md.
constexpr FatalStatus kFatalStatuses[] = {
    {kFatalSharingViolation, 16},
    {kFatalAlreadyExists, 17},
    {kFatalFileExists, 18},
    {kFatalFileNotFound, 19},
    {kFatalAccessDenied, 20},
    {kFatalNetworkStartup, 40},
    {kFatalNetworkVersion, 41},
    {kFatalAddressLookup, 42},
    {kFatalLocalHostName, 43},
    {kFatalPeerAddress, 44},
    {kFatalShaderCompile + 0, 50},
    {kFatalShaderCompile + 1, 51},
    {kFatalShaderCompile + 2, 52},
    {kFatalShaderCompile + 3, 53},
    {kFatalShaderCompile + 4, 54},
    {kFatalShaderCompile + 5, 55},
    {kFatalShaderLogFile, 56},
    {kFatalRawInput, 60},
    {kFatalImeContext, 61},
    {kFatalWindowCreation, 62},
    {kFatalInternal, 255},
};

// A code the table does not know still must not look like a success.
constexpr int kUnknownFatalStatus = 3;

}  // namespace

int FatalExitStatus(uint32_t code)
{
    for (const FatalStatus& entry : kFatalStatuses) {
        if (entry.code == code) {
            return entry.status;
        }
    }
    return kUnknownFatalStatus;
}

void FatalExit(uint32_t code, const char* reason)
{
    if (reason != nullptr) {
        std::fprintf(stderr, "fatal error 0x%X: %s\n", code, reason);
    } else {
        std::fprintf(stderr, "fatal error 0x%X\n", code);
    }
    std::fflush(stderr);
    std::_Exit(FatalExitStatus(code));
}

}  // namespace App

/*
 * Checks that fatal codes map to distinct process exit statuses, and that a fatal exit writes the
 * full code and ends with the mapped status.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/fatal_exit.h"

namespace {

TEST(FatalExit, EveryKnownCodeHasItsOwnNonZeroStatus)
{
    const uint32_t codes[] = {
        App::kFatalSharingViolation, App::kFatalAlreadyExists, App::kFatalFileExists,  App::kFatalFileNotFound,
        App::kFatalAccessDenied,     App::kFatalNetworkStartup, App::kFatalNetworkVersion, App::kFatalAddressLookup,
        App::kFatalLocalHostName,    App::kFatalPeerAddress,    App::kFatalShaderCompile,  App::kFatalShaderCompile + 5,
        App::kFatalShaderLogFile,    App::kFatalRawInput,       App::kFatalImeContext,     App::kFatalWindowCreation,
        App::kFatalInternal,
    };
    std::set<int> statuses;
    for (uint32_t code : codes) {
        const int status = App::FatalExitStatus(code);
        EXPECT_GT(status, 0) << code;
        // A process status keeps only 8 bits on POSIX systems, so 256 would arrive as 0 and read
        // as success.
        EXPECT_LT(status, 256) << code;
        statuses.insert(status);
    }
    // The set drops duplicates, so equal sizes mean no two codes share a status.
    EXPECT_EQ(statuses.size(), std::size(codes));
    EXPECT_NE(App::FatalExitStatus(0x123456), 0);
}

TEST(FatalExitDeathTest, WritesTheFullCodeAndExitsWithItsStatus)
{
    EXPECT_EXIT(App::FatalExit(App::kFatalAccessDenied), testing::ExitedWithCode(20), "fatal error 0x104");
}

}  // namespace

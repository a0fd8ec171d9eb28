// Every test executable runs with its own application-data folder, so no test touches a real save, and without a
// sound device unless the runner or a test chooses an audio driver itself (CTest's environment property carries only
// the first of its two variables through test discovery).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orrivane-appdata-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) {
        setenv("XDG_DATA_HOME", pattern.c_str(), 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}

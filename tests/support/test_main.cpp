// Every test executable runs with its own application-data folder, so no test touches a real save.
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
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}

/*
 * Bakes the same assets twice into separate temporary folders and compares the results byte for
 * byte. The first result is then compared with the tree that the build produced. Trees are read
 * into maps from relative path to contents, so files are matched by name wherever the roots lie.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "bake/baker.h"
#include "support/temp_folder.h"

namespace {

std::map<std::string, std::string> ReadTree(const std::filesystem::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            // Root-relative names make the keys of two different folders comparable. Binary mode
            // above keeps line endings from being translated.
            files[std::filesystem::relative(entry.path(), root).generic_string()] =
                std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
    }
    return files;
}

TEST(Baker, TwoBakesGiveIdenticalTrees)
{
    TestSupport::CTempFolder first;
    TestSupport::CTempFolder second;
    Bake::BakeOptions options;
    options.assets = ORRIVANE_ASSETS_DIR;
    if (ORRIVANE_HAVE_FONTS) {
        options.fontModules = ORRIVANE_FONT_MODULES;
    }
    options.output = first.Path();
    ASSERT_TRUE(Bake::RunBake(options));
    options.output = second.Path();
    ASSERT_TRUE(Bake::RunBake(options));
    const auto a = ReadTree(first.Path());
    const auto b = ReadTree(second.Path());
    EXPECT_GE(a.size(), 51u);
    // Equal sizes, together with finding each name of the first tree in the second, prove that
    // both hold the same files.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        const auto other = b.find(name);
        ASSERT_NE(other, b.end()) << name;
        EXPECT_TRUE(other->second == bytes) << name << " differs between bakes";
    }
    // The build's own tree is the same bake.
    const auto built = ReadTree(ORRIVANE_RESOURCES_DIR);
    // This comparison runs one way: extra files in the build's tree are not reported.
    for (const auto& [name, bytes] : a) {
        const auto other = built.find(name);
        ASSERT_NE(other, built.end()) << name;
        EXPECT_TRUE(other->second == bytes) << name << " differs from the build's bake";
    }
}

}  // namespace

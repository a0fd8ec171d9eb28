/*
 * Checks the index of a resource package and the streams that read single entries from it.
 * AppendRecord builds a package in memory, the fixture writes it to a temporary folder, and
 * LoadIndex reads it back. Entries are found by a key made from kind and path, and a stream then
 * reads only within the bytes of its entry. Other tests feed the index duplicates, files cut
 * short, false sizes and unknown kinds.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "resources/resource_pack.h"
#include "support/temp_folder.h"

namespace {

// A record is a header of 20 bytes followed by its data: size in 8 bytes, kind in 4, key in 8,
// each with the lowest byte first. The size is passed apart from the data so that a test can
// announce more than it writes.
void AppendRecord(std::string& package, int32_t kind, uint64_t key, const std::string& data, uint64_t size)
{
    for (int i = 0; i < 8; ++i) {
        package.push_back(static_cast<char>(size >> (8 * i)));
    }
    for (int i = 0; i < 4; ++i) {
        package.push_back(static_cast<char>(static_cast<uint32_t>(kind) >> (8 * i)));
    }
    for (int i = 0; i < 8; ++i) {
        package.push_back(static_cast<char>(key >> (8 * i)));
    }
    package += data;
}

// The well-formed case: the size is the true length of the data, and the key comes from the same
// function the pack uses.
void AppendRecord(std::string& package, Resources::ResourceKind kind, const std::string& path, const std::string& data)
{
    AppendRecord(package, static_cast<int32_t>(kind), Resources::ResourceKey(kind, path), data, data.size());
}

class ResourcePackTest : public testing::Test {
protected:
    // Each call overwrites the same file. The temporary stream is closed at the end of its
    // statement, so the bytes are on disk before the path is returned.
    std::string Write(const std::string& bytes)
    {
        const std::string path = (m_folder.Path() / "pack.vxp").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TestSupport::CTempFolder m_folder;
    Resources::CResourcePack m_pack;
};

constexpr const char* kClick = "../Resources/Audio/Interface/key_click_005.ogg";

// The stream functions follow fread, fseek and ftell: a read returns whole elements, and a seek
// counts from the start (0), the position (1) or the end (2). The second record lies directly
// behind the first, so a read that ran over would pick up its header.
TEST_F(ResourcePackTest, StreamStaysInsideItsEntry)
{
    std::string bytes;
    AppendRecord(bytes, Resources::ResourceKind::Audio, kClick, "0123456789");
    AppendRecord(bytes, Resources::ResourceKind::Shader, "../Resources/Shaders/a.hlsl", "float4 main();");
    ASSERT_TRUE(m_pack.LoadIndex(Write(bytes).c_str()));

    Resources::CResourceStream stream;
    m_pack.Open(kClick, Resources::ResourceKind::Audio, stream);
    EXPECT_EQ(Resources::CResourceStream::Tell(&stream), 0);
    char buffer[64] = {};
    EXPECT_EQ(Resources::CResourceStream::Read(buffer, 1, 4, &stream), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(Resources::CResourceStream::Tell(&stream), 4);
    // Asking for more than the entry holds never reaches the next record's header.
    EXPECT_EQ(Resources::CResourceStream::Read(buffer, 1, sizeof(buffer), &stream), 6u);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    // From the end at 10, -3 gives position 7 and leaves three bytes to read.
    EXPECT_EQ(Resources::CResourceStream::Seek(&stream, -3, 2), 0);
    EXPECT_EQ(Resources::CResourceStream::Read(buffer, 2, 5, &stream), 1u);  // 3 bytes: one whole element
    EXPECT_EQ(Resources::CResourceStream::Seek(&stream, 0, 2), 0);
    EXPECT_EQ(Resources::CResourceStream::Tell(&stream), 10);
    EXPECT_EQ(Resources::CResourceStream::Read(buffer, 1, 1, &stream), 0u);
    // Outside the entry: refused, position unchanged.
    EXPECT_EQ(Resources::CResourceStream::Seek(&stream, 1, 2), -1);
    EXPECT_EQ(Resources::CResourceStream::Seek(&stream, -11, 1), -1);
    // Adding this offset to position 10 would overflow a signed 64-bit number, so the range has to
    // be checked before the sum is formed.
    EXPECT_EQ(Resources::CResourceStream::Seek(&stream, INT64_MAX, 1), -1);
    EXPECT_EQ(Resources::CResourceStream::Seek(&stream, 0, 7), -1);
    EXPECT_EQ(Resources::CResourceStream::Tell(&stream), 10);
    EXPECT_EQ(Resources::CResourceStream::Seek(&stream, 2, 0), 0);
    EXPECT_EQ(Resources::CResourceStream::Read(buffer, 1, 2, &stream), 2u);
    EXPECT_EQ(std::string(buffer, 2), "23");
    stream.Close();
    // A closed stream answers -1 instead of using its file.
    EXPECT_EQ(Resources::CResourceStream::Tell(&stream), -1);
    EXPECT_EQ(Resources::CResourceStream::Seek(&stream, 0, 0), -1);
}

TEST_F(ResourcePackTest, FirstDuplicateWinsAndKindsKeepPathsApart)
{
    std::string bytes;
    AppendRecord(bytes, Resources::ResourceKind::Audio, kClick, "first");
    AppendRecord(bytes, Resources::ResourceKind::Audio, kClick, "second");
    AppendRecord(bytes, Resources::ResourceKind::Shader, kClick, "shader");
    ASSERT_TRUE(m_pack.LoadIndex(Write(bytes).c_str()));
    EXPECT_NE(Resources::ResourceKey(Resources::ResourceKind::Audio, kClick),
              Resources::ResourceKey(Resources::ResourceKind::Shader, kClick));
    // The two kinds share one path, so each must give its own data. For audio, the first of the
    // two records has to be the one that was kept.
    for (auto [kind, expected] : {std::pair{Resources::ResourceKind::Audio, "first"},
                                  std::pair{Resources::ResourceKind::Shader, "shader"}}) {
        Resources::CResourceStream stream;
        ASSERT_TRUE(m_pack.TryOpen(kClick, kind, stream));
        std::string data(stream.m_size, '\0');
        EXPECT_EQ(Resources::CResourceStream::Read(data.data(), 1, data.size(), &stream), data.size());
        EXPECT_EQ(data, expected);
        stream.Close();
    }
}

TEST_F(ResourcePackTest, EmptyMissingAndCutShortPackages)
{
    // A file of zero bytes is a valid package without entries; a file that does not exist is a
    // failure.
    EXPECT_TRUE(m_pack.LoadIndex(Write("").c_str()));
    Resources::CResourceStream stream;
    EXPECT_FALSE(m_pack.TryOpen(kClick, Resources::ResourceKind::Audio, stream));
    EXPECT_FALSE(m_pack.LoadIndex((m_folder.Path() / "absent.vxp").c_str()));

    // The last record announces more than the file holds: reads deliver what is there.
    std::string bytes;
    AppendRecord(bytes, static_cast<int32_t>(Resources::ResourceKind::Audio),
                 Resources::ResourceKey(Resources::ResourceKind::Audio, kClick), "abc", 1000);
    ASSERT_TRUE(m_pack.LoadIndex(Write(bytes + "\x01\x02").c_str()));  // and a header cut short after it
    ASSERT_TRUE(m_pack.TryOpen(kClick, Resources::ResourceKind::Audio, stream));
    char buffer[16];
    // The entry claims 1000 bytes, so the two stray bytes after abc count as its data: 3 + 2 = 5.
    EXPECT_EQ(Resources::CResourceStream::Read(buffer, 1, sizeof(buffer), &stream), 5u);
    stream.Close();
}

// Entries that announce more than any file holds: the index keeps them and their streams still work inside the
// bytes that are there. The first is 00000000 00000080 00000000 34120000 00000000 61626364 with the clicking
// sound's key.
TEST_F(ResourcePackTest, ForgedSizesDoNotBreakTheIndexOrTheStream)
{
    const uint64_t key = Resources::ResourceKey(Resources::ResourceKind::Audio, kClick);
    // Read as signed numbers, all of these but INT64_MAX are negative, and adding the offset of
    // the data to INT64_MAX overflows. Code that mixes signed and unsigned sizes fails on at least
    // one of them.
    for (const uint64_t size : {uint64_t{1} << 63, uint64_t{INT64_MAX}, UINT64_MAX, (uint64_t{1} << 63) + 4}) {
        SCOPED_TRACE(size);
        std::string bytes;
        AppendRecord(bytes, 0, key, "abcd", size);
        ASSERT_TRUE(m_pack.LoadIndex(Write(bytes).c_str()));
        const Resources::PackEntry* entry = m_pack.FindEntry(Resources::ResourceKind::Audio, key);
        ASSERT_NE(entry, nullptr);
        // Each round uses the same key with another size, so a new load must replace the old
        // index; first-wins holds only within one package.
        EXPECT_EQ(entry->m_size, size);

        Resources::CResourceStream stream;
        ASSERT_TRUE(m_pack.TryOpen(kClick, Resources::ResourceKind::Audio, stream));
        char buffer[8] = {};
        EXPECT_EQ(Resources::CResourceStream::Seek(&stream, 2, 0), 0);
        EXPECT_EQ(Resources::CResourceStream::Seek(&stream, -2, 1), 0);
        EXPECT_EQ(Resources::CResourceStream::Tell(&stream), 0);
        EXPECT_EQ(Resources::CResourceStream::Read(buffer, 1, sizeof(buffer), &stream), 4u);
        EXPECT_EQ(std::string(buffer, 4), "abcd");
        EXPECT_EQ(Resources::CResourceStream::Seek(&stream, INT64_MAX, 1), -1);
        EXPECT_EQ(Resources::CResourceStream::Seek(&stream, INT64_MIN, 1), -1);
        // The position is 4 after the read, so -5 would land one byte before the entry, inside its
        // header.
        EXPECT_EQ(Resources::CResourceStream::Seek(&stream, -5, 1), -1);
        // The end lies past any offset the file can be positioned at: refused, the position kept.
        EXPECT_EQ(Resources::CResourceStream::Seek(&stream, 0, 2), -1);
        EXPECT_EQ(Resources::CResourceStream::Tell(&stream), 4);
        EXPECT_EQ(Resources::CResourceStream::Seek(&stream, 0, 0), 0);
        EXPECT_EQ(Resources::CResourceStream::Read(buffer, 2, 1, &stream), 1u);
        EXPECT_EQ(std::string(buffer, 2), "ab");
        // The next round writes the package file anew, so the stream lets go of it first.
        stream.Close();
    }
}

// TryOpen reports a missing entry, but Open ends the process and names the kind and path. The
// checks run in child processes, so the failed load leaves the pack of this test empty.
TEST_F(ResourcePackTest, UnknownKindOrMissingEntryIsFatal)
{
    std::string bytes;
    AppendRecord(bytes, 7, 1, "x", 1);
    const std::string path = Write(bytes);
    EXPECT_EXIT(m_pack.LoadIndex(path.c_str()), testing::ExitedWithCode(255), "unknown kind");
    Resources::CResourceStream stream;
    EXPECT_EXIT(m_pack.Open("../Resources/Audio/none.ogg", Resources::ResourceKind::Audio, stream),
                testing::ExitedWithCode(255), "Audio:../Resources/Audio/none.ogg");
    EXPECT_EXIT(m_pack.Open(kClick, static_cast<Resources::ResourceKind>(9), stream), testing::ExitedWithCode(255),
                "unknown kind");
}

}  // namespace

/*
 * Writes a package in memory, saves it to a temporary folder and reads it back with the reader the
 * game uses. Three entries of two kinds go in: a short shader, a larger sound and an empty file.
 * They are then opened one after another through a single stream object, which is closed before
 * each reuse.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "bake/package_writer.h"
#include "resources/resource_pack.h"
#include "support/temp_folder.h"

namespace {

// The span refers to the string's own storage, so it must not outlive it. For a literal argument
// the temporary string lasts until the end of the calling statement.
std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(PackageWriter, RoundTripsThroughTheGamesReader)
{
    const std::string shader = "float4 main() : SV_Target { return 1; }";
    const std::string sound(5000, '\x5A');
    Bake::CPackageWriter writer;
    writer.Add(Resources::ResourceKind::Shader, "../Resources/Shaders/Quad.hlsl", Bytes(shader));
    writer.Add(Resources::ResourceKind::Audio, "../Resources/Audio/Interface/key_click_005.ogg", Bytes(sound));
    writer.Add(Resources::ResourceKind::Shader, "../Resources/Shaders/Empty.hlsl", Bytes(""));

    TestSupport::CTempFolder folder;
    const auto path = folder.Path() / "pack.vxp";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadIndex opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(writer.Bytes().data()),
                                                static_cast<std::streamsize>(writer.Bytes().size()));
    Resources::CResourcePack pack;
    ASSERT_TRUE(pack.LoadIndex(path.c_str()));
    Resources::CResourceStream stream;
    pack.Open("../Resources/Shaders/Quad.hlsl", Resources::ResourceKind::Shader, stream);
    std::string read(stream.m_size, '\0');
    // Asks for 10 bytes more than the entry and the buffer hold, so Read has to stop at the
    // entry's end and report the shorter count.
    EXPECT_EQ(Resources::CResourceStream::Read(read.data(), 1, read.size() + 10, &stream), shader.size());
    EXPECT_EQ(read, shader);
    stream.Close();
    pack.Open("../Resources/Audio/Interface/key_click_005.ogg", Resources::ResourceKind::Audio, stream);
    EXPECT_EQ(stream.m_size, sound.size());
    stream.Close();
    pack.Open("../Resources/Shaders/Empty.hlsl", Resources::ResourceKind::Shader, stream);
    EXPECT_EQ(stream.m_size, 0u);
    stream.Close();
    // The kind is part of the lookup: a path stored as a shader must not be found as audio.
    EXPECT_FALSE(pack.TryOpen("../Resources/Shaders/Quad.hlsl", Resources::ResourceKind::Audio, stream));
}

}  // namespace

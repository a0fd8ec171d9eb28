/*
 * Checks the on-disk form of a short text: one length byte followed by that many bytes of UTF-8.
 * The fixture writes a field through the save file and returns its raw bytes, or plants raw bytes
 * directly, and then reads the same file back through the loader. Both directions share one file
 * named "field", so each write replaces what the previous one left.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"
#include "util/file_posix.h"
#include "util/string_field.h"

namespace {

class StringFieldTest : public testing::Test {
protected:
    std::string WriteAndReadBytes(const std::u16string& text)
    {
        auto file = Util::OpenSaveFile(m_path);
        EXPECT_TRUE(file != nullptr);
        EXPECT_TRUE(Util::WriteUtf8String(*file, text));
        EXPECT_TRUE(file->Close());
        std::ifstream in(m_folder.Path() / "field", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Bypasses the writer so that damaged fields can be planted; the temporary stream closes at
    // the end of the statement, before any read.
    void WriteBytes(const std::string& bytes)
    {
        std::ofstream(m_folder.Path() / "field", std::ios::binary) << bytes;
    }

    std::u16string ReadBack()
    {
        auto file = Util::OpenLoadFile(m_path);
        EXPECT_TRUE(file != nullptr);
        char scratch[Util::kStringFieldScratchBytes];
        std::u16string text = Util::ReadUtf8String(*file, scratch);
        file->Close();
        return text;
    }

    TestSupport::CTempFolder m_folder;
    // Initialised from m_folder, so it must stay declared after it.
    std::u16string m_path = m_folder.Wide("field");
};

TEST_F(StringFieldTest, AnEmptyTextIsOneZeroByte)
{
    EXPECT_EQ(WriteAndReadBytes(u""), std::string(1, '\0'));
    EXPECT_EQ(ReadBack(), u"");
}

TEST_F(StringFieldTest, TextRoundTripsThroughUtf8)
{
    EXPECT_EQ(WriteAndReadBytes(u"W\u00E9"), std::string("\x03W\xC3\xA9", 4));
    EXPECT_EQ(ReadBack(), u"W\u00E9");
}

TEST_F(StringFieldTest, ALongTextIsCutAtACharacterBoundaryNotWrapped)
{
    // 127 two-byte characters make 254 bytes; the 128th would make 256 and must be left out whole.
    const std::u16string text(128, u'\u00E9');
    const std::string bytes = WriteAndReadBytes(text);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 254);
    EXPECT_EQ(bytes.size(), 255u);
    EXPECT_EQ(ReadBack(), std::u16string(127, u'\u00E9'));

    const std::u16string ascii(300, u'a');
    // 255 is the most a single length byte can hold, and one-byte characters fill it exactly; the
    // other 45 are dropped.
    EXPECT_EQ(static_cast<unsigned char>(WriteAndReadBytes(ascii)[0]), 255);
    EXPECT_EQ(ReadBack(), std::u16string(255, u'a'));
}

TEST_F(StringFieldTest, DamagedFieldsReadAsEmptyOrStopAtAZeroByte)
{
    // The lengths are passed explicitly because a literal with a zero byte inside would otherwise
    // end there. The split literals keep the hex escape from swallowing the letters that follow
    // it.
    const std::pair<std::string, std::u16string> cases[] = {
        {std::string("\x05" "ab\0cd", 6), u"ab"},  // a zero byte ends the text
        {std::string("\x09" "abc", 4), u""},       // fewer bytes than announced
        {std::string(""), u""},                    // no length byte at all
    };
    for (const auto& [bytes, expected] : cases) {
        WriteBytes(bytes);
        EXPECT_EQ(ReadBack(), expected);
    }
}

}  // namespace

/*
 * Checks how localized text is parsed into a table of hashed key paths and looked up again through
 * a text object. The fixture creates the arena before each test and empties the global table after
 * it. Tests load text from a string or a file, then resolve a path such as menu:quit by its hash.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "support/temp_folder.h"
#include "util/local_text.h"

namespace {

class LocalTextTest : public testing::Test {
protected:
    void SetUp() override { CLinearArena::Get().Create(1 << 20); }
    void TearDown() override
    {
        // The table is global and outlives the test, so it is emptied here, while the arena still
        // exists.
        Util::GetTextTable().clear();
        CLinearArena::Get().Release();
    }

    // A missing text and a text of length zero both come back as an empty string, so the table of
    // cases cannot tell them apart.
    static std::u16string Resolve(std::u16string_view path)
    {
        Util::CLocalText text;
        text.SetKey(HashName(path));
        return text.m_text == nullptr ? std::u16string() : std::u16string(text.m_text, text.m_length);
    }
};

struct GrammarCase {
    const char* file;
    const char16_t* path;
    const char16_t* text;  // empty: no text
};

TEST_F(LocalTextTest, GrammarBuildsKeyPathsFromGroupsAndQuotedRuns)
{
    const GrammarCase cases[] = {
        {R"("menu"["quit"{"Quit game"}])", u"menu:quit", u"Quit game"},
        {R"("a"["b"{"x"}, "c"{"y"}])", u"a:b", u"x"},
        {R"("a"["b"{"x"}, "c"{"y"}])", u"a:c", u"y"},
        {R"("a"["b"["c"{"x"}] "d"{"y"}])", u"a:b:c", u"x"},
        {R"("a"["b"["c"{"x"}] "d"{"y"}])", u"a:d", u"y"},
        // The outermost close leaves the path in place, so the next outermost group continues it.
        {R"("a"["b"{"x"}] "e"["f"{"z"}])", u"a:e:f", u"z"},
        {R"("k"{"Hello " "world"})", u"k", u"Hello world"},
        {R"("k"{})", u"k", u""},
        {"\"k\"{\"one\ntwo\"}", u"k", u"one\ntwo"},
        {"\"k\"{\"one\r\ntwo\"}", u"k", u"one\ntwo"},
        {R"("k"{"!"})", u"k", u"!"},
        {R"("k"{"first"} "k"{"second"})", u"k", u"first"},
        {R"("k"{"a[b]{c}"})", u"k", u"a[b]{c}"},
        {"\"gr\xC3\xBC\xC3\x9F\"{\"\xE2\x82\xAC 5\"}", u"grüß", u"€ 5"},
        // Stray closers with nothing open change nothing.
        {R"(]] } "k"{"ok"})", u"k", u"ok"},
    };
    for (const GrammarCase& c : cases) {
        // Many cases reuse the key k with different texts. As the first definition of a key wins
        // within one load, each load has to start from an empty table.
        Util::CLocalText::LoadText(Util::GetTextTable(), c.file);
        EXPECT_EQ(Resolve(c.path), std::u16string(c.text)) << c.file;
    }
}

TEST_F(LocalTextTest, MissingFileAndUnknownKeyResolveToNoText)
{
    Util::CLocalText::LoadText(Util::GetTextTable(), R"("k"{"text"})");
    Util::CLocalText::LoadFile(Util::GetTextTable(), "/nonexistent/localizedText_en.loc");
    // This must be checked before SetKey, which adds a slot even for an unknown key.
    EXPECT_TRUE(Util::GetTextTable().empty());
    Util::CLocalText text;
    EXPECT_EQ(text.SetKey(HashName(std::u16string_view(u"k"))), 0u);
    EXPECT_EQ(text.m_text, nullptr);
    EXPECT_EQ(Util::GetTextTable().size(), 1u);  // the unknown key now has its empty slot
}

TEST_F(LocalTextTest, LoadsFromFileAndCopiesShareTheText)
{
    TestSupport::CTempFolder folder;
    const auto path = folder.Path() / "text.loc";
    std::ofstream(path) << "\"ui\"[\"title\"{\"Orrivane\"}]\n";
    Util::CLocalText::LoadFile(Util::GetTextTable(), path.c_str());
    Util::CLocalText text;
    // The key is hashed from narrow characters here and must equal the hash of the path read from
    // the file. The result is the length of the text, 8.
    EXPECT_EQ(text.SetKey(HashName(std::string_view("ui:title"))), 8u);
    const Util::CLocalText copy(text);
    EXPECT_EQ(copy.m_text, text.m_text);
    EXPECT_EQ(copy.m_key, text.m_key);
    // Building the string without a length relies on a terminating zero after the text.
    EXPECT_EQ(std::u16string(copy.m_text), u"Orrivane");
}

}  // namespace

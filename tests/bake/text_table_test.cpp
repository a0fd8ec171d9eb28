/*
 * Follows the game's texts from the tab-separated source table through parsing and baking to
 * lookup by key. The first two tests use the committed table and the baked file, the other two
 * small tables written inline. Tests that load a file share the global text table and the linear
 * arena: they create the arena before loading, then clear the table and release the arena at the
 * end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "bake/baker.h"
#include "bake/text_table.h"
#include "core/hash_name.h"
#include "core/linear_arena.h"
#include "core/utf.h"
#include "util/local_text.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Parses the committed table. A parse failure is recorded here with its message but does not stop
// the caller, which still receives whatever rows were produced.
std::vector<Bake::TextRow> SourceRows()
{
    std::vector<Bake::TextRow> rows;
    std::string error;
    EXPECT_TRUE(Bake::ParseTextTable(ReadText(std::string(ORRIVANE_ASSETS_DIR) + "/" + Bake::kTextTablePath), rows,
                                     &error))
        << error;
    return rows;
}

TEST(TextTable, EveryCommittedPathHashesToItsKey)
{
    const std::vector<Bake::TextRow> rows = SourceRows();
    // Guards the loop below, which would pass without checking anything if the rows were empty.
    ASSERT_GE(rows.size(), 250u);
    std::set<uint64_t> keys;
    for (const Bake::TextRow& row : rows) {
        EXPECT_EQ(HashName(std::u16string_view(Util::Utf8ToWide(row.path))), row.key) << row.path;
        // insert reports false for a key that is already present, which exposes both repeated
        // paths and hash collisions.
        EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key " << row.path;
        EXPECT_FALSE(row.text.empty()) << row.path;
        // The fonts hold the printable ASCII glyphs only; anything else would draw as the substitute glyph.
        for (char c : row.text) {
            EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << row.path << ": " << row.text;
        }
    }
}

TEST(TextTable, EveryKeyResolvesThroughTheGameAfterLoadingTheBakedFile)
{
    CLinearArena::Get().Create(1 << 22);
    Util::CLocalText::LoadFile(Util::GetTextTable(),
                               (std::string(ORRIVANE_RESOURCES_DIR) + "/" + Bake::kLocalisationPath).c_str());
    const std::vector<Bake::TextRow> rows = SourceRows();
    // Equal sizes show that the baked file neither lost nor added an entry compared with the
    // source rows.
    EXPECT_EQ(Util::GetTextTable().size(), rows.size());
    for (const Bake::TextRow& row : rows) {
        Util::CLocalText text;
        text.SetKey(row.key);
        ASSERT_NE(text.m_text, nullptr) << row.path;
        // Builds the string from the stored length, whereas the literal check after the loop reads
        // up to a terminator, so both have to be right.
        EXPECT_EQ(Util::WideToUtf8(std::u16string(text.m_text, text.m_length)), row.text) << row.path;
    }
    Util::CLocalText stone;
    stone.SetKey(0x299FD934CA5825BCull);
    EXPECT_EQ(std::u16string(stone.m_text), u"Stone");
    // The table goes first, while the arena still exists. Both are global, so the next test that
    // loads text starts from an empty table and its own arena.
    Util::GetTextTable().clear();
    CLinearArena::Get().Release();
}

TEST(TextTable, WrittenFileNestsSharedGroupsOnce)
{
    std::vector<Bake::TextRow> rows;
    // Fields are key, path, meaning and text, separated by tabs. The comment line must be skipped,
    // and a null error pointer is passed on purpose.
    ASSERT_TRUE(Bake::ParseTextTable("0x1\ten:menu:a\tm\tA\n# comment\n0x2\ten:menu:b\tm\tB\n0x3\ten:hud:c\tm\tC\n",
                                     rows, nullptr));
    const std::string file = Bake::WriteLocalisationFile(rows);
    // The same first and last position means the group name is not written a second time, although
    // two rows belong to it.
    EXPECT_EQ(file.find("\"menu\""), file.rfind("\"menu\""));
    CLinearArena::Get().Create(1 << 16);
    Util::CLocalText::LoadText(Util::GetTextTable(), file);
    for (auto [path, text] : {std::pair{u"en:menu:a", u"A"}, {u"en:menu:b", u"B"}, {u"en:hud:c", u"C"}}) {
        Util::CLocalText local;
        // The rows carry the keys 1, 2 and 3, yet the texts are found by the hash of their paths.
        // The key column therefore does not decide the lookup after loading, and a committed key
        // has to equal its path's hash.
        local.SetKey(HashName(std::u16string_view(path)));
        ASSERT_NE(local.m_text, nullptr);
        EXPECT_EQ(std::u16string(local.m_text), text);
    }
    Util::GetTextTable().clear();
    CLinearArena::Get().Release();
}

TEST(TextTable, RefusesRowsTheFileCannotCarry)
{
    const char* cases[] = {
        "0x1\ten:a\tmeaning\n",               // three fields
        "zz\ten:a\tm\tText\n",                // key not hexadecimal
        "0x1\ten:a\tm\tSay \"hi\"\n",         // a quote in the text
        "0x1\ten::a\tm\tText\n",              // empty component
        "0x1\ta\tm\tText\n",                  // outside any group
        "0x1\ten:a\tm\tA\n0x2\tfr:b\tm\tB\n", // a second outermost group
    };
    for (const char* table : cases) {
        std::vector<Bake::TextRow> rows;
        std::string error;
        // Rows and error are fresh in each pass, so a message left by an earlier case cannot
        // satisfy the check that the refusal names a line.
        EXPECT_FALSE(Bake::ParseTextTable(table, rows, &error)) << table;
        EXPECT_NE(error.find("line"), std::string::npos);
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "platform/menu_bar.h"

namespace {

TEST(MenuBarTest, NestedMenusWithCommandIdsCaptionsAndFlags)
{
    App::CMenuBar parser;
    const std::string text =
        "// the main menu\n"
        "#5000\n"
        "FILE, \"File\" {\n"
        "  NEW_GAME, \"New Game\" [STRING]\n"
        "  \"\" [SEPARATOR]\n"
        "  EXIT, \"Exit Game\" [STRING, CHECKED, BOGUS]\n"
        "}\n"
        "/* second menu */ HELP, \"Help\" { ABOUT, \"About\" [GRAYED] }\n";
    ASSERT_TRUE(parser.ParseAll(text));
    EXPECT_EQ(parser.BaseCommandId(), 5000);

    const App::MenuItem* file = parser.Root();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->m_identifier, u"FILE");
    EXPECT_EQ(file->m_caption, u"File");
    EXPECT_EQ(file->m_commandId, 5000);
    EXPECT_EQ(file->m_parent, nullptr);

    const App::MenuItem* newGame = file->m_firstChild;
    ASSERT_NE(newGame, nullptr);
    EXPECT_EQ(newGame->m_caption, u"New Game");
    EXPECT_EQ(newGame->m_commandId, 5001);
    EXPECT_EQ(newGame->m_parent, file);
    EXPECT_EQ(newGame->m_flags, (std::vector<int32_t>{App::kMenuFlagString}));

    const App::MenuItem* separator = newGame->m_nextSibling;
    ASSERT_NE(separator, nullptr);
    EXPECT_TRUE(separator->m_identifier.empty());
    EXPECT_EQ(separator->m_flags, (std::vector<int32_t>{App::kMenuFlagSeparator}));
    EXPECT_EQ(separator->m_previousSibling, newGame);

    const App::MenuItem* exit = separator->m_nextSibling;
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->m_caption, u"Exit Game");
    EXPECT_EQ(exit->m_commandId, 5002);
    EXPECT_EQ(exit->m_flags,
              (std::vector<int32_t>{App::kMenuFlagString, App::kMenuFlagChecked, App::kMenuFlagNone}));
    EXPECT_EQ(exit->m_nextSibling, nullptr);

    const App::MenuItem* help = file->m_nextSibling;
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->m_identifier, u"HELP");
    EXPECT_EQ(help->m_commandId, 5003);
    ASSERT_NE(help->m_firstChild, nullptr);
    EXPECT_EQ(help->m_firstChild->m_caption, u"About");
    EXPECT_EQ(help->m_firstChild->m_commandId, 5004);
}

TEST(MenuBarTest, AnIdentifierItemWithoutSubListEndsAtTheNextIdentifier)
{
    App::CMenuBar parser;
    ASSERT_TRUE(parser.ParseAll("A, \"a\"\nB, \"b\"\n"));
    ASSERT_NE(parser.Root(), nullptr);
    EXPECT_EQ(parser.Root()->m_caption, u"a");
    ASSERT_NE(parser.Root()->m_nextSibling, nullptr);
    EXPECT_EQ(parser.Root()->m_nextSibling->m_caption, u"b");
    EXPECT_EQ(parser.Root()->m_nextSibling->m_commandId, 1);
}

TEST(MenuBarTest, GrammarBreaksStopTheParseAndKeepWhatWasParsed)
{
    struct Case {
        const char* text;
        bool parsedToTheEnd;
        bool idleAtTop;
    };
    const Case cases[] = {
        {"", true, true},
        {"}", false, true},                  // closing at depth 0
        {"A, \"a\" {", true, false},         // an unclosed sub-list: no menu is built
        {"#12a\n", false, true},             // a number line with a letter
        {"#70000\n", false, true},           // a base beyond the 16-bit ids
        {"1ABC,", false, true},              // an identifier cannot start with a digit
        {"AB-C,", false, true},
        {"/x", false, true},                 // a lone slash
        {"/* open comment", true, false},
        {"A, \"caption with spaces\" [ENABLED]", true, true},
    };
    for (const Case& c : cases) {
        App::CMenuBar parser;
        parser.BeginParse();
        bool all = true;
        for (const char* p = c.text; *p != '\0' && all; ++p) {
            all = parser.ParseChar(*p);
        }
        EXPECT_EQ(all, c.parsedToTheEnd) << c.text;
        EXPECT_EQ(parser.IsIdleAtTop(), c.idleAtTop) << c.text;
    }

    App::CMenuBar parser;
    EXPECT_FALSE(parser.ParseAll("A, \"a\" [STRING]\n?"));
    ASSERT_NE(parser.Root(), nullptr);
    EXPECT_EQ(parser.Root()->m_caption, u"a");
}

TEST(MenuBarTest, OverlongTokensAndDeepNestingAreRefused)
{
    App::CMenuBar parser;
    EXPECT_FALSE(parser.ParseAll("\"" + std::string(App::CMenuBar::kMaxTokenLength + 1, 'x') + "\""));
    std::string deep;
    for (uint32_t i = 0; i <= App::CMenuBar::kMaxDepth; ++i) {
        deep += "A, {";
    }
    EXPECT_FALSE(parser.ParseAll(deep));
}

TEST(MenuBarTest, FlagKeywordsByHash)
{
    EXPECT_EQ(App::CMenuBar::FlagCode(u"MENUBARBREAK"), App::kMenuFlagMenuBarBreak);
    EXPECT_EQ(App::CMenuBar::FlagCode(u"MENUBREAK"), App::kMenuFlagMenuBreak);
    EXPECT_EQ(App::CMenuBar::FlagCode(u"DISABLED"), App::kMenuFlagDisabled);
    EXPECT_EQ(App::CMenuBar::FlagCode(u"disabled"), App::kMenuFlagNone);
}

}  // namespace

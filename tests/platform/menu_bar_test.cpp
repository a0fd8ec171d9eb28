/*
 * Parses menu descriptions into a tree of items, builds menus from that tree, and checks how both
 * are freed. The parser takes one character at a time and links items through parent, child and
 * sibling pointers, numbering them as it goes. Build then makes one menu for the top level and one
 * for each sub-list, and the items of a list all point at the menu they share. Since only the
 * first item of a list owns that menu, the order in which items are freed matters and is recorded.
 * The last test runs the same path through a real window, from a file on disk.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/menu_bar.h"
#include "platform/panel_sdl.h"
#include "support/temp_folder.h"

namespace {

// Ids count up from the base in file order: FILE 5000, NEW_GAME 5001, EXIT 5002, HELP 5003, ABOUT
// 5004. The separator has no identifier and uses up no id. BOGUS is there as a word the parser
// does not know.
const char kTwoMenus[] =
    "// the main menu\n"
    "#5000\n"
    "FILE, \"File\" {\n"
    "  NEW_GAME, \"New Game\" [STRING]\n"
    "  \"\" [SEPARATOR]\n"
    "  EXIT, \"Exit Game\" [STRING, CHECKED, BOGUS, GRAYED]\n"
    "}\n"
    "/* second menu */ HELP, \"Help\" { ABOUT, \"About\" [DISABLED, MENUBREAK] }\n";

// Records which items' menus are destroyed, in order.
class CRecordingMenuBar : public App::CMenuBar {
public:
    void DestroyItemMenu(App::MenuItem* pItem) override
    {
        // The caption is copied before the base call, and the log keeps copies because the items
        // themselves are gone once FreeItems returns.
        destroyed.push_back(pItem->m_caption);
        CMenuBar::DestroyItemMenu(pItem);
    }
    std::vector<std::u16string> destroyed;
};

TEST(MenuBarTest, NestedMenusWithCommandIdsCaptionsAndFlags)
{
    App::CMenuBar parser;
    ASSERT_TRUE(parser.ParseAll(kTwoMenus));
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
    // The unknown word is not dropped: it keeps its place in the list as kMenuFlagNone, between
    // CHECKED and GRAYED.
    EXPECT_EQ(exit->m_flags,
              (std::vector<int32_t>{App::kMenuFlagString, App::kMenuFlagChecked, App::kMenuFlagNone,
                                    App::kMenuFlagGrayed}));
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
    // Without a number line the ids start at 0, so A gets 0 and B gets 1. B's identifier is also
    // what ends A, as A has no flags or sub-list to close it.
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
        // Whether the parser stands between items at depth 0 when the characters stop. This is
        // independent of a refusal: "}" is refused and leaves it idle, while an open comment is
        // accepted to its last character and does not.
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
        // Feeding stops at the first refused character, so IsIdleAtTop is asked about the state
        // right after the refusal.
        for (const char* p = c.text; *p != '\0' && all; ++p) {
            all = parser.ParseChar(*p);
        }
        EXPECT_EQ(all, c.parsedToTheEnd) << c.text;
        EXPECT_EQ(parser.IsIdleAtTop(), c.idleAtTop) << c.text;
    }

    App::CMenuBar parser;
    // The question mark comes after a whole item, so the parse fails but A stays in the tree.
    EXPECT_FALSE(parser.ParseAll("A, \"a\" [STRING]\n?"));
    ASSERT_NE(parser.Root(), nullptr);
    EXPECT_EQ(parser.Root()->m_caption, u"a");
}

TEST(MenuBarTest, OverlongTokensAndDeepNestingAreRefused)
{
    App::CMenuBar parser;
    // One character over the limit, so the token is refused before its closing quote could
    // complete it.
    EXPECT_FALSE(parser.ParseAll("\"" + std::string(App::CMenuBar::kMaxTokenLength + 1, 'x') + "\""));
    std::string deep;
    // The loop runs to kMaxDepth inclusive and so opens one sub-list more than is allowed.
    for (uint32_t i = 0; i <= App::CMenuBar::kMaxDepth; ++i) {
        deep += "A, {";
    }
    EXPECT_FALSE(parser.ParseAll(deep));
}

TEST(MenuBarTest, FlagKeywordsByHash)
{
    // These two words differ only in the middle and must not share a code. The match is also
    // case-sensitive, as the lower-case word below shows.
    EXPECT_EQ(App::CMenuBar::FlagCode(u"MENUBARBREAK"), App::kMenuFlagMenuBarBreak);
    EXPECT_EQ(App::CMenuBar::FlagCode(u"MENUBREAK"), App::kMenuFlagMenuBreak);
    EXPECT_EQ(App::CMenuBar::FlagCode(u"DISABLED"), App::kMenuFlagDisabled);
    EXPECT_EQ(App::CMenuBar::FlagCode(u"disabled"), App::kMenuFlagNone);
}

TEST(MenuBarTest, TheTreeBecomesABarWithAPopupPerSubListAndTheFirstItemOfAListOwnsItsMenu)
{
    CRecordingMenuBar bar;
    ASSERT_TRUE(bar.ParseAll(kTwoMenus));
    bar.Build(bar.Root());

    ASSERT_EQ(bar.Menus().size(), 3u);  // the bar, and one popup per sub-list
    const App::MenuItem* file = bar.Root();
    const App::Menu* top = file->m_menu;
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->m_bar);
    // Siblings hold the same Menu pointer, not menus of their own, which is why only one of them
    // may destroy it.
    EXPECT_EQ(file->m_nextSibling->m_menu, top);
    ASSERT_EQ(top->m_entries.size(), 2u);

    // An item with children opens its first child's menu; the items of one list share that menu.
    const App::MenuEntry& fileEntry = top->m_entries[0];
    EXPECT_EQ(fileEntry.m_caption, u"File");
    const App::Menu* filePopup = file->m_firstChild->m_menu;
    ASSERT_NE(filePopup, nullptr);
    EXPECT_EQ(fileEntry.m_popup, filePopup);
    EXPECT_FALSE(filePopup->m_bar);
    EXPECT_EQ(file->m_firstChild->m_nextSibling->m_nextSibling->m_menu, filePopup);

    struct Expected {
        std::u16string caption;
        uint16_t command;
        uint32_t flags;
    };
    // Entries carry the combined flag bits, unlike the items, which keep a list of codes. The
    // separator's command is 0, as it has no id.
    const Expected fileEntries[] = {
        {u"New Game", 5001, 0},  // STRING only restates the default
        {u"", 0, App::kMenuEntrySeparator},
        {u"Exit Game", 5002, App::kMenuEntryChecked | App::kMenuEntryGrayed},  // an unknown word adds nothing
    };
    ASSERT_EQ(filePopup->m_entries.size(), std::size(fileEntries));
    for (size_t i = 0; i < std::size(fileEntries); ++i) {
        const App::MenuEntry& entry = filePopup->m_entries[i];
        EXPECT_EQ(entry.m_caption, fileEntries[i].caption) << i;
        EXPECT_EQ(entry.m_commandId, fileEntries[i].command) << i;
        EXPECT_EQ(entry.m_flags, fileEntries[i].flags) << i;
        EXPECT_EQ(entry.m_popup, nullptr) << i;
    }
    const App::Menu* helpPopup = top->m_entries[1].m_popup;
    ASSERT_NE(helpPopup, nullptr);
    ASSERT_EQ(helpPopup->m_entries.size(), 1u);
    EXPECT_EQ(helpPopup->m_entries[0].m_commandId, 5004);
    EXPECT_EQ(helpPopup->m_entries[0].m_flags, App::kMenuEntryDisabled | App::kMenuEntryMenuBreak);

    // Freeing visits each item's children, then its next siblings, then the item; only a list's first item
    // destroys the list's menu.
    bar.FreeItems();
    // Each item waits for its siblings, so a list is freed back to front. File first sends its
    // children, giving Exit Game, the separator, New Game; then its sibling Help, whose child
    // About goes before it; File itself comes last. The override runs for all six items, though
    // only three menus exist.
    EXPECT_EQ(bar.destroyed, (std::vector<std::u16string>{u"Exit Game", u"", u"New Game", u"About", u"Help", u"File"}));
    EXPECT_TRUE(bar.Menus().empty());
    EXPECT_EQ(bar.Root(), nullptr);
}

TEST(MenuBarTest, DestroyingAListsLaterItemOnlyForgetsTheMenuItsFirstItemOwns)
{
    App::CMenuBar bar;
    ASSERT_TRUE(bar.ParseAll("A, \"a\" [STRING]\nB, \"b\" [STRING]\n"));
    bar.Build(bar.Root());
    App::MenuItem* first = bar.Root();
    App::MenuItem* second = first->m_nextSibling;
    ASSERT_EQ(bar.Menus().size(), 1u);
    // The second item clears its own pointer and the shared menu survives. Destroying it here
    // would leave the first item with a dangling pointer.
    bar.DestroyItemMenu(second);
    EXPECT_EQ(second->m_menu, nullptr);
    EXPECT_EQ(bar.Menus().size(), 1u);
    bar.DestroyItemMenu(first);
    EXPECT_EQ(first->m_menu, nullptr);
    EXPECT_TRUE(bar.Menus().empty());
}

// A window given a description builds its menus when it is created, only when the parse stopped between items at
// the top level, and frees them when it is destroyed.
TEST(MenuBarTest, AWindowWithADescriptionBuildsItsMenusOnlyFromACompleteParse)
{
    // The panels below open real SDL windows, which need the video subsystem running first.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    TestSupport::CTempFolder folder;
    struct Case {
        const char* text;
        size_t menus;
    };
    const Case cases[] = {
        {kTwoMenus, 3},
        {"A, \"a\" { B, \"b\" [STRING]", 0},  // still inside a sub-list
        {"A, \"a\" [STRING]\n?", 1},           // broken after a whole item: what was parsed is built
    };
    for (const Case& c : cases) {
        // Opening the file again truncates it, so each case replaces the last one. The stream is
        // closed by the end of the statement, before Create reads the file.
        std::ofstream(folder.Path() / "menu.txt", std::ios::binary) << c.text;
        App::CPanelSdl panel;
        panel.m_title = u"Menus";
        panel.m_menuDescriptionPath = folder.Wide("menu.txt");
        panel.Create();
        EXPECT_EQ(panel.MenuBar().Menus().size(), c.menus) << c.text;
        EXPECT_EQ(panel.m_menuRoot, panel.MenuBar().Root()) << c.text;
        // The window goes before the video subsystem is shut down after the loop.
        panel.Destroy();
        EXPECT_TRUE(panel.MenuBar().Menus().empty()) << c.text;
        EXPECT_EQ(panel.m_menuRoot, nullptr) << c.text;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

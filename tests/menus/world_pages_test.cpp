/*
 * Runs the start-game and new-game pages against real folders on disk and checks both the rows
 * shown and the files left behind. Set-up wipes the worlds folder, and MakeWorld then writes
 * worlds through the world list and back-dates their info files, since the page lists the newest
 * first. The tests open a page, fill and click its form, and compare the rows with what exists
 * under Folder. The same form object serves the new-game and edit-game pages, with the selected
 * world deciding what an edit works on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/utf.h"
#include "game/game_info.h"
#include "menus/main_menu.h"
#include "menus/world_folders.h"
#include "menu_test_env.h"
#include "util/file_system.h"

namespace {

namespace fs = std::filesystem;

// The start-game and new-game pages on the worlds folder of the test's own save folder.
class WorldPagesTest : public MenusTest::MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // An empty name makes Folder the worlds folder itself, so this removes the worlds an
        // earlier test left. It has to be created again before the menu loads.
        fs::remove_all(Folder(u""));
        ASSERT_TRUE(Util::EnsureFolder(Worlds().WorldsDir()));
        m_menu.Init();
        m_menu.Load();
    }
    // The menu is released while the base environment still stands.
    void TearDown() override
    {
        m_menu.Release();
        MenuTest::TearDown();
    }

    static App::CGameWorldList& Worlds() { return App::CGameInfo::Get().m_worldList; }
    // The name is appended directly, so WorldsDir() has to end with a separator.
    static fs::path Folder(const std::u16string& name) { return Util::WideToUtf8(Worlds().WorldsDir() + name); }

    // A world written straight through the world list, its files dated so that later worlds list first.
    static void MakeWorld(const std::u16string& name, int age, const std::u16string& password = u"")
    {
        App::WorldEntry entry;
        entry.m_name = name;
        entry.m_seedText = u"seed";
        entry.m_hostUserName = u"Host";
        // Without a password the entry keeps its default flag and digest.
        if (!password.empty()) {
            entry.m_userPasswordFlag = 1;
            entry.m_userPassword = Util::PasswordDigest::FromPassword(password);
        }
        const std::u16string folder = Worlds().FolderFor(name);
        // A failed ASSERT here leaves only MakeWorld, not the calling test, so the test goes on
        // with the world missing.
        ASSERT_TRUE(Util::EnsureFolder(folder));
        ASSERT_TRUE(Worlds().SaveWorldInfo(entry, false, folder));
        // Comes after the save, which would otherwise set a fresh time. Age looks under the plain
        // name, so the name must be one that FolderFor leaves unchanged: last_write_time throws
        // when the file is not there.
        Age(name, age);
    }
    static void Age(const std::u16string& name, int hours)
    {
        // More hours means an older file and a later row: ages 2 and 1 list the world of age 1
        // first.
        fs::last_write_time(Folder(name) / "info", fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }

    // The form filled as a player would leave it.
    void Fill(const std::u16string& name, const std::u16string& user, const std::u16string& password = u"",
              const std::u16string& confirmation = u"")
    {
        // Only these four fields are set. Port, player limit, seed, join password and current
        // password keep what opening the page put there.
        App::CMMNewGame& form = m_menu.m_newGame;
        form.m_name.SetText(name);
        form.m_user.SetText(user);
        form.m_password.SetText(password);
        form.m_confirmation.SetText(confirmation);
    }

    // Rows of the start-game page by world name.
    std::vector<std::u16string> Rows() const
    {
        std::vector<std::u16string> names;
        for (const auto& row : m_menu.m_startGame.m_rows) {
            names.push_back(row->m_entry->m_name);
        }
        return names;
    }

    App::CMainMenu m_menu;
};

TEST_F(WorldPagesTest, DeletingConfirmsTheFolderShownAndNeverTouchesAnotherWorld)
{
    MakeWorld(u"Older", 2);
    MakeWorld(u"Newer", 1);
    m_menu.Open(App::kMainStartGame);
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"Newer", u"Older"}));
    App::CMMStartGame& page = m_menu.m_startGame;
    // Row 1 is "Older", the second of the two rows just checked.
    page.SelectRow(1);
    Click(m_menu, page.m_delete);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainConfirm);
    // While the question is up the other world is played and becomes the newest: the list turns around.
    Age(u"Newer", 3);
    // "Newer" is now 3 hours old against 2 for "Older", so row 1 would mean the wrong world. The
    // deletion has to go by the folder the question was asked about, not by the row number.
    Click(m_menu, m_menu.m_confirm.m_yes);
    // Gives the page a few frames to delete the folder and rebuild its rows.
    StepFrames(m_menu, 3);
    EXPECT_FALSE(fs::exists(Folder(u"Older")));
    EXPECT_TRUE(fs::exists(Folder(u"Newer") / "info"));
    EXPECT_EQ(Rows(), std::vector<std::u16string>{u"Newer"});
    // The only world gone, the list is empty and Play, Edit and Delete are off.
    Click(m_menu, page.m_delete);
    Click(m_menu, m_menu.m_confirm.m_yes);
    StepFrames(m_menu, 3);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(page.m_selection, App::CMMStartGame::kNoSelection);
    for (const UI::CUIButton* pButton : {&page.m_play, &page.m_edit, &page.m_delete}) {
        EXPECT_EQ(pButton->m_state, UI::kStateDisabled);
    }
    // Deleting the last world must leave the worlds folder itself in place.
    EXPECT_TRUE(fs::exists(Folder(u"")));
}

TEST_F(WorldPagesTest, OnlyAPlainFolderInsideTheWorldsFolderIsEverDeleted)
{
    const std::u16string worlds = u"/saves/worlds/";
    struct Case {
        std::u16string folder;
        bool inside;
    };
    // The check works on the path text alone, as these folders do not exist. Just one plain name
    // may follow the worlds path: the folder itself, the dot names, a nested path, a sibling
    // folder and an empty path are turned down. "/saves/worldsAlpha" shows that the separator
    // counts as part of the prefix.
    const Case cases[] = {{u"/saves/worlds/Alpha", true},   {u"/saves/worlds/", false},
                          {u"/saves/worlds/..", false},     {u"/saves/worlds/.", false},
                          {u"/saves/worlds/a/b", false},    {u"/saves/other/Alpha", false},
                          {u"/saves/worldsAlpha", false},   {u"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(App::IsInsideWorldsFolder(worlds, c.folder), c.inside) << Util::WideToUtf8(c.folder);
    }
    // A world folder that is a link: the link goes, what it points at stays.
    MakeWorld(u"Target", 1);
    fs::create_directory_symlink(Folder(u"Target"), Folder(u"Link"));
    // The link lies directly in the worlds folder and so passes the check above. Following it
    // while deleting would empty "Target", which the next line rules out.
    EXPECT_TRUE(App::DeleteWorldFolder(Worlds().WorldsDir(), Worlds().WorldsDir() + u"Link"));
    EXPECT_TRUE(fs::exists(Folder(u"Target") / "info"));
}

TEST_F(WorldPagesTest, TheNewWorldFormRefusesWithTheFiveFailures)
{
    MakeWorld(u"a_b", 1);
    MakeWorld(u"Locked", 2, u"secret");
    App::CMMNewGame& form = m_menu.m_newGame;
    struct Case {
        const char* what;
        // 0 opens the new-game page, anything else the edit page.
        uint8_t mode;
        std::u16string name;
        std::u16string user;
        std::u16string limit;
        std::u16string current;
        std::u16string password;
        std::u16string confirmation;
        // The code Save returns: 1 for a new name that clashes with a world's folder, 2 for a
        // field that is missing or out of range, 3 for a wrong current password, 4 for new
        // passwords that differ, 5 for a rename onto another world.
        int32_t failure;
    };
    const Case cases[] = {
        {"a colon where a world has an underscore", 0, u"a:b", u"Host", u"8", u"", u"", u"", 1},
        {"no name", 0, u"", u"Host", u"8", u"", u"", u"", 2},
        {"no user", 0, u"World", u"", u"8", u"", u"", u"", 2},
        {"no players", 0, u"World", u"Host", u"0", u"", u"", u"", 2},
        {"a control character", 0, u"Wor\u0007ld", u"Host", u"8", u"", u"", u"", 2},
        {"a name past 32 units", 0, std::u16string(33, u'w'), u"Host", u"8", u"", u"", u"", 2},
        {"passwords differ", 0, u"World", u"Host", u"8", u"", u"one", u"two", 4},
        {"only a wrong current password", 1, u"Locked", u"Host", u"8", u"wrong", u"", u"", 3},
        {"a current password the world has not", 1, u"a_b", u"Host", u"8", u"any", u"", u"", 3},
        {"renamed onto another world", 1, u"a_b", u"Host", u"8", u"secret", u"", u"", 5},
        {"edited to no name", 1, u"", u"Host", u"8", u"", u"", u"", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refreshed before the selection is taken, because m_selected points into m_entries and a
        // rebuilt list would leave it dangling.
        Worlds().Refresh();
        Worlds().m_selected = &Worlds().m_entries.back();  // Locked, the older one
        m_menu.Open(c.mode == 0 ? App::kMainNewGame : App::kMainEditGame);
        // The form is filled after Open, which would otherwise put its own values over the typed
        // ones.
        Fill(c.name, c.user, c.password, c.confirmation);
        form.m_playerLimit.SetText(c.limit);
        form.m_currentPassword.SetText(c.current);
        // Save is called directly rather than through the button, so the failure code itself is
        // seen and no notice page opens.
        EXPECT_EQ(form.Save(), c.failure);
    }
    // A refused form must not leave a half-made folder, and the edited world must still be where
    // it was.
    EXPECT_FALSE(fs::exists(Folder(u"World")));
    EXPECT_TRUE(fs::exists(Folder(u"Locked") / "info"));
}

TEST_F(WorldPagesTest, ARefusedFormComesBackFromItsNoticeWithEverythingTyped)
{
    m_menu.Open(App::kMainNewGame);
    Fill(u"Typed", u"Host", u"one", u"two");
    Click(m_menu, m_menu.m_newGame.m_confirm);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainNotice);
    EXPECT_EQ(m_menu.m_request.m_messageKey, App::CMMNewGame::kFailureKeys[App::CMMNewGame::kFailMismatch]);
    // The notice leads back to the form without resetting it, unlike the fresh Open further down.
    Click(m_menu, m_menu.m_notice.m_ok);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainNewGame);
    EXPECT_EQ(m_menu.m_newGame.m_name.m_textValue, u"Typed");
    EXPECT_EQ(m_menu.m_newGame.m_confirmation.m_textValue, u"two");
    // Back and in again: the fields are back to their defaults.
    Tap(m_menu, MenusTest::kKeyEscape);
    m_menu.Open(App::kMainNewGame);
    EXPECT_EQ(m_menu.m_newGame.m_name.m_textValue, u"");
    EXPECT_EQ(m_menu.m_newGame.m_port.m_textValue, u"16555");
}

TEST_F(WorldPagesTest, ACreatedWorldIsListedFirstAndItsEditRenamesItsFolderKeepingItsPasswords)
{
    MakeWorld(u"Old", 5);
    m_menu.Open(App::kMainNewGame);
    Fill(u"Fresh", u"Host", u"pw", u"pw");
    // Past 16 bits on purpose: 65537 - 65536 = 1, the port expected below.
    m_menu.m_newGame.m_port.SetText(u"65537");
    m_menu.m_newGame.m_joinPassword.SetText(u"join");
    Click(m_menu, m_menu.m_newGame.m_confirm);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainStartGame);
    ASSERT_EQ(Rows(), (std::vector<std::u16string>{u"Fresh", u"Old"}));
    // A copy, not a reference: the edit below changes the world and its rows, and the old seed is
    // still needed for comparison.
    const App::WorldEntry fresh = *m_menu.m_startGame.m_rows[0]->m_entry;
    EXPECT_EQ(fresh.m_port, 1);
    // The seed field was left alone, so the form made up 16 characters itself, printable ones
    // without the space.
    EXPECT_EQ(fresh.m_seedText.size(), 16u);
    for (char16_t c : fresh.m_seedText) {
        EXPECT_TRUE(c >= u'!' && c <= u'~');
    }
    EXPECT_EQ(fresh.m_userPassword, Util::PasswordDigest::FromPassword(u"pw"));

    // Edit: a new name moves the folder; untouched password fields keep both passwords.
    Click(m_menu, m_menu.m_startGame.m_edit);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainEditGame);
    // The field shows a placeholder instead of the password, of which just a digest is kept.
    // Saving with the placeholder untouched is what preserves the old digest.
    EXPECT_EQ(m_menu.m_newGame.m_joinPassword.m_textValue, App::CMMNewGame::kPasswordPlaceholder);
    m_menu.m_newGame.m_name.SetText(u"Renamed");
    Click(m_menu, m_menu.m_newGame.m_confirm);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainStartGame);
    EXPECT_FALSE(fs::exists(Folder(u"Fresh")));
    ASSERT_TRUE(fs::exists(Folder(u"Renamed") / "info"));
    // Coming back from the edit keeps the selection on the edited world.
    const App::WorldEntry& renamed = *m_menu.m_startGame.m_rows[m_menu.m_startGame.m_selection]->m_entry;
    EXPECT_EQ(renamed.m_name, u"Renamed");
    // The seed must survive the rename, or the same folder would describe a different world.
    EXPECT_EQ(renamed.m_seedText, fresh.m_seedText);
    EXPECT_EQ(renamed.m_userPasswordFlag, 1);
    EXPECT_EQ(renamed.m_userPassword, Util::PasswordDigest::FromPassword(u"pw"));
    EXPECT_EQ(renamed.m_joinPassword, Util::PasswordDigest::FromPassword(u"join"));

    // Play: the selected world is hosted in the same frame.
    int32_t result = 0;
    EXPECT_TRUE(Click(m_menu, m_menu.m_startGame.m_play, &result));
    EXPECT_EQ(result, App::CMainMenu::kHostCode);
    EXPECT_EQ(Worlds().m_selected->m_name, u"Renamed");
}

// The form's option box is kept outside its list of rows, so the list's release does not reach it.
TEST_F(WorldPagesTest, ReleasingTheMenuReleasesTheNewGameFormsOptionBox)
{
    const UI::CUISprite& box = m_menu.m_newGame.m_option.m_box;
    constexpr uint32_t kRendererMaterial = 99;  // not one of the sprite's own variants: its renderer's material
    // Makes sure there is a material to lose; without this the last check would pass on a box that
    // never had one.
    ASSERT_NE(box.MaterialOf(kRendererMaterial), nullptr);
    // TearDown calls Release again, so a second release has to be harmless. The menu object itself
    // lives on, which keeps the reference to the box valid.
    m_menu.Release();
    EXPECT_EQ(box.MaterialOf(kRendererMaterial), nullptr);
}

}  // namespace

/*
 * Drives the join-game, add-server and edit-server pages of the main menu frame by frame and
 * checks what they show and what they leave in the server list. The list is reached through
 * App::CGameInfo::Get() and so outlives a single test, which is why set-up empties it. A test then
 * fills it with AddServer or through the form, opens a page and clicks its controls. The
 * reachability test uses real loopback sockets and steps frames until no row is waiting, while the
 * dots test hands a row a finished ping directly. Entries go into the list before the page is
 * opened, because the rows are built from them.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "game/game_info.h"
#include "menus/form_values.h"
#include "menus/main_menu.h"
#include "menu_test_env.h"
#include "network/net_fixture.h"
#include "network/wire_bytes.h"

namespace {

// A listener on 127.0.0.1 that greets each connection with the given bytes and waits for the peer to close.
class CScriptedHost {
public:
    // Opens the listener first and starts the thread last, so m_port is known and a client can
    // already queue in the backlog before accept runs.
    explicit CScriptedHost(std::vector<uint8_t> greeting) : m_greeting(std::move(greeting))
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is still 0 from the braces above, so the system picks a free port and parallel
        // runs do not collide.
        bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
        listen(m_fd, 4);
        socklen_t length = sizeof(address);
        // Reads back the port that was picked. It comes in network byte order, hence the ntohs
        // below.
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            pollfd entry{m_fd, POLLIN, 0};
            // Gives up after 5 s without a connection, so the join in the destructor does not hang
            // when a test never connects.
            if (poll(&entry, 1, 5000) <= 0) {
                return;
            }
            const int peer = accept(m_fd, nullptr, nullptr);
            // MSG_NOSIGNAL turns a peer that has already gone into an error return instead of a
            // SIGPIPE that would end the test program.
            send(peer, m_greeting.data(), m_greeting.size(), MSG_NOSIGNAL);
            pollfd reading{peer, POLLIN, 0};
            uint8_t scrap[64];
            // Drops whatever the peer sends. recv returns 0 once the peer closes, which ends the
            // loop, and 5 s of silence end it too. Closing right after the greeting would mix a
            // hang-up into what the client sees.
            while (poll(&reading, 1, 5000) > 0 && recv(peer, scrap, sizeof(scrap), 0) > 0) {
            }
            close(peer);
        });
    }
    // The join comes before the close because the thread still uses m_fd in poll and accept.
    // Destroying a std::thread that is still joinable would call std::terminate.
    ~CScriptedHost()
    {
        m_thread.join();
        close(m_fd);
    }
    uint16_t m_port = 0;

private:
    std::vector<uint8_t> m_greeting;
    int m_fd = -1;
    std::thread m_thread;
};

// Builds a message as an 8-byte header, the type and then the body length as 32-bit values,
// followed by a body of zeros. A length of 24 gives 32 bytes, a length of 0 just the header.
std::vector<uint8_t> MessageBytes(uint32_t type, uint32_t length)
{
    std::vector<uint8_t> bytes(8 + length, 0);
    Network::CWireWriter(bytes.data()).U32(type).U32(length);
    return bytes;
}

class ServerPagesTest : public MenusTest::MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Servers().m_entries.clear();
        // Clearing the entries destroyed whatever this pointed at, so it is reset before the menu
        // can follow it.
        Servers().m_selected = nullptr;
        // Saved as well, so that the stored list is as empty as the one in memory when the menu
        // loads.
        Servers().Save();
        m_menu.Init();
        m_menu.Load();
    }
    // Undoes set-up in reverse: the menu is released while the base environment still stands.
    void TearDown() override
    {
        m_menu.Release();
        MenuTest::TearDown();
    }

    static App::CGameServerList& Servers() { return App::CGameInfo::Get().m_serverList; }

    static void AddServer(const std::u16string& name, const std::u16string& address, uint16_t port)
    {
        App::ServerEntry entry;
        entry.m_name = name;
        entry.m_address = address;
        entry.m_port = port;
        entry.m_userName = u"Player";
        Servers().m_entries.push_back(entry);
        Servers().Save();
    }

    // The index must be below m_rowCount, and the reference is good only as long as the page keeps
    // its rows.
    App::CMMJoinGame::ServerData& Row(size_t index) { return *m_menu.m_joinGame.m_rows[index]; }

    // Frames until no row waits any more (at most about 8 s: a silent host is given up after 3 s).
    bool WaitForAnswers()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < deadline) {
            // One frame runs before any state is read. With no rows at all the first pass finds
            // nothing waiting and returns true.
            Step(m_menu);
            bool waiting = false;
            for (size_t i = 0; i < m_menu.m_joinGame.m_rowCount; ++i) {
                waiting = waiting || Row(i).m_state == App::CMMJoinGame::kWaiting;
            }
            if (!waiting) {
                return true;
            }
            // Leaves time for the pings to progress instead of spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    App::CMainMenu m_menu;
};

TEST_F(ServerPagesTest, RowsShowAnsweringHostsOnlineAndEveryOtherServerUnreachable)
{
    NetTest::TestHost host(6);
    ASSERT_NE(host.port, 0);
    // The scripted host sends a ping header with no body and then a server info message with 24
    // zero bytes: 8 + 32 = 40 bytes in one go. The connection succeeds, yet the row must not count
    // this as an answer.
    std::vector<uint8_t> overlong = MessageBytes(Network::kMsgPing, 0);
    const std::vector<uint8_t> info = MessageBytes(Network::kMsgServerInfo, 24);
    overlong.insert(overlong.end(), info.begin(), info.end());
    CScriptedHost liar(overlong);
    NetTest::TestHost closed;
    const uint16_t closedPort = closed.port;
    // The port was really bound a moment ago and now has no listener, so connecting to it fails
    // without guessing at an unused number.
    closed.server.Stop();

    AddServer(u"Live", u"127.0.0.1", host.port);
    AddServer(u"Closed", u"127.0.0.1", closedPort);
    AddServer(u"Typo", u"no such host!", 16555);
    AddServer(u"Liar", u"127.0.0.1", liar.m_port);
    m_menu.Open(App::kMainJoinGame);
    ASSERT_EQ(m_menu.m_joinGame.m_rowCount, 4u);
    ASSERT_TRUE(WaitForAnswers());

    const App::CMMJoinGame::ServerData& live = Row(0);
    EXPECT_EQ(live.m_state, App::CMMJoinGame::kAnswered);
    EXPECT_EQ(live.m_statusText.m_key, App::CMMJoinGame::kOnlineKey);
    // The dots depend on how fast this machine answered; their table is checked on its own.
    EXPECT_EQ(live.m_row.m_values[0].text,
              MenusTest::TextOf(App::CMMJoinGame::kOnlineKey) + u" (" + std::u16string(live.m_bars, u'.') + u")");
    // The 6 is the number the live host was constructed with, so this text can only come from its
    // answer.
    EXPECT_EQ(live.m_row.m_values[1].text, u"1/6");
    EXPECT_EQ(live.m_row.m_lines[1].text, u"127.0.0.1:" + App::DecimalText(host.port));
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Row(i).m_state, App::CMMJoinGame::kNoAnswer);
        EXPECT_EQ(Row(i).m_row.m_values[0].text, MenusTest::TextOf(App::CMMJoinGame::kNoAnswerKey));
    }
    // Joining the selected server: the connecting page reports the join exit in the next frame.
    int32_t result = 0;
    EXPECT_TRUE(Click(m_menu, m_menu.m_joinGame.m_join, &result));
    EXPECT_EQ(m_menu.m_currentPageId, App::kMainConnecting);
    EXPECT_EQ(result, App::CMainMenu::kJoinCode);
    // No row was picked in this test, yet the first entry is the one joined: the page starts out
    // with row 0 selected.
    EXPECT_EQ(Servers().m_selected, &Servers().m_entries.front());
}

TEST_F(ServerPagesTest, TheDotsOfAnAnswerFollowItsPing)
{
    // The values sit on both sides of the two steps: 62 still gives three dots and 63 gives two,
    // 187 still gives two and 188 gives one. However slow the answer, one dot remains, as 4000
    // shows.
    const struct {
        uint32_t ping;
        uint8_t bars;
    } cases[] = {{0, 3}, {62, 3}, {63, 2}, {125, 2}, {187, 2}, {188, 1}, {250, 1}, {4000, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ping);
        App::CMMJoinGame::ServerData row;
        row.m_ping = std::make_unique<App::CMMJoinGame::PingRequest>();
        row.m_ping->m_answer.m_pingMilliseconds = c.ping;
        std::promise<int> answered;
        row.m_ping->m_task.Assign(answered.get_future());
        // The promise is fulfilled before Update runs, so the row finds a finished task and takes
        // the ping set above without any network.
        answered.set_value(1);
        row.Update();
        EXPECT_EQ(row.m_bars, c.bars);
    }
}

TEST_F(ServerPagesTest, AddingSelectsTheNewLastRowAndRemovingTheLastSelectsTheOneBefore)
{
    m_menu.Open(App::kMainJoinGame);
    // With an empty list there is nothing to join, edit or remove.
    for (const UI::CUIButton* pButton : {&m_menu.m_joinGame.m_join, &m_menu.m_joinGame.m_edit,
                                         &m_menu.m_joinGame.m_remove}) {
        EXPECT_EQ(pButton->m_state, UI::kStateDisabled);
    }
    App::CMMAddServer& form = m_menu.m_addServer;
    for (const char16_t* name : {u"First", u"Second"}) {
        Click(m_menu, m_menu.m_joinGame.m_add);
        ASSERT_EQ(m_menu.m_currentPageId, App::kMainAddServer);
        EXPECT_EQ(form.m_port.m_textValue, u"16555");
        form.m_name.SetText(name);
        form.m_address.SetText(u"127.0.0.1");
        form.m_user.SetText(u"Player");
        Click(m_menu, form.m_confirm);
        ASSERT_EQ(m_menu.m_currentPageId, App::kMainJoinGame);
        // The new entry goes to the end, so the selected row is 0 after the first pass and 1 after
        // the second.
        EXPECT_EQ(m_menu.m_joinGame.m_selectedRow, static_cast<int32_t>(Servers().m_entries.size()) - 1);
    }
    // Row 1, "Second", is still selected from the loop. Once it is gone row 1 no longer exists, so
    // the selection has to fall back to row 0.
    Click(m_menu, m_menu.m_joinGame.m_remove);
    Click(m_menu, m_menu.m_confirm.m_yes);
    ASSERT_EQ(m_menu.m_currentPageId, App::kMainJoinGame);
    ASSERT_EQ(Servers().m_entries.size(), 1u);
    EXPECT_EQ(Servers().m_entries.front().m_name, u"First");
    EXPECT_EQ(m_menu.m_joinGame.m_selectedRow, 0);
}

TEST_F(ServerPagesTest, TheServerFormChecksPasswordsAndStoresOnlyDigests)
{
    App::ServerEntry locked;
    locked.m_name = u"Locked";
    locked.m_address = u"127.0.0.1";
    locked.m_userName = u"Player";
    locked.m_userPasswordFlag = 1;
    locked.m_userPassword = Util::PasswordDigest::FromPassword(u"right");
    locked.m_joinPasswordFlag = 1;
    locked.m_joinPassword = Util::PasswordDigest::FromPassword(u"door");
    Servers().m_entries.push_back(locked);
    Servers().Save();
    App::CMMAddServer& form = m_menu.m_addServer;
    struct Case {
        const char* what;
        // The page to open, and for a refused form also the page its notice must lead back to.
        int32_t page;
        std::u16string name;
        std::u16string user;
        std::u16string port;
        std::u16string current;
        std::u16string password;
        std::u16string confirmation;
        uint64_t refusal;  // the notice's key, 0 when the form is taken
    };
    const Case cases[] = {
        {"a confirmation that differs", App::kMainAddServer, u"New", u"Me", u"1", u"", u"a", u"b",
         App::CMMAddServer::kMismatchKey},
        {"only a wrong current password", App::kMainEditServer, u"Locked", u"Player", u"1", u"wrong", u"", u"",
         App::CMMAddServer::kWrongPasswordKey},
        {"no user name", App::kMainAddServer, u"Nameless", u"", u"1", u"", u"", u"", 0},
        {"no server name", App::kMainAddServer, u"", u"Me", u"1", u"", u"", u"", 0},
        {"a port past 16 bits", App::kMainAddServer, u"Wide", u"Me", u"70000", u"", u"", u"", 0},
        {"an emptied port", App::kMainAddServer, u"Zero", u"Me", u"", u"", u"", u"", 0},
        {"the right current password alone", App::kMainEditServer, u"Locked", u"Player", u"16555", u"right", u"",
         u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken afresh for each case, as the earlier ones may have changed the list. The locked
        // entry stays at the front because additions go to the end.
        Servers().m_selected = &Servers().m_entries.front();
        m_menu.Open(c.page);
        form.m_name.SetText(c.name);
        form.m_address.SetText(u"127.0.0.1");
        form.m_user.SetText(c.user);
        form.m_port.SetText(c.port);
        form.m_currentPassword.SetText(c.current);
        form.m_password.SetText(c.password);
        form.m_confirmation.SetText(c.confirmation);
        Click(m_menu, form.m_confirm);
        if (c.refusal != 0) {
            EXPECT_EQ(m_menu.m_currentPageId, App::kMainNotice);
            EXPECT_EQ(m_menu.m_request.m_messageKey, c.refusal);
            EXPECT_EQ(m_menu.m_request.m_yesPage, c.page);
        } else {
            // Leaving for the list does not mean something was stored: the cases without a user
            // name or a server name end here too and add nothing.
            EXPECT_EQ(m_menu.m_currentPageId, App::kMainJoinGame);
        }
    }
    std::vector<std::u16string> names;
    for (const App::ServerEntry& entry : Servers().m_entries) {
        names.push_back(entry.m_name);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Locked", u"Wide", u"Zero"}));
    const App::ServerEntry& edited = Servers().m_entries.front();
    // The right current password with both new fields empty removes the user password, so the flag
    // went from 1 to 0.
    EXPECT_EQ(edited.m_userPasswordFlag, 0);
    EXPECT_EQ(edited.m_joinPassword, Util::PasswordDigest::FromPassword(u"door"));  // the placeholder kept it
    // The port keeps its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(std::next(Servers().m_entries.begin())->m_port, 4464);
    // An emptied port field is stored as 0 and does not fall back to the default 16555.
    EXPECT_EQ(Servers().m_entries.back().m_port, 0);
}

}  // namespace

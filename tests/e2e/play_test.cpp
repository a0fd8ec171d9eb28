// The whole game played as people play it: three copies of the real program, each on a virtual X display of its
// own. The menus are driven with xdotool through the windows; play inside the world goes through the input replay
// file of each game, which feeds the same input layer. One player hosts a new world from the menus, two join it
// through the join page on 127.0.0.1 with their own names; everybody walks and jumps; one chats a line that the
// others receive; far from any beacon the signal is lost until death, and the dead player respawns; the joined
// players leave, and the host keeps their player and inventory files; the host leaves the game (which saves the
// world), quits, starts again and plays the saved world, which holds the same blocks. Pictures of every stage go to
// build/e2e/ for people to look at.
//
// The game's frame log paces the input: a press is held for a few of the program's own frames, so a loaded machine
// only makes the test slower, never lets a press fall between two frames.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "player/player_file.h"
#include "player/player_interface.h"
#include "support/game_process.h"
#include "support/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Upper bounds only, for a loaded 2-core machine running three software-rendered games.
constexpr auto kStartLimit = 300s;
constexpr auto kStepLimit = 300s;
constexpr auto kExitLimit = 120s;
// Without any signal the loss takes 90 s of play to reach its top and 15 s more to kill.
constexpr auto kDeathLimit = 400s;

// Where the menus' widgets sit in the 1280x720 window.
struct Point {
    int x;
    int y;
};
// A few pixels around a point, where a page shows something light (a frame's border, a ticked box) and the pages
// before it show nothing.
struct Probe {
    Point at;
    int radius = 3;
};
constexpr Probe kMainPageShown{{375, 350}};
constexpr Probe kListPageShown{{51, 400}};
constexpr Probe kNewWorldShown{{1181, 264}};
constexpr Probe kAddServerShown{{705, 184}};
constexpr Probe kPauseShown{{375, 500}};
constexpr Probe kPauseResume{{375, 380}};  // the pause page has it, its leave question not
// The left edge of the signal-lost page's respawn frame, from its top to its bottom: a grey band of the picture may
// cover any one height of it, never all.
constexpr int kRespawnFrameLeft = 451;
constexpr int kRespawnFrameTop = 450;
constexpr int kRespawnFrameBottom = 490;
constexpr Point kRespawn{640, 470};
constexpr Point kMainStart{640, 350};
constexpr Point kMainJoin{640, 410};
constexpr Point kMainQuit{640, 530};
constexpr Point kWorldsNew{1143, 680};
constexpr Point kWorldsPlay{1222, 680};
constexpr Point kWorldsFirstRow{640, 117};
constexpr Point kNewWorldName{950, 133};
constexpr Point kNewUserName{950, 200};
constexpr Point kNewOpen{1192, 264};
constexpr Point kNewPort{950, 302};
constexpr Point kNewCreate{1193, 680};
constexpr Point kServersAdd{1144, 680};
constexpr Point kServersJoin{1222, 680};
constexpr Point kServersFirstRow{640, 117};
constexpr Point kServerName{950, 133};
constexpr Point kServerAddress{950, 184};
constexpr Point kServerPort{950, 201};
constexpr Point kServerUserName{950, 235};
constexpr Point kServerAddButton{1197, 680};
constexpr Point kPauseLeave{640, 500};
constexpr Point kConfirmYes{640, 440};

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// One player: the game on its own display, with its own game-data folder, frame log and debug log.
class CPlayer {
public:
    CPlayer(std::string name, const std::filesystem::path& dataFolder) : m_name(std::move(name)), m_data(dataFolder)
    {
        std::filesystem::create_directories(m_data);
    }

    // The game's logs stay beside the pictures, for whoever looks into a failure.
    ~CPlayer()
    {
        Stop();
        std::error_code error;
        for (int run = 1; run <= m_runs; ++run) {
            const std::string log = "game-" + std::to_string(run) + ".log";
            std::filesystem::copy_file(m_data / log, PictureFolder() / (m_name + "-" + log),
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
    }

    static std::filesystem::path PictureFolder()
    {
        const std::filesystem::path folder = TestSupport::BuildFolder() / "e2e";
        std::filesystem::create_directories(folder);
        return folder;
    }

    bool Start()
    {
        if (!m_display.Name().empty() || m_display.Start()) {
            m_frameLog = m_data / ("frames-" + std::to_string(++m_runs) + ".txt");
            m_debugLog = m_data / ("game-" + std::to_string(m_runs) + ".log");
            m_chunkDump = ChunkDump(m_runs);
            m_replay = m_data / ("input-" + std::to_string(m_runs) + ".txt");
            std::ofstream(m_replay).close();
            m_game = std::make_unique<TestSupport::CChildProcess>();
            const std::vector<std::string> env = {
                "DISPLAY=" + m_display.Name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                "XDG_DATA_HOME=" + m_data.string(), "ORRIVANE_FRAME_LOG=" + m_frameLog.string(),
                "ORRIVANE_DEBUG_LOG=1", "ORRIVANE_CHUNK_DUMP=" + m_chunkDump.string(),
                "ORRIVANE_INPUT_REPLAY=" + m_replay.string()};
            if (m_game->Start({ORRIVANE_GAME_PATH}, env, m_debugLog)) {
                return WaitForStage("menu", kStartLimit) && Focus() && ReachMainPage();
            }
        }
        return false;
    }

    void Stop()
    {
        if (m_game != nullptr && m_game->IsRunning()) {
            kill(m_game->Pid(), SIGTERM);
            m_game->Wait(kExitLimit);
        }
    }

    // The exit status once it has ended by itself; -1 when it is still running after the limit.
    int WaitForExit() { return m_game->Wait(kExitLimit); }

    std::vector<std::string> Frames() const
    {
        std::vector<std::string> stages;
        std::ifstream log(m_frameLog);
        std::string micros;
        std::string stage;
        while (log >> micros >> stage) {
            stages.push_back(stage);
        }
        return stages;
    }

    bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            if (condition()) {
                return true;
            }
            if (!m_game->IsRunning()) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    bool WaitForStage(const std::string& stage, std::chrono::seconds limit)
    {
        return WaitUntil(
            [&] {
                const std::vector<std::string> frames = Frames();
                return !frames.empty() && frames.back() == stage;
            },
            limit);
    }

    // Lets the game draw this many more frames.
    bool WaitFrames(size_t count)
    {
        const size_t target = Frames().size() + count;
        return WaitUntil([&] { return Frames().size() >= target; }, kStepLimit);
    }

    bool WaitForLog(const std::string& text, std::chrono::seconds limit)
    {
        return WaitUntil([&] { return ReadFile(m_debugLog).find(text) != std::string::npos; }, limit);
    }

    // The file a run writes its chunks to when it leaves a game (position and block digest per chunk).
    std::filesystem::path ChunkDump(int run) const { return m_data / ("chunks-" + std::to_string(run) + ".txt"); }

    // The block digest of the chunk column holding the cell in the run's chunk file; empty when it is not there.
    std::string ChunkDigest(int run, int cellX, int cellZ) const
    {
        std::istringstream lines(ReadFile(ChunkDump(run)));
        const int chunkX = cellX >= 0 ? cellX / 16 : (cellX - 15) / 16;
        const int chunkZ = cellZ >= 0 ? cellZ / 16 : (cellZ - 15) / 16;
        int x = 0;
        int y = 0;
        int z = 0;
        std::string digest;
        while (lines >> x >> y >> z >> digest) {
            if (x == chunkX && z == chunkZ) {
                return digest;
            }
        }
        return {};
    }

    // The centre of the block this player's laser struck first, as its log gives it ("x, y, z").
    std::string FirstStrike() const
    {
        const std::string log = ReadFile(m_debugLog);
        const std::string marker = "Start, (";
        const size_t at = log.find(marker);
        return at == std::string::npos ? std::string()
                                       : log.substr(at + marker.size(), log.find(')', at) - at - marker.size());
    }

    // One line for the game's input replay, read by the game at its next frame.
    bool Replay(const std::string& line)
    {
        std::ofstream file(m_replay, std::ios::app);
        file << "0 " << line << '\n';
        return file.good();
    }

    // Holds a key (by its SDL name) down for this many of the game's frames, through the replay.
    bool Hold(const std::string& key, size_t frames)
    {
        return Replay("key " + key + " down") && WaitFrames(frames) && Replay("key " + key + " up") && WaitFrames(2);
    }

    // The player id the host gave this client ("Connected: <id>" in its log), or an empty text.
    std::string PlayerId() const
    {
        const std::string log = ReadFile(m_debugLog);
        const std::string marker = "\nConnected: ";
        const size_t at = log.find(marker);
        return at == std::string::npos ? std::string() : log.substr(at + marker.size(), log.find('\n', at + 1) - at);
    }

    bool XDo(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return TestSupport::RunCommand(command, {"DISPLAY=" + m_display.Name()}) == 0;
    }

    // The window takes the keyboard (there is no window manager to give it).
    bool Focus()
    {
        m_window = TestSupport::FindWindow(m_display.Name(), "Orrivane");
        return m_window != 0 && XDo({"windowfocus", "--sync", std::to_string(m_window)}) && WaitFrames(2);
    }

    // A click the game sees as a press in one frame and a release in a later one; Click then lets it answer.
    bool Press(Point at)
    {
        return XDo({"mousemove", std::to_string(at.x), std::to_string(at.y)}) && WaitFrames(2) &&
               XDo({"mousedown", "1"}) && WaitFrames(2) && XDo({"mouseup", "1"});
    }
    bool Click(Point at) { return Press(at) && WaitFrames(3); }

    bool Key(const std::string& key)
    {
        return XDo({"keydown", key}) && WaitFrames(2) && XDo({"keyup", key}) && WaitFrames(2);
    }

    bool Type(const std::string& text) { return XDo({"type", "--delay", "40", text}) && WaitFrames(3); }

    // A text field emptied and filled: click, clear what it holds, type.
    bool Fill(Point field, const std::string& text, int clear = 0)
    {
        if (!Click(field)) {
            return false;
        }
        for (int i = 0; i < clear; ++i) {
            if (!XDo({"key", "BackSpace"})) {
                return false;
            }
        }
        return Type(text);
    }

    // Whether the window shows a pixel that passes the test near any of the probes' points (one capture).
    bool Shows(const std::vector<Probe>& probes, const std::function<bool(const uint8_t*)>& test)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint8_t> rgba = TestSupport::CaptureWindow(m_display.Name(), m_window, width, height);
        for (const Probe& probe : probes) {
            for (int y = probe.at.y - probe.radius; y <= probe.at.y + probe.radius; ++y) {
                for (int x = probe.at.x - probe.radius; x <= probe.at.x + probe.radius; ++x) {
                    if (x >= 0 && y >= 0 && x < static_cast<int>(width) && y < static_cast<int>(height) &&
                        test(&rgba[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4])) {
                        return true;
                    }
                }
            }
        }
        return false;
    }
    // A light pixel: any channel over 90.
    bool ShowsLight(const Probe& probe)
    {
        return Shows({probe}, [](const uint8_t* p) { return p[0] > 90 || p[1] > 90 || p[2] > 90; });
    }
    // A clearly blue pixel on the respawn frame's edge: the frames of the menus' buttons are light blue; the grey
    // bands and the film grain of a lost signal are not.
    bool ShowsSignalLost()
    {
        std::vector<Probe> edge;
        for (int y = kRespawnFrameTop; y <= kRespawnFrameBottom; y += 4) {
            edge.push_back(Probe{{kRespawnFrameLeft, y}, 1});
        }
        return Shows(edge, [](const uint8_t* p) { return p[2] > 150 && p[2] > p[0] + 40; });
    }

    bool WaitForLight(const Probe& probe) { return WaitUntil([&] { return ShowsLight(probe); }, kStepLimit); }
    bool WaitForDark(const Probe& probe) { return WaitUntil([&] { return !ShowsLight(probe); }, kStepLimit); }

    // Past the splash and the start screen, which wait for their sound and for any input.
    bool ReachMainPage()
    {
        return WaitUntil(
            [&] {
                if (ShowsLight(kMainPageShown)) {
                    return true;
                }
                Key("shift");
                return false;
            },
            kStartLimit);
    }

    void Picture(const std::string& stage)
    {
        TestSupport::SaveWindowPicture(m_display.Name(), m_window, PictureFolder() / (stage + "-" + m_name + ".png"));
    }

    const std::string m_name;
    const std::filesystem::path m_data;

private:
    TestSupport::CVirtualDisplay m_display;
    std::unique_ptr<TestSupport::CChildProcess> m_game;
    std::filesystem::path m_frameLog;
    std::filesystem::path m_debugLog;
    std::filesystem::path m_chunkDump;
    std::filesystem::path m_replay;
    unsigned long m_window = 0;
    int m_runs = 0;
};

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (TestSupport::RunCommand({"sh", "-c", "command -v Xvfb && command -v xdotool"}) != 0) {
            GTEST_SKIP() << "Xvfb and xdotool are needed (tools/install-deps.sh installs them)";
        }
    }

    std::filesystem::path WorldFolder(const CPlayer& host) const
    {
        return host.m_data / "orrivane" / "gamedata" / "worlds" / "E2E_World";
    }

    // Main menu, the worlds page, a new world open to others on the port, back on the worlds page.
    void CreateWorld(CPlayer& host, uint16_t port)
    {
        ASSERT_TRUE(host.Click(kMainStart));
        ASSERT_TRUE(host.WaitForLight(kListPageShown));
        ASSERT_TRUE(host.Click(kWorldsNew));
        ASSERT_TRUE(host.WaitForLight(kNewWorldShown));
        ASSERT_TRUE(host.Fill(kNewWorldName, "E2E World"));
        ASSERT_TRUE(host.Fill(kNewUserName, "Hosta"));
        ASSERT_TRUE(host.Click(kNewOpen));
        ASSERT_TRUE(host.Fill(kNewPort, std::to_string(port), 6));
        host.Picture("01-new-world");
        ASSERT_TRUE(host.Click(kNewCreate));
        ASSERT_TRUE(host.WaitUntil([&] { return std::filesystem::exists(WorldFolder(host) / "info"); }, kStepLimit))
            << "the new world was not written";
    }

    void JoinThroughTheJoinPage(CPlayer& player, uint16_t port)
    {
        ASSERT_TRUE(player.Click(kMainJoin));
        ASSERT_TRUE(player.WaitForLight(kListPageShown));
        ASSERT_TRUE(player.Click(kServersAdd));
        ASSERT_TRUE(player.WaitForLight(kAddServerShown));
        ASSERT_TRUE(player.Fill(kServerName, "Local"));
        ASSERT_TRUE(player.Fill(kServerAddress, "127.0.0.1"));
        ASSERT_TRUE(player.Fill(kServerPort, std::to_string(port), 6));
        ASSERT_TRUE(player.Fill(kServerUserName, player.m_name));
        player.Picture("03-add-server");
        ASSERT_TRUE(player.Click(kServerAddButton));
        const std::filesystem::path list = player.m_data / "orrivane" / "gamedata" / "serverlist";
        ASSERT_TRUE(player.WaitUntil([&] { return std::filesystem::file_size(list, m_error) > 0; }, kStepLimit))
            << "the server was not added";
        ASSERT_TRUE(player.Click(kServersFirstRow));
        player.Picture("04-server-list");
        ASSERT_TRUE(player.Click(kServersJoin));
    }

    // The pause menu's leave, answered yes: the game ends (on the host, saving the world) and the main page shows.
    void LeaveGame(CPlayer& player)
    {
        ASSERT_TRUE(player.Key("Escape"));
        ASSERT_TRUE(player.WaitForLight(kPauseShown)) << "the pause menu did not open";
        ASSERT_TRUE(player.Click(kPauseLeave));
        ASSERT_TRUE(player.WaitForDark(kPauseResume)) << "leaving did not ask first";
        ASSERT_TRUE(player.Click(kConfirmYes));
        ASSERT_TRUE(player.WaitForStage("menu", kStepLimit));
        ASSERT_TRUE(player.WaitForLight(kMainPageShown));
    }

    // The main page's quit, answered yes: the program ends with status 0.
    void QuitGame(CPlayer& player)
    {
        ASSERT_TRUE(player.Click(kMainQuit));
        ASSERT_TRUE(player.WaitForDark(kMainPageShown)) << "quitting did not ask first";
        ASSERT_TRUE(player.Press(kConfirmYes));
        EXPECT_EQ(player.WaitForExit(), 0);
    }

    void PlayFirstWorld(CPlayer& host)
    {
        ASSERT_TRUE(host.Click(kMainStart));
        ASSERT_TRUE(host.WaitForLight(kListPageShown));
        ASSERT_TRUE(host.Click(kWorldsFirstRow));
        ASSERT_TRUE(host.Click(kWorldsPlay));
        ASSERT_TRUE(host.WaitForStage("game", kStepLimit)) << "the hosted world never finished loading";
    }

    // A dead player's signal-lost page is answered with Respawn. A joined player's page opens again until the host's
    // answer revives the pawn, so it counts as closed only once it stays closed for a while.
    bool EnsureAlive(CPlayer& player)
    {
        return player.WaitUntil(
            [&] {
                if (player.ShowsSignalLost()) {
                    player.Click(kRespawn);
                    return false;
                }
                return player.WaitFrames(10) && !player.ShowsSignalLost();
            },
            kStepLimit);
    }

    // The files the host keeps of a player, read with the game's own readers.
    static bool ReadPlayer(const std::filesystem::path& path, Actors::PlayerRecord& record)
    {
        const std::string bytes = ReadFile(path);
        if (bytes.size() < 2) {
            return false;
        }
        const auto version = static_cast<uint16_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        return version == Actors::kPlayerFileVersion &&
               Actors::ReadPlayerRecord(std::span<const uint8_t>(data + 2, bytes.size() - 2), version, record);
    }
    static bool ReadItems(const std::filesystem::path& path, Actors::PawnItemSlots& items)
    {
        const std::string bytes = ReadFile(path);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        return Actors::ReadInventoryRecord(std::span<const uint8_t>(data, bytes.size()), items);
    }

    TestSupport::CTempFolder m_folder;
    std::error_code m_error;
};

TEST_F(PlayTest, AHostedWorldIsJoinedByTwoPlayersAndIsSavedAndPlayedAgain)
{
    const uint16_t port = TestSupport::FreeLocalPort();
    ASSERT_NE(port, 0);
    CPlayer host("Hosta", m_folder.Path() / "host");
    CPlayer bea("Bea", m_folder.Path() / "bea");
    CPlayer cid("Cid", m_folder.Path() / "cid");
    ASSERT_TRUE(host.Start()) << "the host's main menu never drew";
    ASSERT_TRUE(bea.Start()) << "the first joining player's main menu never drew";
    ASSERT_TRUE(cid.Start()) << "the second joining player's main menu never drew";
    host.Picture("00-main-menu");

    // The host makes a world from the menus and plays it.
    CreateWorld(host, port);
    if (HasFatalFailure()) {
        return;
    }
    PlayFirstWorld(host);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(host.WaitForLog("Server running on", kStepLimit));
    ASSERT_TRUE(host.WaitFrames(5));
    host.Picture("02-hosting");

    // Two players join by address, each under their own name.
    for (CPlayer* pPlayer : {&bea, &cid}) {
        JoinThroughTheJoinPage(*pPlayer, port);
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(pPlayer->WaitForStage("game", kStepLimit)) << pPlayer->m_name << " never got into the world";
        ASSERT_TRUE(pPlayer->WaitForLog("Connected: ", kStepLimit));
        ASSERT_TRUE(pPlayer->WaitFrames(5));
        pPlayer->Picture("05-joined");
    }
    EXPECT_NE(bea.PlayerId(), cid.PlayerId()) << "the host gave both players one id";
    const std::filesystem::path users = WorldFolder(host) / "users";
    EXPECT_TRUE(std::filesystem::exists(users / "Bea" / "info"));
    EXPECT_TRUE(std::filesystem::exists(users / "Cid" / "info"));

    // Everybody walks and jumps.
    for (CPlayer* pPlayer : {&host, &bea, &cid}) {
        ASSERT_TRUE(EnsureAlive(*pPlayer));
        ASSERT_TRUE(pPlayer->Hold("W", 10));
        ASSERT_TRUE(pPlayer->Hold("Space", 3));
        ASSERT_TRUE(pPlayer->Hold("D", 5));
        pPlayer->Picture("06-walked");
    }

    // Bea chats a line; the host and Cid receive it under her name.
    const std::string line = "Hello from Bea";
    ASSERT_TRUE(EnsureAlive(bea));
    ASSERT_TRUE(bea.Hold("Return", 2));
    ASSERT_TRUE(bea.Replay("text " + line));
    ASSERT_TRUE(bea.WaitFrames(3));
    ASSERT_TRUE(bea.Hold("Return", 2));
    for (CPlayer* pPlayer : {&host, &cid}) {
        EXPECT_TRUE(pPlayer->WaitForLog("Chat: Bea: " + line, kStepLimit)) << pPlayer->m_name << " never got the line";
        pPlayer->Picture("07-chat-received");
    }
    EXPECT_TRUE(bea.WaitForLog("Chat: Bea: " + line, kStepLimit)) << "Bea's own line was not shown to her";
    bea.Picture("07-chatted");

    // Nobody has placed a terminal or a beacon, so there is no signal anywhere: Cid's signal-loss level rises until
    // he dies and the signal-lost page opens; he asks to respawn and plays on.
    ASSERT_TRUE(cid.WaitUntil([&] { return cid.ShowsSignalLost(); }, kDeathLimit))
        << "Cid never lost his signal";
    cid.Picture("08-signal-lost");
    ASSERT_TRUE(EnsureAlive(cid));
    ASSERT_TRUE(cid.WaitFrames(5));
    cid.Picture("09-respawned");

    // The joined players leave; the host keeps their files.
    for (CPlayer* pPlayer : {&bea, &cid}) {
        ASSERT_TRUE(EnsureAlive(*pPlayer));
        LeaveGame(*pPlayer);
        if (HasFatalFailure()) {
            return;
        }
        pPlayer->Picture("10-left");
    }
    ASSERT_TRUE(host.WaitForLog("Disconnected: 0", kStepLimit)) << "the host still counts a joined player";
    for (const char* name : {"Bea", "Cid"}) {
        // A new player's file says (0, 258, 0); the one written on leaving says where the player stood, lower down.
        Actors::PlayerRecord record;
        EXPECT_TRUE(host.WaitUntil(
            [&] { return ReadPlayer(users / name / "player", record) && record.m_position.y < 257.0f; }, kStepLimit))
            << name << "'s player file was not written when leaving";
        EXPECT_EQ(record.m_vitals[0], 1) << name << " was saved dead";
        EXPECT_FALSE(record.m_hasRespawn) << name << " has a respawn terminal without placing one";
        Actors::PawnItemSlots items;
        ASSERT_TRUE(ReadItems(users / name / "inventory", items)) << name;
        // A new player, and one who died and respawned, holds the one Terminal in bar slot 7.
        EXPECT_EQ(items.m_bar[7].m_itemId, Actors::Terminal) << name;
        EXPECT_EQ(items.m_bar[7].m_count, 1) << name;
    }
    const std::string inventoryBefore = ReadFile(users / "Bea" / "inventory");

    // The host leaves: the world is saved; everybody quits cleanly.
    ASSERT_TRUE(EnsureAlive(host));
    LeaveGame(host);
    if (HasFatalFailure()) {
        return;
    }
    host.Picture("11-host-left");
    EXPECT_TRUE(std::filesystem::exists(WorldFolder(host) / "universe"));
    size_t chunkFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(WorldFolder(host) / "regions", m_error)) {
        chunkFiles += entry.path().extension() == ".chk" ? 1 : 0;
    }
    EXPECT_GT(chunkFiles, 0u) << "no chunk was saved";
    for (CPlayer* pPlayer : {&bea, &cid}) {
        pPlayer->Stop();
        EXPECT_EQ(pPlayer->WaitForExit(), 0) << pPlayer->m_name;
    }
    // Where everybody started, all three held the same blocks when they left.
    const std::string spawnChunk = host.ChunkDigest(1, 0, 0);
    EXPECT_FALSE(spawnChunk.empty()) << "the host did not hold the chunk where the players started";
    EXPECT_EQ(bea.ChunkDigest(1, 0, 0), spawnChunk);
    EXPECT_EQ(cid.ChunkDigest(1, 0, 0), spawnChunk);
    Actors::PlayerRecord hostRecord;
    EXPECT_TRUE(ReadPlayer(users / "Hosta" / "player", hostRecord));
    QuitGame(host);

    // The host starts again and plays the saved world.
    ASSERT_TRUE(host.Start());
    PlayFirstWorld(host);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(host.WaitFrames(5));
    host.Picture("12-saved-world-again");
    ASSERT_TRUE(EnsureAlive(host));
    LeaveGame(host);
    QuitGame(host);
    // The same blocks, and the players' items as they were.
    EXPECT_EQ(host.ChunkDigest(2, 0, 0), spawnChunk);
    EXPECT_EQ(ReadFile(users / "Bea" / "inventory"), inventoryBefore);
    Actors::PawnItemSlots hostItems;
    EXPECT_TRUE(ReadItems(users / "Hosta" / "inventory", hostItems));
    EXPECT_EQ(hostItems.m_bar[7].m_itemId, Actors::Terminal);
}

}  // namespace

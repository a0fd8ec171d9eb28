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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/utf.h"
#include "gameinfo/game_settings.h"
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

// Every game plays in the smallest window its options offer, 640 x 480, with the shortest view distance and the
// lowest quality: three software-rendered games share a small machine, and each frame costs about a quarter of one
// at 1280 x 720.
constexpr int kWindowWidth = 640;
constexpr int kWindowHeight = 480;
constexpr uint8_t kResolutionList4x3 = 2;  // the 4:3 list, whose first size is 640 x 480
constexpr uint8_t kViewDistance = 4;
constexpr uint8_t kLowestQuality = 0;

// Where the widgets sit in the window. The menus place them in pixels from the window's left, centre or right (and
// top, centre or bottom), so a place is written as such an edge and an offset from it.
struct Point {
    int x;
    int y;
};
enum class Edge { kStart, kCentre, kEnd };
constexpr int Along(Edge edge, int size, int offset)
{
    return (edge == Edge::kStart ? 0 : edge == Edge::kCentre ? size / 2 : size) + offset;
}
constexpr Point Place(Edge alongX, int x, Edge alongY, int y)
{
    return {Along(alongX, kWindowWidth, x), Along(alongY, kWindowHeight, y)};
}
constexpr Point Centred(int x, int y) { return Place(Edge::kCentre, x, Edge::kCentre, y); }
// The captions along the bottom of the list and form pages.
constexpr Point BottomRight(int x) { return Place(Edge::kEnd, x, Edge::kEnd, -40); }
// The text fields of a form: a column 500 pixels wide ending 75 from the right edge, rows down from the top.
constexpr Point FormField(int y) { return Place(Edge::kEnd, -200, Edge::kStart, y); }

// A few pixels around a point, where a page shows something light (a frame's border, a ticked box) and the pages
// before it show nothing.
struct Probe {
    Point at;
    int radius = 3;
};
constexpr Probe kMainPageShown{Centred(-265, -10)};
constexpr Probe kListPageShown{Place(Edge::kStart, 51, Edge::kCentre, 40)};
constexpr Probe kNewWorldShown{Place(Edge::kEnd, -99, Edge::kStart, 264)};
// The address field's left edge: the fields are 500 pixels wide up to 75 from the right.
constexpr Probe kAddServerShown{Place(Edge::kEnd, -575, Edge::kStart, 184)};
// Button frames' left edges on the pause page.
constexpr Point kPauseShown = Centred(-265, 140);
constexpr Point kPauseResume = Centred(-265, 20);  // the pause page has it, its leave question not
// The left edge of the signal-lost page's respawn frame (380 pixels wide, centred), from its top to its bottom: a
// grey band of the picture may cover any one height of it, never all.
constexpr Point kRespawnFrameTop = Centred(-191, 90);
constexpr int kRespawnFrameHeight = 40;
constexpr Point kRespawn = Centred(0, 110);
constexpr Point kMainStart = Centred(0, -10);
constexpr Point kMainJoin = Centred(0, 50);
constexpr Point kMainQuit = Centred(0, 170);
constexpr Point kWorldsNew = BottomRight(-137);
constexpr Point kWorldsPlay = BottomRight(-58);
constexpr Point kWorldsFirstRow = Place(Edge::kCentre, 0, Edge::kStart, 117);
constexpr Point kNewWorldName = FormField(133);
constexpr Point kNewUserName = FormField(200);
constexpr Point kNewOpen = Place(Edge::kEnd, -88, Edge::kStart, 264);
constexpr Point kNewPort = FormField(302);
constexpr Point kNewCreate = BottomRight(-87);
constexpr Point kServersAdd = BottomRight(-136);
constexpr Point kServersJoin = BottomRight(-58);
constexpr Point kServersFirstRow = kWorldsFirstRow;
constexpr Point kServerName = FormField(133);
constexpr Point kServerAddress = FormField(184);
constexpr Point kServerPort = FormField(201);
constexpr Point kServerUserName = FormField(235);
constexpr Point kServerAddButton = BottomRight(-83);
constexpr Point kPauseLeave = Centred(0, 140);
constexpr Point kConfirmYes = Centred(0, 80);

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
        ChooseSettings();
    }

    // The game's debug, frame and input logs and the X server's log stay beside the pictures, for whoever looks into
    // a failure.
    ~CPlayer()
    {
        Stop();
        std::error_code error;
        std::filesystem::copy_file(m_data / "xvfb.log", PictureFolder() / (m_name + "-xvfb.log"),
                                   std::filesystem::copy_options::overwrite_existing, error);
        for (int run = 1; run <= m_runs; ++run) {
            const std::string number = std::to_string(run);
            for (const std::string& log :
                 {"game-" + number + ".log", "frames-" + number + ".txt", "input-" + number + ".txt"}) {
                std::filesystem::copy_file(m_data / log, PictureFolder() / (m_name + "-" + log),
                                           std::filesystem::copy_options::overwrite_existing, error);
            }
        }
    }

    // build/e2e, or the folder ORRIVANE_E2E_FOLDER names (so that runs side by side keep their own).
    static std::filesystem::path PictureFolder()
    {
        const char* chosen = std::getenv("ORRIVANE_E2E_FOLDER");
        const std::filesystem::path folder =
            chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : TestSupport::BuildFolder() / "e2e";
        std::filesystem::create_directories(folder);
        return folder;
    }

    // The options chosen as a player on a small machine would choose them, saved where the game reads them at start:
    // a window of a fixed small size, the shortest view distance, the lowest quality preset.
    void ChooseSettings() const
    {
        const std::filesystem::path folder = m_data / "orrivane" / "gamedata";
        std::filesystem::create_directories(folder);
        App::CGameSettings settings(Util::Utf8ToWide((folder / "settings").string()));
        App::GeneralSettings& general = settings.m_general.m_pending;
        general.m_resizable = 0;
        general.m_resolutionList = kResolutionList4x3;
        general.m_resolution[kResolutionList4x3] = 0;
        settings.m_video.m_pending.m_viewDistance = kViewDistance;
        settings.m_video.m_pending.m_preset = kLowestQuality;
        settings.WriteQualityPreset(kLowestQuality);
        settings.CommitGeneral();
        settings.CommitVideo();
    }

    bool Start()
    {
        if (!m_display.Name().empty() || m_display.Start(1280, 720, m_data / "xvfb.log")) {
            m_frameLog = m_data / ("frames-" + std::to_string(++m_runs) + ".txt");
            m_debugLog = m_data / ("game-" + std::to_string(m_runs) + ".log");
            m_chunkDump = ChunkDump(m_runs);
            m_replay = m_data / ("input-" + std::to_string(m_runs) + ".txt");
            std::ofstream(m_replay).close();
            m_game = std::make_unique<TestSupport::CChildProcess>();
            std::vector<std::string> env = {
                "DISPLAY=" + m_display.Name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                "XDG_DATA_HOME=" + m_data.string(), "ORRIVANE_FRAME_LOG=" + m_frameLog.string(),
                "ORRIVANE_DEBUG_LOG=1", "ORRIVANE_CHUNK_DUMP=" + m_chunkDump.string(),
                "ORRIVANE_INPUT_REPLAY=" + m_replay.string()};
            // Lavapipe of Mesa 22.3.6 (Debian 12) has a race between its rasteriser threads and its queue thread: a
            // rasteriser thread can unlock a fence the queue thread has just freed, corrupting the heap, about once
            // in ten plays. With no rasteriser threads the queue thread draws alone and the race cannot happen.
            if (std::getenv("LP_NUM_THREADS") == nullptr) {
                env.emplace_back("LP_NUM_THREADS=0");
            }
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

    // The stage of the last frame: "menu", "loading", or in the world "game", "paused" or "signal-lost".
    std::string Stage() const
    {
        const std::vector<std::string> frames = Frames();
        return frames.empty() ? std::string() : frames.back();
    }

    bool WaitForStage(const std::string& stage, std::chrono::seconds limit)
    {
        return WaitUntil([&] { return Stage() == stage; }, limit);
    }

    // Whether any frame from the given one on (counted from the first) showed the signal-lost page.
    bool DiedSince(size_t frame) const
    {
        const std::vector<std::string> frames = Frames();
        return std::find(frames.begin() + static_cast<std::ptrdiff_t>(std::min(frame, frames.size())), frames.end(),
                         "signal-lost") != frames.end();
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

    // The window takes the keyboard (there is no window manager to give it), once it has the chosen size.
    bool Focus()
    {
        m_window = TestSupport::FindWindow(m_display.Name(), "Orrivane");
        uint32_t width = 0;
        uint32_t height = 0;
        return m_window != 0 &&
               WaitUntil(
                   [&] {
                       TestSupport::CaptureWindow(m_display.Name(), m_window, width, height);
                       return width == kWindowWidth && height == kWindowHeight;
                   },
                   kStepLimit) &&
               XDo({"windowfocus", "--sync", std::to_string(m_window)}) && WaitFrames(2);
    }

    // A click the game sees as a press in one frame and a release in a later one; Click then lets it answer.
    bool Press(Point at)
    {
        return XDo({"mousemove", "--window", std::to_string(m_window), std::to_string(at.x), std::to_string(at.y)}) &&
               WaitFrames(2) &&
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
    // A blue pixel on the respawn frame's edge: the frames of the menus' buttons are light blue (darkened by the
    // film grain of a lost signal, which is grey like the bands across the picture).
    bool ShowsRespawnFrame()
    {
        std::vector<Probe> edge;
        for (int y = 0; y <= kRespawnFrameHeight; y += 4) {
            edge.push_back(Probe{{kRespawnFrameTop.x, kRespawnFrameTop.y + y}});
        }
        return Shows(edge, [](const uint8_t* p) { return p[2] > 110 && p[2] > p[0] + 40; });
    }

    // Whether a button's frame runs down through the point, at some height within 16 pixels of it: a thin light-blue
    // line on 5 rows running, with no blue 4 pixels to either side. Over a world the picture may hold grey bands
    // across its whole width, the grey film grain of a lost signal or a blue sky, and none of them looks like one.
    bool ShowsFrame(Point at)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        const std::vector<uint8_t> rgba = TestSupport::CaptureWindow(m_display.Name(), m_window, width, height);
        const auto blue = [&](int x, int y) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
            return p[2] > 110 && p[2] > p[0] + 40;
        };
        const auto line = [&](int x, int y) { return blue(x, y) && !blue(x - 4, y) && !blue(x + 4, y); };
        for (int x = std::max(at.x - 3, 4); x <= std::min(at.x + 3, static_cast<int>(width) - 5); ++x) {
            int running = 0;
            for (int y = std::max(at.y - 16, 0); y <= std::min(at.y + 16, static_cast<int>(height) - 1); ++y) {
                running = line(x, y) ? running + 1 : 0;
                if (running == 5) {
                    return true;
                }
            }
        }
        return false;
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
    // Once the pause menu is open, a death no longer opens the signal-lost page.
    void LeaveGame(CPlayer& player)
    {
        ASSERT_TRUE(WhileAlive(player, [&] {
            return player.Key("Escape") &&
                   player.WaitUntil([&] { return player.Stage() != "game"; }, kStepLimit) &&
                   player.Stage() == "paused";
        })) << "the pause menu did not open";
        ASSERT_TRUE(player.WaitUntil([&] { return player.ShowsFrame(kPauseShown); }, kStepLimit))
            << "the pause menu is not drawn";
        ASSERT_TRUE(player.Click(kPauseLeave));
        ASSERT_TRUE(player.WaitUntil([&] { return !player.ShowsFrame(kPauseResume); }, kStepLimit))
            << "leaving did not ask first";
        ASSERT_TRUE(player.Click(kConfirmYes));
        ASSERT_TRUE(player.WaitForStage("menu", kStepLimit));
        ASSERT_TRUE(player.WaitForLight(kMainPageShown));
    }

    // The main page's quit, answered yes: the program ends with status 0.
    void QuitGame(CPlayer& player)
    {
        ASSERT_TRUE(player.Click(kMainQuit));
        ASSERT_TRUE(player.WaitForDark(kMainPageShown)) << "quitting did not ask first";
        // The game may end before the button's release, so only its end tells that the press arrived.
        player.Press(kConfirmYes);
        EXPECT_EQ(player.WaitForExit(), 0);
    }

    void PlayFirstWorld(CPlayer& host)
    {
        ASSERT_TRUE(host.Click(kMainStart));
        ASSERT_TRUE(host.WaitForLight(kListPageShown));
        ASSERT_TRUE(host.Click(kWorldsFirstRow));
        ASSERT_TRUE(host.Click(kWorldsPlay));
        // The world runs on under the pause menu, so a host may have been saved dead: it comes back on the
        // signal-lost page.
        ASSERT_TRUE(host.WaitUntil(
            [&] {
                const std::string stage = host.Stage();
                return stage == "game" || stage == "signal-lost";
            },
            kStepLimit))
            << "the hosted world never finished loading";
    }

    // A dead player's signal-lost page is answered with Respawn. A joined player's page opens again until the host's
    // answer revives the pawn, so it counts as closed only once it stays closed for a while.
    bool EnsureAlive(CPlayer& player)
    {
        return player.WaitUntil(
            [&] {
                if (player.Stage() == "signal-lost") {
                    player.Click(kRespawn);
                    return false;
                }
                const size_t from = player.Frames().size();
                return player.WaitFrames(10) && !player.DiedSince(from);
            },
            kStepLimit);
    }

    // An action of a living player. Without a signal source a pawn dies about every 105 s of play, at any moment;
    // when it died during the action, it respawns and the action is done again.
    bool WhileAlive(CPlayer& player, const std::function<bool()>& action)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!EnsureAlive(player)) {
                return false;
            }
            const size_t from = player.Frames().size();
            const bool done = action();
            if (!player.DiedSince(from)) {
                return done;
            }
        }
        return false;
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
        ASSERT_TRUE(WhileAlive(*pPlayer, [&] {
            return pPlayer->Hold("W", 10) && pPlayer->Hold("Space", 3) && pPlayer->Hold("D", 5);
        }));
        pPlayer->Picture("06-walked");
    }

    // Bea chats a line; the host and Cid receive it under her name.
    const std::string line = "Hello from Bea";
    ASSERT_TRUE(WhileAlive(bea, [&] {
        return bea.Hold("Return", 2) && bea.Replay("text " + line) && bea.WaitFrames(3) && bea.Hold("Return", 2);
    }));
    for (CPlayer* pPlayer : {&host, &cid}) {
        EXPECT_TRUE(pPlayer->WaitForLog("Chat: Bea: " + line, kStepLimit)) << pPlayer->m_name << " never got the line";
        pPlayer->Picture("07-chat-received");
    }
    EXPECT_TRUE(bea.WaitForLog("Chat: Bea: " + line, kStepLimit)) << "Bea's own line was not shown to her";
    bea.Picture("07-chatted");

    // Nobody has placed a terminal or a beacon, so there is no signal anywhere: Cid's signal-loss level rises until
    // he dies and the signal-lost page opens; he asks to respawn and plays on.
    ASSERT_TRUE(cid.WaitForStage("signal-lost", kDeathLimit)) << "Cid never lost his signal";
    EXPECT_TRUE(cid.WaitUntil([&] { return cid.ShowsRespawnFrame(); }, kStepLimit))
        << "the signal-lost page does not show its Respawn button";
    cid.Picture("08-signal-lost");
    ASSERT_TRUE(EnsureAlive(cid));
    ASSERT_TRUE(cid.WaitFrames(5));
    cid.Picture("09-respawned");

    // The joined players leave; the host keeps their files.
    for (CPlayer* pPlayer : {&bea, &cid}) {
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
        // Cid left soon after respawning; Bea may have died in the pause menu, where the world runs on.
        if (std::string_view(name) == "Cid") {
            EXPECT_EQ(record.m_vitals[0], 1) << name << " was saved dead";
        }
        EXPECT_FALSE(record.m_hasRespawn) << name << " has a respawn terminal without placing one";
        Actors::PawnItemSlots items;
        ASSERT_TRUE(ReadItems(users / name / "inventory", items)) << name;
        // A new player, and one who died and respawned, holds a Terminal in bar slot 7. A dead player's items drop
        // where the pawn died, near the spawn, so one who respawns there may have picked up the others' Terminals.
        EXPECT_EQ(items.m_bar[7].m_itemId, Actors::Terminal) << name;
        EXPECT_GE(items.m_bar[7].m_count, 1) << name;
    }
    const std::string inventoryBefore = ReadFile(users / "Bea" / "inventory");

    // The host leaves: the world is saved; everybody quits cleanly.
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
    // Where everybody started, all three held the same blocks when they left. The host went on changing grass and
    // water on its own after the others had gone, so the chunk dumps count those cells alike with what they become.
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

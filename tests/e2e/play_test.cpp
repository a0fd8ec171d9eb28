// The whole game played as people play it: three copies of the real program, each on a virtual X display of its
// own. The menus are driven with xdotool through the windows; play inside the world goes through the input replay
// file of each game, which feeds the same input layer. One player hosts a new world from the menus, two join it
// through the join page on 127.0.0.1 with their own names. The host places his terminal, crafts planks on the
// inventory screen, places a storage block and puts the planks in, breaks the block under his feet and picks up what
// it dropped; with the others in the world he breaks another block, and they see it vanish. Far from any beacon, one
// player's signal is lost until death, he respawns at the start and places there the terminal he comes back with;
// everybody walks and jumps; one chats a line that the others receive; the joined players leave, and the host keeps
// their player and inventory files; the host leaves the game (which saves the world), quits, starts again and plays
// the saved world, which holds the same blocks and the planks in the storage (read with the game's own readers, and
// seen on the storage screen). Pictures of every stage go to build/e2e/ for people to look at.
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
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/utf.h"
#include "player/player_file.h"
#include "player/player_interface.h"
#include "support/game_process.h"
#include "support/small_view.h"
#include "support/temp_folder.h"
#include "world/block_cell.h"
#include "world/chunk_coding.h"
#include "world/chunk_file.h"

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
constexpr int kWindowWidth = TestSupport::kSmallWindowWidth;
constexpr int kWindowHeight = TestSupport::kSmallWindowHeight;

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
// The captions along the bottom of the list and form pages: a line of size-8 text, 31.5 pixels tall, 35 from the
// bottom edge.
constexpr Point BottomRight(int x) { return Place(Edge::kEnd, x, Edge::kEnd, -50); }
// The text fields of a form: a column 500 pixels wide ending 105 from the right edge (the forms are taller than
// their lists at this size, so a scrollbar takes 30 pixels), rows down from the top, 39 pixels apart.
constexpr Point FormField(int y) { return Place(Edge::kEnd, -200, Edge::kStart, y); }

// A few pixels around a point, where a page shows something light (a frame's border, a ticked box) and the pages
// before it show nothing.
struct Probe {
    Point at;
    int radius = 3;
};
constexpr Probe kMainPageShown{Centred(-265, -10)};
constexpr Probe kListPageShown{Place(Edge::kStart, 51, Edge::kCentre, 40)};
// The world name field's right edge; the address field's right edge.
constexpr Probe kNewWorldShown{Place(Edge::kEnd, -106, Edge::kStart, 141)};
constexpr Probe kAddServerShown{Place(Edge::kEnd, -106, Edge::kStart, 236)};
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
constexpr Point kWorldsNew = BottomRight(-227);
constexpr Point kWorldsPlay = BottomRight(-78);
constexpr Point kWorldsFirstRow = Place(Edge::kCentre, 0, Edge::kStart, 117);
constexpr Point kNewWorldName = FormField(141);
constexpr Point kNewSeed = FormField(180);
constexpr Point kNewUserName = FormField(275);
// Below the list's foot until the list is turned down two wheel notches (40 pixels each): the open-to-others box
// then at 330, the join password's field showing its top at the foot.
constexpr Point kNewFormList = Place(Edge::kCentre, 0, Edge::kStart, 240);
constexpr int kNewFormNotches = 2;
constexpr Point kNewOpen = Place(Edge::kEnd, -118, Edge::kStart, 330);
// The join password's field shows its top at the list's foot; Tab from there scrolls the port's field into view.
constexpr Point kNewJoinPassword = FormField(362);
constexpr Point kNewCreate = BottomRight(-115);
constexpr Point kServersAdd = BottomRight(-223);
constexpr Point kServersJoin = BottomRight(-76);
constexpr Point kServersFirstRow = kWorldsFirstRow;
constexpr Point kServerName = FormField(141);
constexpr Point kServerAddress = FormField(236);
constexpr Point kServerPort = FormField(275);
constexpr Point kServerUserName = FormField(332);
constexpr Point kServerAddButton = BottomRight(-100);
constexpr Point kPauseLeave = Centred(0, 140);
constexpr Point kConfirmYes = Centred(0, 80);
// The screens of items in the world, at 640 x 480. The inventory screen: a grid of 46.25-pixel slots 20 pixels from
// the left and 52.5 from the top, 5 apart, and the crafting column 32.5 pixels from the right. The storage screen:
// the inventory grid with 44-pixel slots, and the storage grid 20 pixels to its right.
constexpr Point kInventorySecondSlot = Place(Edge::kStart, 94, Edge::kStart, 76);
constexpr Point kFirstRecipe = Place(Edge::kEnd, -56, Edge::kStart, 76);
constexpr Point kStorageScreenSecondSlot = Place(Edge::kStart, 91, Edge::kStart, 75);
constexpr Point kStorageFirstSlot = Place(Edge::kStart, 352, Edge::kStart, 75);

// The world's seed, so that every run plays the same land: the players start on it, and 20 blocks east of the start,
// away from them, a player can break the top block and place one on the top of the next one north.
constexpr const char* kSeed = "E2E 0";
constexpr int kLevelX = 20;
constexpr int kLevelZ = 0;
// A terminal gives signal only within 12 blocks, but the signal-loss level rises more slowly the nearer a player is
// to one, up to 384 blocks away: 20 blocks from the host's terminal it takes some 20 minutes to reach its top. The
// player who is to lose his signal plays well beyond that, west of it.
constexpr float kSourceNearness = 384.0f;
constexpr float kFarX = kLevelX - kSourceNearness - 32.0f;
// Views, in radians: the pitch from level (down is negative) and the yaw from north (east is a quarter turn).
constexpr double kQuarterTurn = 1.5707963;
constexpr double kGroundInFront = -0.87;  // 50 degrees down: a standing player's eye meets the next block's top
constexpr double kGroundBeside = -0.79;   // 45 degrees down: from that hole, the top of the ground beside it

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
        TestSupport::ChooseSmallestView(m_data);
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

    // The stage of every frame so far. A frame's line goes on after its stage (the game state, the pawn's state and
    // where it stands), which LastFrame gives whole.
    std::vector<std::string> Frames() const
    {
        std::vector<std::string> stages;
        std::ifstream log(m_frameLog);
        std::string line;
        while (std::getline(log, line)) {
            std::istringstream words(line);
            std::string micros;
            std::string stage;
            if (words >> micros >> stage) {
                stages.push_back(stage);
            }
        }
        return stages;
    }
    std::string LastFrame() const
    {
        std::ifstream log(m_frameLog);
        std::string line;
        std::string last;
        while (std::getline(log, line)) {
            last = line.empty() ? last : line;
        }
        return last;
    }

    // The signal strength the local pawn measured at the last frame ("signal=" in its line), 0 without one.
    double Signal() const { return LastFrameValue(" signal=", 0.0); }
    // The local pawn's signal-loss level at the last frame ("level=" in its line), 1 without one. Above 0 the
    // screen shows the interference of a failing signal, whose bright bands cross whatever is drawn.
    double SignalLossLevel() const { return LastFrameValue(" level=", 1.0); }

    double LastFrameValue(const char* field, double none) const
    {
        const std::string last = LastFrame();
        const size_t at = last.find(field);
        return at == std::string::npos ? none : std::atof(last.c_str() + at + std::strlen(field));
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

    // One line for the game's input replay, read by the game at its next frame.
    bool Replay(const std::string& line)
    {
        std::ofstream file(m_replay, std::ios::app);
        file << "0 " << line << '\n';
        return file.good();
    }

    // Several replay lines at once: the game reads them all in one frame.
    bool ReplayAll(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines) {
            text += "0 " + line + '\n';
        }
        std::ofstream file(m_replay, std::ios::app);
        file << text;
        return file.good();
    }

    // Where the player looks and stands, as the game logged it after the last turn; NaN before the first.
    struct View {
        double pitch = std::nan("");
        double yaw = std::nan("");
        double at[3] = {std::nan(""), std::nan(""), std::nan("")};
    };

    // Turns the view by a burst of equal mouse motions in one frame, once the motion filter has forgotten earlier
    // motion, and reads where the view points then from the game's log. The filter adds the mean of its last ten
    // samples for each motion and feeds a zero sample at the end of every frame, so a burst of ten motions of d from
    // rest adds 5.5 d, each further one d, and a lone motion only a tenth of itself. With the default look settings
    // one unit of motion turns about 0.15 degrees; the pitch stops at straight down and straight up. A pawn waiting
    // for the world around it keeps its view: the log then says the view it kept.
    bool Turn(int motionX, int motionY, int motions)
    {
        const std::string marker = "\nLook, (";
        const size_t looks = Count(ReadFile(m_debugLog), marker);
        const std::string move = "move " + std::to_string(motionX) + " " + std::to_string(motionY);
        if (!WaitFrames(12) || !ReplayAll(std::vector<std::string>(static_cast<size_t>(motions), move))) {
            return false;
        }
        const size_t frame = Frames().size();
        std::string log;
        WaitUntil(
            [&] {
                log = ReadFile(m_debugLog);
                return Count(log, marker) > looks || Frames().size() > frame + 30;
            },
            kStepLimit);
        if (Count(log, marker) == looks) {
            return false;
        }
        return std::sscanf(log.c_str() + log.rfind(marker) + marker.size(), "%lf, %lf) at (%lf, %lf, %lf",
                           &m_view.pitch, &m_view.yaw, &m_view.at[0], &m_view.at[1], &m_view.at[2]) == 5;
    }
    // Looks straight down (motionY > 0) or up: a burst that turns further than half a turn stops at the pitch's
    // limit from wherever the view pointed, and is repeated until the game says the view is there.
    bool LookStraight(int motionY)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (Turn(0, motionY, 20) && std::fabs(m_view.pitch) > 1.5707) {
                return true;
            }
        }
        return false;
    }
    // Looks straight down until the pawn stands still on the ground: a player who starts high above the ground falls
    // for a while, and before that one who arrives (or respawns) waits in the air until the ground under him is in.
    // Nothing in the world reaches that high, so a pawn still at the height where players arrive has not landed.
    bool Settle()
    {
        for (int attempt = 0; attempt < 80; ++attempt) {
            const View before = m_view;
            if (LookStraight(120) && m_view.at[1] < 257.0 && before.at[1] == m_view.at[1] &&
                before.at[0] == m_view.at[0] && before.at[2] == m_view.at[2]) {
                return true;
            }
        }
        return false;
    }
    // Where the pawn stood at the last turn of the view (x, y, z).
    const double* Where() const { return m_view.at; }
    // Turns until the view is within 3.5 degrees of the pitch and yaw, starting from straight down once the pawn
    // stands still; each turn is worked out from where the last one ended, so the exact amount a motion turns
    // matters little.
    bool Aim(double pitch, double yaw)
    {
        constexpr double kPerBurstUnit = 5.5 * 0.15 * 3.14159265 / 180.0;  // radians a burst of ten turns per unit
        if (!Settle()) {
            return false;
        }
        for (int attempt = 0; attempt < 20; ++attempt) {
            const double pitchLeft = pitch - m_view.pitch;
            const double yawLeft = std::remainder(yaw - m_view.yaw, 4.0 * kQuarterTurn);
            if (std::fabs(pitchLeft) < 0.06 && std::fabs(yawLeft) < 0.06) {
                return true;
            }
            // Mouse motion down turns the view down; to the right it turns it toward east.
            Turn(static_cast<int>(std::lround(yawLeft / kPerBurstUnit)),
                 static_cast<int>(std::lround(-pitchLeft / kPerBurstUnit)), 10);
        }
        return false;
    }
    // Aims at a point of the world from where the pawn stands, once it stands still: from its eye, 0.75 above it.
    bool AimAt(double x, double y, double z)
    {
        if (!Settle()) {
            return false;
        }
        const double east = x - m_view.at[0];
        const double north = z - m_view.at[2];
        return Aim(std::atan2(y - m_view.at[1] - 0.75, std::hypot(east, north)), std::atan2(east, north));
    }
    // Strikes where the player looks until the block there breaks (the laser stops) or the limit passes; the centre
    // of the block struck goes into struck ("x, y, z" as the log gives it).
    bool Strike(std::string& struck)
    {
        const std::string marker = "\nStart, (";
        const size_t starts = Count(ReadFile(m_debugLog), marker);
        const size_t ends = Count(ReadFile(m_debugLog), "\nEnd\n");
        if (!Replay("button left down")) {
            return false;
        }
        const bool broke = WaitUntil([&] { return Count(ReadFile(m_debugLog), "\nEnd\n") > ends; }, kStepLimit);
        // The strike this call began: the first start after the ones before it.
        const std::string log = ReadFile(m_debugLog);
        size_t at = 0;
        for (size_t i = 0; i <= starts && at != std::string::npos; ++i) {
            at = log.find(marker, i == 0 ? 0 : at + 1);
        }
        struck = at == std::string::npos ? std::string()
                                         : log.substr(at + marker.size(), log.find(')', at) - at - marker.size());
        return Replay("button left up") && WaitFrames(2) && broke;
    }
    bool StrikeBelow(std::string& struck) { return LookStraight(120) && Strike(struck); }

    // A page of items opened or closed by a key, once the frame log shows the stage that follows.
    bool Toggle(const std::string& key, const std::string& stage)
    {
        return Hold(key, 2) && WaitForStage(stage, kStepLimit) && WaitFrames(3);
    }

    bool ReplayClick(const std::string& button)
    {
        return Replay("button " + button + " down") && WaitFrames(2) && Replay("button " + button + " up") &&
               WaitFrames(2);
    }

    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++count;
        }
        return count;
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
    // The wheel turned toward the user over the point, notch after notch as quickly as a flick.
    bool WheelDown(Point at, int notches)
    {
        return XDo({"mousemove", "--window", std::to_string(m_window), std::to_string(at.x), std::to_string(at.y)}) &&
               WaitFrames(2) && XDo({"click", "--repeat", std::to_string(notches), "--delay", "10", "5"}) &&
               WaitFrames(3);
    }

    bool Key(const std::string& key)
    {
        return XDo({"keydown", key}) && WaitFrames(2) && XDo({"keyup", key}) && WaitFrames(2);
    }

    bool Type(const std::string& text) { return XDo({"type", "--delay", "40", text}) && WaitFrames(3); }

    // A text field emptied and filled: click, clear what it holds, type.
    // Into the field at the point, or into the field being edited without a point.
    bool Fill(std::optional<Point> field, const std::string& text, int clear = 0)
    {
        if (field.has_value() && !Click(*field)) {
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
    View m_view;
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
        ASSERT_TRUE(host.Fill(kNewSeed, kSeed));
        ASSERT_TRUE(host.Fill(kNewUserName, "Hosta"));
        ASSERT_TRUE(host.WheelDown(kNewFormList, kNewFormNotches));
        ASSERT_TRUE(host.Click(kNewOpen));
        ASSERT_TRUE(host.Click(kNewJoinPassword));
        ASSERT_TRUE(host.XDo({"key", "Tab"}) && host.WaitFrames(3));
        ASSERT_TRUE(host.Fill(std::nullopt, std::to_string(port), 6));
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
        player.Picture("09-add-server");
        ASSERT_TRUE(player.Click(kServerAddButton));
        const std::filesystem::path list = player.m_data / "orrivane" / "gamedata" / "serverlist";
        ASSERT_TRUE(player.WaitUntil([&] { return std::filesystem::file_size(list, m_error) > 0; }, kStepLimit))
            << "the server was not added";
        ASSERT_TRUE(player.Click(kServersFirstRow));
        player.Picture("10-server-list");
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
        })) << player.m_name << "'s pause menu did not open; last frame: " << player.LastFrame();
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

    static int Held(const Actors::PawnItemSlots& items, int32_t itemId)
    {
        int count = 0;
        for (const auto& slot : items.m_bar) {
            count += slot.m_itemId == itemId ? slot.m_count : 0;
        }
        for (const auto& slot : items.m_grid) {
            count += slot.m_itemId == itemId ? slot.m_count : 0;
        }
        return count;
    }

    static void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A chunk column of the host's saved world as the game's own chunk reader reads it: its block words and its
    // storages, by cell.
    struct SavedChunk {
        std::vector<uint32_t> m_words = std::vector<uint32_t>(kChunkCells);
        std::map<CellIndex, Actors::BlockStorageData> m_storages;
        int m_chunkX = 0;
        int m_chunkZ = 0;

        BlockCell Cell(int x, int y, int z) const
        {
            return CellFromWord(m_words[MakeCellIndex(x - m_chunkX * kChunkWidth, y, z - m_chunkZ * kChunkWidth)]);
        }
    };
    // The column holding the cell (x, z); false when its file is absent or refused.
    static bool ReadSavedChunk(const std::filesystem::path& world, int x, int z, SavedChunk& out)
    {
        out = SavedChunk{};
        out.m_chunkX = x >= 0 ? x / kChunkWidth : (x - kChunkWidth + 1) / kChunkWidth;
        out.m_chunkZ = z >= 0 ? z / kChunkWidth : (z - kChunkWidth + 1) / kChunkWidth;
        Multiverse::CChunkFile file;
        Multiverse::CChunkCoding coding;
        file.m_codingWords = &coding.m_words;
        file.m_onStorage = [&](uint16_t cell, const Actors::BlockStorageData& storage) {
            out.m_storages[cell] = storage;
        };
        const Math::VectorInt3 key{out.m_chunkX, 0, out.m_chunkZ};
        if (!file.Load(Multiverse::CChunkFile::MakePath(Util::Utf8ToWide(world.string()), key))) {
            return false;
        }
        coding.DecodeLZW([&](uint32_t cell, uint32_t word) {
            if (cell < out.m_words.size()) {
                out.m_words[cell] = word;
            }
        });
        return true;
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

    // The host makes a world from the menus and plays it. He has played there before: the world keeps his player
    // file, which puts him above the middle of a cell east of the start, away from where the others arrive, and his
    // inventory file: his Terminal (selected), a Storage block beside it and a wood log.
    CreateWorld(host, port);
    if (HasFatalFailure()) {
        return;
    }
    const std::filesystem::path users = WorldFolder(host) / "users";
    {
        Actors::PlayerRecord record;
        record.m_position = {kLevelX + 0.5f, 258.0f, kLevelZ + 0.5f};
        Actors::PawnItemSlots items;
        items.m_bar[7] = {1, Actors::Terminal};
        items.m_bar[6] = {1, Actors::Storage};
        items.m_selected = 7;
        items.m_grid[0] = {1, Actors::WoodLog};
        std::filesystem::create_directories(users / "Hosta");
        WriteFile(users / "Hosta" / "player", Actors::WritePlayerRecord(record));
        WriteFile(users / "Hosta" / "inventory", Actors::WriteInventoryRecord(items));
    }
    // Cid has played there too, and last stood far west of the start, out of reach of the host's terminal.
    {
        Actors::PlayerRecord record;
        record.m_position = {kFarX + 0.5f, 258.0f, kLevelZ + 0.5f};
        std::filesystem::create_directories(users / "Cid");
        WriteFile(users / "Cid" / "player", Actors::WritePlayerRecord(record));
    }
    PlayFirstWorld(host);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(host.WaitForLog("Server running on", kStepLimit));
    ASSERT_TRUE(host.WaitFrames(5));
    host.Picture("02-hosting");

    // Before his signal is lost, he places his terminal on the ground in front of him (north).
    ASSERT_TRUE(host.Aim(kGroundInFront, 0.0)) << "the host's view did not turn";
    ASSERT_TRUE(host.ReplayClick("right"));
    ASSERT_TRUE(host.WaitFrames(10));
    host.Picture("03-placed-terminal");
    // Until then he stood in no signal, and a creature that found him may have raised his level far: the screens
    // below are read once its interference has gone.
    ASSERT_TRUE(host.WaitUntil([&] { return host.Signal() > 0.0 && host.SignalLossLevel() == 0.0; }, kStepLimit))
        << "the host's terminal did not clear his signal loss; last frame: " << host.LastFrame();

    // On the inventory screen he crafts planks from a wood log, the first thing his hands can make of what he
    // carries, and puts them in the second slot of his inventory.
    ASSERT_TRUE(host.Toggle("I", "inventory")) << "the inventory screen did not open";
    host.Picture("04-inventory");
    EXPECT_TRUE(host.ShowsLight({kFirstRecipe})) << "no recipe is offered";
    EXPECT_FALSE(host.ShowsLight({kInventorySecondSlot})) << "the second inventory slot is not empty";
    ASSERT_TRUE(host.Click(kFirstRecipe));
    ASSERT_TRUE(host.Click(kInventorySecondSlot));
    EXPECT_TRUE(host.WaitForLight({kInventorySecondSlot})) << "the planks are not shown in the inventory";
    host.Picture("05-crafted");
    ASSERT_TRUE(host.Toggle("I", "game"));

    // He selects the Storage block beside the Terminal's slot, places it on the ground south of him, opens it and
    // puts the planks in.
    ASSERT_TRUE(host.Replay("wheel -1"));
    ASSERT_TRUE(host.Aim(kGroundInFront, 2.0 * kQuarterTurn));
    ASSERT_TRUE(host.ReplayClick("right"));
    ASSERT_TRUE(host.WaitFrames(10));
    ASSERT_TRUE(host.Toggle("F", "storage")) << "the storage screen did not open";
    host.Picture("06-storage");
    ASSERT_TRUE(host.Click(kStorageScreenSecondSlot));
    ASSERT_TRUE(host.Click(kStorageFirstSlot));
    EXPECT_TRUE(host.WaitForLight({kStorageFirstSlot})) << "the planks are not shown in the storage";
    host.Picture("07-stored");
    // The storage screen closes with the key that pauses a game (the inventory key is off on it).
    ASSERT_TRUE(host.Toggle("Escape", "game"));

    // He looks straight down at the ground he landed on and strikes it until the block breaks. He drops into the
    // hole onto what it dropped, and picks it up.
    std::string struck;
    ASSERT_TRUE(host.StrikeBelow(struck)) << "the host's block never broke";
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    ASSERT_EQ(std::sscanf(struck.c_str(), "%lf, %lf, %lf", &x, &y, &z), 3) << struck;
    ASSERT_EQ(x, kLevelX + 0.5) << "the host struck another block than the one under his feet";
    ASSERT_EQ(z, kLevelZ + 0.5) << "the host struck another block than the one under his feet";
    const int groundTop = static_cast<int>(std::floor(y));  // the highest block there, where he landed
    ASSERT_TRUE(host.WaitFrames(10));
    host.Picture("08-broke-block");

    // Two players join by address, each under their own name.
    for (CPlayer* pPlayer : {&bea, &cid}) {
        JoinThroughTheJoinPage(*pPlayer, port);
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(pPlayer->WaitForStage("game", kStepLimit)) << pPlayer->m_name << " never got into the world";
        ASSERT_TRUE(pPlayer->WaitForLog("Connected: ", kStepLimit));
        ASSERT_TRUE(pPlayer->WaitFrames(5));
        pPlayer->Picture("11-joined");
    }
    EXPECT_NE(bea.PlayerId(), cid.PlayerId()) << "the host gave both players one id";
    EXPECT_TRUE(std::filesystem::exists(users / "Bea" / "info"));
    EXPECT_TRUE(std::filesystem::exists(users / "Cid" / "info"));

    // With both players in the world, the host breaks the top of the ground east of his hole too, and they see it
    // vanish (their blocks are compared with his when they leave).
    ASSERT_TRUE(EnsureAlive(host));
    ASSERT_TRUE(host.Aim(kGroundBeside, kQuarterTurn));
    ASSERT_TRUE(host.Strike(struck)) << "the host's second block never broke";
    EXPECT_EQ(struck, std::to_string(kLevelX + 1) + ".500000, " + std::to_string(groundTop) + ".500000, " +
                          std::to_string(kLevelZ) + ".500000");
    ASSERT_TRUE(host.WaitFrames(10));
    host.Picture("12-broke-second-block");
    ASSERT_TRUE(host.LookStraight(-120));

    // Far from any terminal or beacon, Cid's signal-loss level rises until he dies (sooner when creatures find him)
    // and the signal-lost page opens; he asks to respawn, and without a terminal of his own he comes back at the
    // start, where he lands.
    ASSERT_TRUE(cid.WaitForStage("signal-lost", kDeathLimit)) << "Cid never lost his signal";
    EXPECT_TRUE(cid.WaitUntil([&] { return cid.ShowsRespawnFrame(); }, kStepLimit))
        << "the signal-lost page does not show its Respawn button";
    cid.Picture("13-signal-lost");
    ASSERT_TRUE(EnsureAlive(cid));
    ASSERT_TRUE(cid.Settle()) << "Cid did not land at the start after respawning";
    EXPECT_LT(std::hypot(cid.Where()[0], cid.Where()[2]), 8.0) << "Cid did not respawn at the start";
    cid.Picture("14-respawned");
    // The start lies beyond the reach of the host's terminal (some 50 blocks away, far below). There the level
    // rises slowly without creatures, but one that hunts a player (and a hunting creature does not age) brings it
    // to its top within a minute of play, and he would die again at any moment, even with his pause menu open to
    // leave, and be saved dead. He came back with a terminal: he places it on the ground in the cell north of the
    // one he stands in (he may stand on a cell's edge, and a block is not placed where a body is), turns his back
    // on it, and he and Bea (who arrived at the start too) play on in its signal.
    const size_t respawned = cid.Frames().size();
    // (A standing pawn's place is on the top of its ground.)
    ASSERT_TRUE(cid.AimAt(std::floor(cid.Where()[0]) + 0.5, cid.Where()[1], std::floor(cid.Where()[2]) + 1.5))
        << "Cid's view did not turn";
    ASSERT_TRUE(cid.ReplayClick("right"));
    ASSERT_TRUE(cid.WaitUntil([&] { return cid.Signal() > 0.0; }, kStepLimit))
        << "Cid has no signal after placing his terminal; last frame: " << cid.LastFrame();
    ASSERT_FALSE(cid.DiedSince(respawned)) << "Cid died before his terminal gave him a signal";
    ASSERT_TRUE(cid.Aim(0.0, 2.0 * kQuarterTurn)) << "Cid did not turn his back on his terminal";
    cid.Picture("14-placed-terminal");

    // Everybody walks and jumps. Cid, who came back from far away, walks away from where he landed.
    const std::vector<double> landed(cid.Where(), cid.Where() + 3);
    for (CPlayer* pPlayer : {&host, &bea, &cid}) {
        ASSERT_TRUE(WhileAlive(*pPlayer, [&] {
            return pPlayer->Hold("W", 10) && pPlayer->Hold("Space", 3) && pPlayer->Hold("D", 5);
        }));
        pPlayer->Picture("15-walked");
    }
    ASSERT_TRUE(cid.LookStraight(120));
    ASSERT_GT(std::hypot(cid.Where()[0] - landed[0], cid.Where()[2] - landed[2]), 0.5)
        << "Cid's walk did not move him; last frame: " << cid.LastFrame();

    // Bea chats a line; the host and Cid receive it under her name.
    const std::string line = "Hello from Bea";
    ASSERT_TRUE(WhileAlive(bea, [&] {
        return bea.Hold("Return", 2) && bea.Replay("text " + line) && bea.WaitFrames(3) && bea.Hold("Return", 2);
    }));
    for (CPlayer* pPlayer : {&host, &cid}) {
        EXPECT_TRUE(pPlayer->WaitForLog("Chat: Bea: " + line, kStepLimit)) << pPlayer->m_name << " never got the line";
        pPlayer->Picture("16-chat-received");
    }
    EXPECT_TRUE(bea.WaitForLog("Chat: Bea: " + line, kStepLimit)) << "Bea's own line was not shown to her";
    bea.Picture("16-chatted");

    // The joined players leave; the host keeps their files.
    for (CPlayer* pPlayer : {&bea, &cid}) {
        LeaveGame(*pPlayer);
        if (HasFatalFailure()) {
            return;
        }
        pPlayer->Picture("17-left");
    }
    ASSERT_TRUE(host.WaitForLog("Disconnected: 0", kStepLimit)) << "the host still counts a joined player";
    Actors::PlayerRecord cidRespawn;
    for (const char* name : {"Bea", "Cid"}) {
        // A new player's file says (0, 258, 0); the one written on leaving says where the player stood, lower down.
        Actors::PlayerRecord record;
        EXPECT_TRUE(host.WaitUntil(
            [&] { return ReadPlayer(users / name / "player", record) && record.m_position.y < 257.0f; }, kStepLimit))
            << name << "'s player file was not written when leaving";
        // Both left from within the signal of Cid's terminal.
        EXPECT_EQ(record.m_vitals[0], 1) << name << " was saved dead";
        Actors::PawnItemSlots items;
        ASSERT_TRUE(ReadItems(users / name / "inventory", items)) << name;
        if (std::string(name) == "Cid") {
            // The terminal he placed at the start is his respawn point (its block is read from the saved world
            // below): he could place it only because he came back with one.
            EXPECT_TRUE(record.m_hasRespawn) << "Cid's terminal is not his respawn point";
            EXPECT_LT(std::hypot(record.m_respawn.x, record.m_respawn.z), 10.0f) << "Cid's terminal is not at the start";
            cidRespawn = record;
            continue;
        }
        EXPECT_FALSE(record.m_hasRespawn) << name << " has a respawn terminal without placing one";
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
    host.Picture("18-host-left");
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
    // Where the host broke blocks and placed his terminal and storage, too: Bea and Cid saw the blocks vanish and
    // his blocks appear.
    const std::string changedChunk = host.ChunkDigest(1, kLevelX, kLevelZ);
    EXPECT_FALSE(changedChunk.empty()) << "the host did not hold the chunk he changed";
    EXPECT_EQ(bea.ChunkDigest(1, kLevelX, kLevelZ), changedChunk);
    EXPECT_EQ(cid.ChunkDigest(1, kLevelX, kLevelZ), changedChunk);
    // The storage stands on the ground south of the first hole.
    const int storageCell[3] = {kLevelX, groundTop + 1, kLevelZ - 1};
    const std::string storageChunk = host.ChunkDigest(1, storageCell[0], storageCell[2]);
    EXPECT_FALSE(storageChunk.empty()) << "the host did not hold the chunk where he placed the storage";
    EXPECT_EQ(bea.ChunkDigest(1, storageCell[0], storageCell[2]), storageChunk);
    EXPECT_EQ(cid.ChunkDigest(1, storageCell[0], storageCell[2]), storageChunk);
    // The saved chunks hold both holes and the terminal where he respawns, and south of them the storage with the
    // planks.
    Actors::PlayerRecord hostRecord;
    EXPECT_TRUE(ReadPlayer(users / "Hosta" / "player", hostRecord));
    EXPECT_TRUE(hostRecord.m_hasRespawn) << "the host's terminal is not his respawn point";
    const int terminal[3] = {static_cast<int>(std::floor(hostRecord.m_respawn.x)),
                             static_cast<int>(std::floor(hostRecord.m_respawn.y)),
                             static_cast<int>(std::floor(hostRecord.m_respawn.z))};
    EXPECT_EQ(terminal[0], kLevelX);
    EXPECT_EQ(terminal[1], groundTop + 1);
    EXPECT_GT(terminal[2], kLevelZ) << "the terminal is not north of the host";
    SavedChunk saved;
    ASSERT_TRUE(ReadSavedChunk(WorldFolder(host), kLevelX, kLevelZ, saved)) << "the chunk was not saved";
    EXPECT_EQ(saved.Cell(kLevelX, groundTop, kLevelZ).m_blockId, Actors::Air) << "the first broken block is back";
    EXPECT_EQ(saved.Cell(kLevelX + 1, groundTop, kLevelZ).m_blockId, Actors::Air) << "the second broken block is back";
    EXPECT_EQ(saved.Cell(terminal[0], terminal[1], terminal[2]).m_blockId, Actors::Terminal)
        << "the saved chunk lacks the host's terminal";
    const auto expectStoredPlanks = [&](const SavedChunk& chunk) {
        ASSERT_EQ(chunk.m_storages.size(), 1u) << "the saved chunk south does not hold exactly one storage";
        const auto& [at, storage] = *chunk.m_storages.begin();
        EXPECT_EQ(at, MakeCellIndex(storageCell[0] - chunk.m_chunkX * kChunkWidth, storageCell[1],
                                    storageCell[2] - chunk.m_chunkZ * kChunkWidth))
            << "the storage is not on the ground south of the first hole";
        EXPECT_EQ(chunk.m_words.size() > at ? CellFromWord(chunk.m_words[at]).m_blockId : 0, Actors::Storage);
        EXPECT_EQ(storage.GetSlot(0).m_count, 4) << "the storage does not hold the four planks";
        EXPECT_EQ(storage.GetSlot(0).m_itemId, Actors::WoodPlank);
    };
    ASSERT_TRUE(ReadSavedChunk(WorldFolder(host), storageCell[0], storageCell[2], saved))
        << "the chunk south was not saved";
    expectStoredPlanks(saved);
    // Cid's terminal stands at the start where he placed it, his respawn point.
    const int cidTerminal[3] = {static_cast<int>(std::floor(cidRespawn.m_respawn.x)),
                                static_cast<int>(std::floor(cidRespawn.m_respawn.y)),
                                static_cast<int>(std::floor(cidRespawn.m_respawn.z))};
    SavedChunk start;
    ASSERT_TRUE(ReadSavedChunk(WorldFolder(host), cidTerminal[0], cidTerminal[2], start))
        << "the chunk of Cid's terminal was not saved";
    EXPECT_EQ(start.Cell(cidTerminal[0], cidTerminal[1], cidTerminal[2]).m_blockId, Actors::Terminal)
        << "the saved chunk lacks Cid's terminal";
    // He holds neither his terminal nor the storage, nor the wood log or the planks, but what the broken ground
    // dropped: a grass block drops dirt nine times in ten and itself otherwise.
    const std::string hostItemsBefore = ReadFile(users / "Hosta" / "inventory");
    Actors::PawnItemSlots hostItems;
    ASSERT_TRUE(ReadItems(users / "Hosta" / "inventory", hostItems));
    EXPECT_EQ(Held(hostItems, Actors::Terminal), 0) << "the host still holds his terminal";
    EXPECT_EQ(Held(hostItems, Actors::Storage), 0) << "the host still holds the storage block";
    EXPECT_EQ(Held(hostItems, Actors::WoodLog), 0) << "crafting did not use the wood log";
    EXPECT_EQ(Held(hostItems, Actors::WoodPlank), 0) << "the planks are not all in the storage";
    EXPECT_GE(Held(hostItems, Actors::Dirt) + Held(hostItems, Actors::Grass), 1)
        << "the host did not pick up what the block he broke dropped";
    QuitGame(host);

    // The host starts again and plays the saved world. From where he stands (he walked into the second hole) he
    // looks at the storage, opens it and sees the planks.
    ASSERT_TRUE(host.Start());
    PlayFirstWorld(host);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(host.WaitFrames(5));
    host.Picture("19-saved-world-again");
    ASSERT_TRUE(EnsureAlive(host));
    ASSERT_TRUE(host.AimAt(storageCell[0] + 0.5, storageCell[1] + 0.5, storageCell[2] + 0.5));
    ASSERT_TRUE(host.Toggle("F", "storage")) << "the storage screen did not open after the restart";
    EXPECT_TRUE(host.WaitForLight({kStorageFirstSlot})) << "the planks are not shown in the storage after the restart";
    host.Picture("20-storage-again");
    ASSERT_TRUE(host.Toggle("Escape", "game"));
    ASSERT_TRUE(host.LookStraight(-120));
    LeaveGame(host);
    QuitGame(host);
    // The same blocks, the stored planks, and the players' items as they were.
    EXPECT_EQ(host.ChunkDigest(2, 0, 0), spawnChunk);
    EXPECT_EQ(host.ChunkDigest(2, kLevelX, kLevelZ), changedChunk);
    EXPECT_EQ(host.ChunkDigest(2, storageCell[0], storageCell[2]), storageChunk);
    ASSERT_TRUE(ReadSavedChunk(WorldFolder(host), storageCell[0], storageCell[2], saved));
    expectStoredPlanks(saved);
    EXPECT_EQ(ReadFile(users / "Bea" / "inventory"), inventoryBefore);
    EXPECT_EQ(ReadFile(users / "Hosta" / "inventory"), hostItemsBefore);
}

}  // namespace

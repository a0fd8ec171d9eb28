// The real game as a player runs it, on a virtual X display of its own with Mesa's software Vulkan device: the time
// from start to the first frame of the main menu (every shader compiled), and a hosted world at 1280x720 with the
// default settings but vertical sync off (under Xvfb it would pace every frame at the display's rate) and view
// distance 8, first standing and then walking: frame times (median, 95th percentile) and resident memory once the
// world has settled. The game writes a line per frame (its frame log); the frame time is the gap between two.
//
// Besides the wall-clock figures, the CPU time the whole game, its software rasteriser's threads and the thread that
// feeds them spent per frame of each phase: a busy machine stretches the wall clock, far less the work a frame costs.
// And the minor page faults per frame: memory the heap gives back and takes again every frame shows there first.
//
// The host arrives in a new world with a terminal in his hand, as every new player does: once he has landed he
// places it on the ground in front of him, so its signal keeps him alive through both phases (a dead player's
// frames are not game frames and would drop out of the figures); the counters give how many frames each phase
// measured. The world is hosted twice, without creatures and with them: creatures come by chance, and one flying
// close to the eye while a phase is measured changes its frame times, so only the first run's figures compare
// from run to run and build to build. A third run stands in the same world, without creatures, with the
// pass-timing read-out on, and writes its table of passes to build/bench_game_passes.txt and to standard error,
// which leaves standard output to the benchmark's own report (--benchmark_format=json stays parseable); the read-out
// costs a little itself, so the other runs leave it off.
//
// Run by hand (bench/bench_game; ORRIVANE_BENCH_KEEP=1 keeps each game's folder, logs, memory maps and all, and
// ORRIVANE_BENCH_GAME=path measures another build of the game, to compare two side by side); each figure is one run
// of the game, so a loaded machine shows in them.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/utf.h"
#include "gameinfo/game_settings.h"
#include "support/game_process.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How long the world is left to fill view distance 8 around the pawn before anything is measured, and how long
// each phase is measured.
constexpr auto kStartLimit = 120s;
constexpr auto kSettleTime = 20s;
constexpr auto kStandTime = 20s;
constexpr auto kWalkTime = 30s;
constexpr double kMiB = 1024.0 * 1024.0;
// Mouse units at the default sensitivity (0.15 degrees a unit).
constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerUnit = 0.15 * kPi / 180.0;
// The measured view looks level this way (radians of yaw): over the valley beside the spawn, with terrain to the
// horizon, as a player mostly sees it.
constexpr double kMeasuredYaw = kPi;

struct Frame {
    int64_t micros = 0;
    std::string stage;
    std::string rest;  // the fields after the stage
};

// A field of a frame line's rest ("signal=0.50" gives "0.50" for "signal"), or empty.
std::string Field(const std::string& rest, const std::string& name)
{
    const size_t at = rest.find(" " + name + "=");
    if (at == std::string::npos) {
        return {};
    }
    const size_t start = at + name.size() + 2;
    return rest.substr(start, rest.find(' ', start) - start);
}

// A game on its own display, with a fresh game-data folder whose settings turn vertical sync off.
class CBenchGame {
public:
    // A new world to host when given, the pass-timing read-out into passes.txt when asked for, and creatures only
    // when asked for.
    explicit CBenchGame(bool hostWorld, bool passTiming = false, bool creatures = false)
    {
        char pattern[] = "/tmp/orrivane-bench-XXXXXX";
        m_folder = mkdtemp(pattern);
        const std::filesystem::path gameData = m_folder / "orrivane" / "gamedata";
        std::filesystem::create_directories(gameData);
        {
            App::CGameSettings settings(Util::Utf8ToWide((gameData / "settings").string()));
            settings.SetGeneralBool(7, 0);  // vertical sync off; the frame cap (300) stays far above these frames
            settings.CommitGeneral();
        }
        std::ofstream(m_folder / "replay.txt").flush();
        if (!m_display.Start()) {
            return;
        }
        std::vector<std::string> env = {"DISPLAY=" + m_display.Name(), "XDG_DATA_HOME=" + m_folder.string(),
                                        "ORRIVANE_FRAME_LOG=" + (m_folder / "frames.txt").string(),
                                        "ORRIVANE_INPUT_REPLAY=" + (m_folder / "replay.txt").string(),
                                        "SDL_AUDIODRIVER=dummy",
                                        // its log tells where the view points after each turn
                                        "ORRIVANE_DEBUG_LOG=1"};
        if (hostWorld) {
            env.push_back("ORRIVANE_HOST_WORLD=Benchmark");
        }
        if (passTiming) {
            env.push_back("ORRIVANE_PASS_LOG=" + PassLog().string());
        }
        if (!creatures) {
            env.push_back("ORRIVANE_NO_CREATURES=1");
        }
        m_started = Clock::now();
        const char* other = std::getenv("ORRIVANE_BENCH_GAME");
        m_game.Start({other != nullptr ? other : ORRIVANE_GAME_PATH}, env, m_folder / "game.log");
    }

    ~CBenchGame()
    {
        if (m_game.IsRunning()) {
            kill(m_game.Pid(), SIGTERM);
            m_game.Wait(60s);
        }
        if (std::getenv("ORRIVANE_BENCH_KEEP") != nullptr) {
            std::fprintf(stderr, "bench_game: the game's folder is kept: %s\n", m_folder.c_str());
            return;
        }
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    std::vector<Frame> Frames() const
    {
        std::vector<Frame> frames;
        std::ifstream log(m_folder / "frames.txt");
        // A frame's line may go on after its stage.
        std::string line;
        while (std::getline(log, line)) {
            Frame frame;
            std::istringstream words(line);
            if (words >> frame.micros >> frame.stage) {
                std::getline(words, frame.rest);
                frames.push_back(frame);
            }
        }
        return frames;
    }

    // Waits until the last frame logged meets the condition; false when it did not within the limit.
    bool WaitForFrame(const std::function<bool(const Frame&)>& condition, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline && m_game.IsRunning()) {
            const std::vector<Frame> frames = Frames();
            if (!frames.empty() && condition(frames.back())) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // Once the host has landed (his place unchanged over a second of game frames), he looks down at the ground ahead,
    // places the terminal in his hand there; true when its signal reached him.
    bool PlaceTerminal()
    {
        std::string place;
        int64_t landed = 0;
        const bool standing = WaitForFrame(
            [&](const Frame& frame) {
                // By the frames' own clock: on a loaded machine one frame may be the last for longer than a second.
                const std::string at = Field(frame.rest, "at");
                if (frame.stage != "game" || at.empty() || frame.rest.find("waiting") != std::string::npos ||
                    at != place) {
                    place = at;
                    landed = frame.micros;
                    return false;
                }
                return frame.micros - landed > 1'000'000;
            },
            kStartLimit);
        if (!standing) {
            return false;
        }
        // 50 degrees down, a little over 332 units of mouse at the default sensitivity (0.15 degrees a unit): the
        // ray meets the ground a cell or two ahead, where the pawn does not stand, unless a wall stands there; then
        // he tries the next quarter turn. Each view is set from the game's own logged one, as the measured view
        // is: a scripted motion does not always turn the view by its units (one launch in several found its pitch
        // 5 degrees down instead of 50, and missed the ground in every quarter). The button is held for two and a
        // half seconds, so that some frame sees it down however slow the frames are.
        const auto hasSignal = [](const Frame& frame) {
            return std::strtod(Field(frame.rest, "signal").c_str(), nullptr) > 0.0;
        };
        double pitch = 0.0;
        double yaw = 0.0;
        if (!LastLook(pitch, yaw)) {
            yaw = 0.0;
        }
        bool signal = false;
        for (int quarter = 0; quarter < 4 && !signal; ++quarter) {
            if (!LookAt(-332.0 * kRadiansPerUnit, yaw + quarter * kPi / 2.0)) {
                return false;
            }
            Replay("1500 button right down\n2500 button right up\n");
            signal = WaitForFrame(hasSignal, 20s);
        }
        return signal;
    }

    // Sets the view to level at the yaw (radians) whatever it was. The measured view is then the same in every run
    // and of every build (a few degrees of pitch decide between a frame full of terrain and one of sky).
    bool LookLevelAt(double yaw) { return LookAt(0.0, yaw); }

    // Sets the view to the pitch and yaw (radians) whatever it was: the pitch is first pressed against its limit,
    // straight down, which no earlier motion can leave it short of; then the game's own logged view gives the turn
    // left to make, again until it is within a unit of motion (a motion turns the view by its units only
    // roughly: the game's smoothing may count a sample once more). False when the game logged no view, or never
    // came near the one asked for.
    bool LookAt(double pitch, double yaw)
    {
        Replay(Look(0, 2000));
        WaitFrames(15);
        // Small motions are turned by less than their units, so a few rounds of correction may be needed.
        constexpr int kCorrections = 12;
        for (int correction = 0;; ++correction) {
            if (!LastLook(m_pitch, m_yaw)) {
                return false;
            }
            const double turn = std::remainder(yaw - m_yaw, 2.0 * kPi);
            if (std::abs(turn) < kRadiansPerUnit && std::abs(m_pitch - pitch) < kRadiansPerUnit) {
                return true;  // as near as a unit of motion comes
            }
            if (correction == kCorrections) {
                return false;
            }
            // A motion down lowers the pitch.
            Replay(Look(static_cast<int>(std::lround(turn / kRadiansPerUnit)),
                        static_cast<int>(std::lround((m_pitch - pitch) / kRadiansPerUnit))));
            WaitFrames(15);
        }
    }

    // The view the game last logged (it logs one whenever the mouse turns it), in radians.
    bool LastLook(double& pitch, double& yaw) const
    {
        std::ifstream log(m_folder / "game.log");
        std::string line;
        bool found = false;
        while (std::getline(log, line)) {
            const size_t at = line.find("Look, (");
            if (at != std::string::npos && std::sscanf(line.c_str() + at, "Look, (%lf, %lf)", &pitch, &yaw) == 2) {
                found = true;
            }
        }
        return found;
    }

    // Waits until the game has drawn that many more frames (or stopped).
    void WaitFrames(size_t count)
    {
        const size_t target = Frames().size() + count;
        WaitForFrame([&](const Frame&) { return Frames().size() >= target; }, 60s);
    }

    // A mouse motion of so many units right and down, followed by the empty samples that let the game's smoothing
    // (over its last ten) turn the view by exactly that.
    static std::string Look(int right, int down)
    {
        std::string lines = "0 move " + std::to_string(right) + " " + std::to_string(down) + "\n";
        for (int i = 0; i < 10; ++i) {
            lines += "0 move 0 0\n";
        }
        return lines;
    }

    // The view the measured phases start from (as the game logged it).
    double m_pitch = 0.0;
    double m_yaw = 0.0;

    std::filesystem::path PassLog() const { return m_folder / "passes.txt"; }

    // Waits for the first frame of the stage; its time since start, or a negative time when it never came.
    std::chrono::microseconds WaitForStage(const std::string& stage, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        const int64_t start =
            std::chrono::duration_cast<std::chrono::microseconds>(m_started.time_since_epoch()).count();
        while (Clock::now() < deadline && m_game.IsRunning()) {
            for (const Frame& frame : Frames()) {
                if (frame.stage == stage) {
                    return std::chrono::microseconds(frame.micros - start);
                }
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::chrono::microseconds(-1);
    }

    // The window's picture under build/, for people to look at.
    void SavePicture(const std::string& name)
    {
        const unsigned long window = TestSupport::FindWindow(m_display.Name(), "Orrivane");
        TestSupport::SaveWindowPicture(m_display.Name(), window, TestSupport::BuildFolder() / name);
    }

    // With ORRIVANE_BENCH_KEEP, the game's memory map as it is now (/proc/<pid>/smaps) into its kept folder, so the
    // resident memory can be told apart by mapping (heap, chunk blocks, the renderer's libraries ...).
    void KeepMemoryMap(const std::string& name) const
    {
        if (std::getenv("ORRIVANE_BENCH_KEEP") == nullptr) {
            return;
        }
        std::ifstream smaps("/proc/" + std::to_string(m_game.Pid()) + "/smaps");
        std::ofstream(m_folder / name) << smaps.rdbuf();
    }

    void Replay(const std::string& lines)
    {
        std::ofstream(m_folder / "replay.txt", std::ios::app) << lines;
    }

    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    }

    TestSupport::CChildProcess m_game;

private:
    std::filesystem::path m_folder;
    TestSupport::CVirtualDisplay m_display;
    Clock::time_point m_started;
};

// How many of the game frames inside [from, to) felt the creatures (their influence on the signal loss above 0).
size_t CreatureFrames(const std::vector<Frame>& frames, int64_t from, int64_t to)
{
    return static_cast<size_t>(std::count_if(frames.begin(), frames.end(), [&](const Frame& frame) {
        return frame.stage == "game" && frame.micros >= from && frame.micros < to &&
               std::strtod(Field(frame.rest, "creatures").c_str(), nullptr) > 0.0;
    }));
}

// The gaps between the game frames that ended inside [from, to), in milliseconds, sorted.
std::vector<double> FrameTimes(const std::vector<Frame>& frames, int64_t from, int64_t to)
{
    std::vector<double> times;
    for (size_t i = 1; i < frames.size(); ++i) {
        if (frames[i - 1].stage == "game" && frames[i].stage == "game" && frames[i - 1].micros >= from &&
            frames[i].micros < to) {
            times.push_back(static_cast<double>(frames[i].micros - frames[i - 1].micros) / 1000.0);
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

// The machine's load average over the last minute: other work competing with the game shows in the figures.
double LoadAverage()
{
    std::ifstream loadavg("/proc/loadavg");
    double load = 0.0;
    loadavg >> load;
    return load;
}

// CPU seconds of one process's threads (all of them, those of Mesa's rasteriser, "llvmpipe-N", and the one that
// feeds them) and its minor page faults so far.
struct UsageCounters {
    double all = 0.0;
    double rasteriser = 0.0;
    double feeding = 0.0;
    double faults = 0.0;
};

// The fields of a /proc stat file after the name, the state (the 3rd field) first; empty when it cannot be read.
std::vector<std::string> StatFields(const std::filesystem::path& path, std::string* pName = nullptr)
{
    std::ifstream stat(path);
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    std::vector<std::string> fields;
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 > text.size()) {
        return fields;
    }
    if (pName != nullptr) {
        *pName = text.substr(open + 1, close - open - 1);
    }
    std::istringstream words(text.substr(close + 2));
    for (std::string word; words >> word;) {
        fields.push_back(word);
    }
    return fields;
}

UsageCounters ReadUsage(int pid)
{
    struct Thread {
        long id = 0;
        std::string name;
        double seconds = 0.0;
    };
    // Minor faults are the 10th field, user and system time the 14th and 15th.
    constexpr size_t kFaults = 10 - 3;
    constexpr size_t kUserTime = 14 - 3;
    constexpr size_t kSystemTime = 15 - 3;
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    UsageCounters times;
    const std::vector<std::string> total = StatFields(process / "stat");
    if (total.size() > kFaults) {
        times.faults = std::stod(total[kFaults]);
    }
    std::vector<Thread> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(process / "task", error)) {
        Thread thread;
        const std::vector<std::string> fields = StatFields(task.path() / "stat", &thread.name);
        if (fields.size() <= kSystemTime) {
            continue;
        }
        thread.id = std::stol(task.path().filename().string());
        thread.seconds = (std::stod(fields[kUserTime]) + std::stod(fields[kSystemTime])) /
                         static_cast<double>(sysconf(_SC_CLK_TCK));
        threads.push_back(thread);
    }
    // The thread feeding the rasteriser, lavapipe's queue thread, is started by the driver just before the
    // rasteriser's threads: the last of the others begun before llvmpipe-0, the main thread aside.
    long firstRasteriser = 0;
    for (const Thread& thread : threads) {
        firstRasteriser = thread.name == "llvmpipe-0" ? thread.id : firstRasteriser;
    }
    long feeding = 0;
    for (const Thread& thread : threads) {
        if (thread.id > pid && thread.id < firstRasteriser) {
            feeding = std::max(feeding, thread.id);
        }
    }
    for (const Thread& thread : threads) {
        times.all += thread.seconds;
        times.rasteriser += thread.name.starts_with("llvmpipe") ? thread.seconds : 0.0;
        times.feeding += thread.id == feeding ? thread.seconds : 0.0;
    }
    return times;
}

double Percentile(const std::vector<double>& sorted, double fraction)
{
    if (sorted.empty()) {
        return 0.0;
    }
    const auto index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

void BM_StartToMainMenu(benchmark::State& state)
{
    for (auto _ : state) {
        CBenchGame game(false);
        const std::chrono::microseconds time = game.WaitForStage("menu", kStartLimit);
        if (time.count() < 0) {
            state.SkipWithError("the main menu never drew a frame");
            return;
        }
        state.SetIterationTime(static_cast<double>(time.count()) / 1e6);
    }
}
BENCHMARK(BM_StartToMainMenu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One hosted world: settle, stand, then walk forward sprinting and jumping now and then, turning a little so the
// walk does not end at the first wall. Without creatures (argument 0) every run sees the same: with them, whether
// one flies close into the view while it is measured is chance, and a large one close to the eye may double the
// frame time; the creature_frames counters tell how many frames of each phase felt them.
void BM_HostedWorldStandingThenWalking(benchmark::State& state)
{
    for (auto _ : state) {
        CBenchGame game(true, false, state.range(0) != 0);
        if (game.WaitForStage("game", kStartLimit).count() < 0) {
            state.SkipWithError("the hosted world never finished loading");
            return;
        }
        if (!game.PlaceTerminal()) {
            state.SkipWithError("the host's terminal gave him no signal");
            return;
        }
        if (!game.LookLevelAt(kMeasuredYaw)) {
            state.SkipWithError("the host's view could not be set to the measured one");
            return;
        }
        std::this_thread::sleep_for(kSettleTime);
        const UsageCounters standCpuFrom = ReadUsage(game.m_game.Pid());
        const int64_t standFrom = CBenchGame::Now();
        std::this_thread::sleep_for(kStandTime);
        const int64_t standTo = CBenchGame::Now();
        const UsageCounters standCpuTo = ReadUsage(game.m_game.Pid());
        const uint64_t settledBytes = game.m_game.ResidentBytes();
        game.KeepMemoryMap("smaps_settled.txt");
        game.SavePicture("bench_game_standing.png");

        std::string walk = "0 key W down\n0 key Left Shift down\n";
        for (auto t = 0s; t < kWalkTime; t += 1s) {
            walk += "400 key Space down\n100 key Space up\n500 move 6 0\n";
        }
        game.Replay(walk);
        const UsageCounters walkCpuFrom = ReadUsage(game.m_game.Pid());
        const int64_t walkFrom = CBenchGame::Now();
        std::this_thread::sleep_for(kWalkTime);
        const int64_t walkTo = CBenchGame::Now();
        const UsageCounters walkCpuTo = ReadUsage(game.m_game.Pid());
        const uint64_t walkedBytes = game.m_game.ResidentBytes();
        game.KeepMemoryMap("smaps_walked.txt");
        game.SavePicture("bench_game_walking.png");
        if (!game.m_game.IsRunning()) {
            state.SkipWithError("the game ended while it was measured");
            return;
        }

        const std::vector<Frame> frames = game.Frames();
        const std::vector<double> standing = FrameTimes(frames, standFrom, standTo);
        const std::vector<double> walking = FrameTimes(frames, walkFrom, walkTo);
        state.SetIterationTime(Percentile(standing, 0.5) / 1000.0);
        state.counters["stand_median_ms"] = Percentile(standing, 0.5);
        state.counters["stand_p95_ms"] = Percentile(standing, 0.95);
        state.counters["stand_frames"] = static_cast<double>(standing.size());
        state.counters["walk_median_ms"] = Percentile(walking, 0.5);
        state.counters["walk_p95_ms"] = Percentile(walking, 0.95);
        state.counters["walk_frames"] = static_cast<double>(walking.size());
        state.counters["stand_creature_frames"] = static_cast<double>(CreatureFrames(frames, standFrom, standTo));
        state.counters["walk_creature_frames"] = static_cast<double>(CreatureFrames(frames, walkFrom, walkTo));
        // Per frame of each phase: CPU milliseconds of the whole game, of the rasteriser's threads and of the thread
        // feeding them, and minor page faults (memory the heap gave back and took again shows there).
        const auto perFrame = [](double amount, size_t count) {
            return count == 0 ? 0.0 : amount / static_cast<double>(count);
        };
        for (const auto& [phase, from, to, count] :
             {std::tuple(std::string("stand_"), standCpuFrom, standCpuTo, standing.size()),
              std::tuple(std::string("walk_"), walkCpuFrom, walkCpuTo, walking.size())}) {
            state.counters[phase + "cpu_ms"] = perFrame((to.all - from.all) * 1000.0, count);
            state.counters[phase + "raster_cpu_ms"] = perFrame((to.rasteriser - from.rasteriser) * 1000.0, count);
            state.counters[phase + "feed_cpu_ms"] = perFrame((to.feeding - from.feeding) * 1000.0, count);
            state.counters[phase + "minor_faults"] = perFrame(to.faults - from.faults, count);
        }
        state.counters["load_average"] = LoadAverage();
        state.counters["view_pitch_deg"] = game.m_pitch * 180.0 / kPi;
        state.counters["view_yaw_deg"] = game.m_yaw * 180.0 / kPi;
        state.counters["rss_settled_MiB"] = static_cast<double>(settledBytes) / kMiB;
        state.counters["rss_walked_MiB"] = static_cast<double>(walkedBytes) / kMiB;
    }
}
BENCHMARK(BM_HostedWorldStandingThenWalking)
    ->ArgName("creatures")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same world standing, without creatures, with the pass-timing read-out on: the last table it wrote goes to
// build/ and to standard error.
void BM_HostedWorldPassTable(benchmark::State& state)
{
    for (auto _ : state) {
        CBenchGame game(true, true);
        if (game.WaitForStage("game", kStartLimit).count() < 0 || !game.PlaceTerminal() ||
            !game.LookLevelAt(kMeasuredYaw)) {
            state.SkipWithError("the hosted world never finished loading, the host got no signal, or his view could "
                                "not be set to the measured one");
            return;
        }
        std::this_thread::sleep_for(kSettleTime + kStandTime);
        game.SavePicture("bench_game_passes.png");
        std::ifstream log(game.PassLog());
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        const size_t last = text.rfind("passes over");
        if (last == std::string::npos) {
            state.SkipWithError("the game wrote no table of passes");
            return;
        }
        const std::string table = text.substr(last);
        std::ofstream(TestSupport::BuildFolder() / "bench_game_passes.txt") << table;
        // Standard output stays the benchmark's own (JSON when asked for).
        std::fprintf(stderr, "%s", table.c_str());
        state.SetIterationTime(1.0);
        state.counters["load_average"] = LoadAverage();
        state.counters["view_pitch_deg"] = game.m_pitch * 180.0 / kPi;
        state.counters["view_yaw_deg"] = game.m_yaw * 180.0 / kPi;
    }
}
BENCHMARK(BM_HostedWorldPassTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

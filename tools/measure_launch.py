#!/usr/bin/env python3
"""Starts the real program as a player does and measures its frames from outside (by hand; not part of any test).

Each launch gets a virtual X display of its own (Xvfb, 1280x720), a fresh game-data folder holding the settings file
bench_game writes (the defaults with vertical sync off), a new world hosted with creatures kept out, and the same
view as bench_game: once the host has landed he places his terminal, then looks level over the valley (yaw 180
degrees). After 20 s to settle it stands for 20 s and walks for 30 s. For each phase it reports, from the frame log
and /proc: the median and 95th-percentile frame time; minor page faults per frame (the whole process) and per second;
CPU per frame of all threads, of the rasteriser's (llvmpipe-N) and of the thread feeding them (lavapipe's queue
thread, which the driver starts just before its rasteriser threads); the resident memory at the phase's end. And the
seconds from the first loading frame to the first frame of the world. With --occupancy it then traces the scheduler
over a few more seconds of standing and gives the share of the time in which 0, 1 … 8 rasteriser threads ran, and
what ran while none did (see thread_occupancy.py). Several programs given are launched in turn, alternating, with the
load average around each launch.

    python3 tools/measure_launch.py --runs 10 build/bin/orrivane /work/wt/base/build/bin/orrivane
"""

import argparse
import json
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from measure_host import resident_mib
import thread_occupancy

# Mouse units at the default sensitivity, 0.15 degrees a unit; 332 turn the view 50 degrees down, 600 a quarter.
RADIANS_PER_UNIT = 0.15 * math.pi / 180.0
MEASURED_YAW = math.pi
START_LIMIT = 120.0
# The vertical-sync flag of the settings file: after its u16 version, the eighth byte of the general block.
VERTICAL_SYNC_AT = 9
# The quality preset of the settings file: after the version, the 12-byte general block, the video block's three
# floats and its view distance. The eight values the preset writes follow it (kQualityPresets in game_settings.h).
QUALITY_PRESET_AT = 27
QUALITY_PRESETS = (
    (0, 0, 0, 0, 0, 0, 0, 0),
    (0, 2, 2, 0, 0, 1, 1, 0),
    (4, 4, 3, 3, 2, 1, 1, 1),
    (4, 4, 4, 4, 4, 1, 1, 1),
)


def log(text):
    print(text, file=sys.stderr, flush=True)


def stop(proc, limit):
    """Asks the process to end, and kills it when it has not within the limit (seconds)."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(limit)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Display:
    """An Xvfb server on a display number it picks itself (-displayfd)."""

    def __init__(self, log_path):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                byte = pipe.read(1)
                if not byte:
                    break
                number += byte
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb gave no display")
        self.name = ":" + number.decode().strip()

    def stop(self):
        stop(self.proc, 30)


def default_settings(game, work, preset=None):
    """The settings file the game writes with its defaults, vertical sync turned off (what bench_game writes); with
    a preset, its quality values in place of the defaults'."""
    folder = tempfile.mkdtemp(dir=work)
    display = Display(os.path.join(folder, "xvfb.log"))
    try:
        env = dict(os.environ, DISPLAY=display.name, XDG_DATA_HOME=folder, SDL_AUDIODRIVER="dummy",
                   ORRIVANE_QUIT_AFTER_FRAMES="1")
        subprocess.run([game], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300, check=False)
    finally:
        display.stop()
    with open(os.path.join(folder, "orrivane", "gamedata", "settings"), "rb") as f:
        settings = bytearray(f.read())
    settings[VERTICAL_SYNC_AT] = 0
    if preset is not None:
        settings[QUALITY_PRESET_AT] = preset
        settings[QUALITY_PRESET_AT + 1:QUALITY_PRESET_AT + 9] = bytes(QUALITY_PRESETS[preset])
    return bytes(settings)


def read_frames(path):
    """[(micros, stage, {field: value})] from the frame log."""
    frames = []
    try:
        with open(path) as f:
            for line in f:
                words = line.split()
                if len(words) >= 2 and words[0].isdigit():
                    fields = dict(w.split("=", 1) for w in words[2:] if "=" in w)
                    frames.append((int(words[0]), words[1], fields, line))
    except OSError:
        pass
    return frames


def thread_stats(pid):
    """{tid: (name, CPU ticks, minor faults)}"""
    out = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                text = f.read()
        except OSError:
            continue
        fields = text[text.rindex(")") + 2:].split()
        # Counted from the state (the 3rd field): minflt is the 10th, utime and stime the 14th and 15th.
        out[tid] = (text[text.index("(") + 1:text.rindex(")")], int(fields[11]) + int(fields[12]), int(fields[7]))
    return out


def process_faults(pid):
    """Minor faults of the whole process, threads that ended included."""
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    return int(text[text.rindex(")") + 2:].split()[7])


def feeding_thread(pid, threads):
    """The thread id of the thread that feeds the rasteriser: lavapipe's queue thread, which the driver starts just
    before its rasteriser threads (named llvmpipe-N), so the last of the process's other threads begun before
    llvmpipe-0 other than the main one. None when there is none."""
    rasteriser = [int(tid) for tid, t in threads.items() if t[0] == "llvmpipe-0"]
    earlier = [int(tid) for tid, t in threads.items()
               if rasteriser and pid < int(tid) < rasteriser[0]]
    return str(max(earlier)) if earlier else None


class Launch:
    def __init__(self, game, settings, keep):
        self.folder = tempfile.mkdtemp(prefix="orrivane-launch-")
        self.keep = keep
        game_data = os.path.join(self.folder, "orrivane", "gamedata")
        os.makedirs(game_data)
        with open(os.path.join(game_data, "settings"), "wb") as f:
            f.write(settings)
        self.frames_path = os.path.join(self.folder, "frames.txt")
        self.replay_path = os.path.join(self.folder, "replay.txt")
        self.log_path = os.path.join(self.folder, "game.log")
        open(self.replay_path, "w").close()
        self.display = Display(os.path.join(self.folder, "xvfb.log"))
        env = dict(os.environ, DISPLAY=self.display.name, XDG_DATA_HOME=self.folder, SDL_AUDIODRIVER="dummy",
                   ORRIVANE_FRAME_LOG=self.frames_path, ORRIVANE_INPUT_REPLAY=self.replay_path,
                   ORRIVANE_DEBUG_LOG="1", ORRIVANE_HOST_WORLD="Benchmark", ORRIVANE_NO_CREATURES="1")
        self.game = subprocess.Popen([game], env=env, stdin=subprocess.DEVNULL, stdout=open(self.log_path, "w"),
                                     stderr=subprocess.STDOUT)

    def close(self):
        stop(self.game, 60)
        self.display.stop()
        if self.keep:
            log(f"kept {self.folder}")
        else:
            shutil.rmtree(self.folder, ignore_errors=True)

    def replay(self, lines):
        with open(self.replay_path, "a") as f:
            f.write(lines)

    def wait_for(self, condition, limit):
        """Waits until the last frame logged meets the condition; False when it did not within the limit."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and self.game.poll() is None:
            frames = read_frames(self.frames_path)
            if frames and condition(frames[-1], len(frames)):
                return True
            time.sleep(0.1)
        return False

    def wait_frames(self, count):
        target = len(read_frames(self.frames_path)) + count
        self.wait_for(lambda _, n: n >= target, 60)

    @staticmethod
    def look(right, down):
        """A mouse motion and the ten empty samples after it that let the game's smoothing turn the view by it."""
        return f"0 move {right} {down}\n" + "0 move 0 0\n" * 10

    def place_terminal(self):
        """Once landed (his place unchanged over a second of game frames), the host looks down ahead and places the
        terminal in his hand; True when its signal reached him."""
        landed = {"at": None, "since": 0}

        def standing(frame, _):
            micros, stage, fields, line = frame
            at = fields.get("at")
            if stage != "game" or at is None or "waiting" in line or at != landed["at"]:
                landed["at"], landed["since"] = at, micros
                return False
            return micros - landed["since"] > 1_000_000

        if not self.wait_for(standing, START_LIMIT):
            return False
        # 50 degrees down, then each quarter turn, every view set from the game's own logged one: a scripted motion
        # does not always turn the view by its units, and a view 5 degrees down misses the ground in every quarter.
        look = self.last_look()
        yaw = look[1] if look else 0.0
        for quarter in range(4):
            if self.look_at(-332 * RADIANS_PER_UNIT, yaw + quarter * math.pi / 2) is None:
                return False
            self.replay("1500 button right down\n2500 button right up\n")
            if self.wait_for(lambda frame, _: float(frame[2].get("signal", "0")) > 0.0, 20):
                return True
        return False

    def last_look(self):
        """The view (pitch, yaw) the game last logged, in radians, or None."""
        look = None
        try:
            with open(self.log_path, errors="replace") as f:
                for line in f:
                    at = line.find("Look, (")
                    if at >= 0:
                        try:
                            pitch, yaw = line[at + 7:].split(")")[0].split(",")
                            look = (float(pitch), float(yaw))
                        except ValueError:
                            pass
        except OSError:
            pass
        return look

    def look_level_at(self, yaw):
        return self.look_at(0.0, yaw)

    def look_at(self, pitch, yaw):
        """Pitch pressed straight down first, then corrected by the logged view until within a unit of the pitch and
        yaw asked for, as bench_game does; the view reached, or None."""
        self.replay(self.look(0, 2000))
        self.wait_frames(15)
        for _ in range(13):
            look = self.last_look()
            if look is None:
                return None
            current_pitch, current = look
            turn = math.remainder(yaw - current, 2.0 * math.pi)
            if abs(turn) < RADIANS_PER_UNIT and abs(current_pitch - pitch) < RADIANS_PER_UNIT:
                return look
            self.replay(self.look(round(turn / RADIANS_PER_UNIT), round((current_pitch - pitch) / RADIANS_PER_UNIT)))
            self.wait_frames(15)
        return None

    def sample(self):
        pid = self.game.pid
        return {"at": time.monotonic_ns() // 1000, "threads": thread_stats(pid), "faults": process_faults(pid)}


def last_field(frames, at, name):
    """A field of the last game frame logged before the time (steady clock, microseconds)."""
    value = None
    for micros, stage, fields, _ in frames:
        if micros < at and stage == "game":
            value = fields.get(name, value)
    return value


def phase_figures(frames, before, after, feeder):
    """The figures of one phase between two samples."""
    times = sorted((b[0] - a[0]) / 1000.0 for a, b in zip(frames, frames[1:])
                   if a[1] == "game" and b[1] == "game" and a[0] >= before["at"] and b[0] < after["at"])
    count = len(times)
    ticks = os.sysconf("SC_CLK_TCK")

    def cpu_ms(select):
        spent = sum(t[1] - before["threads"].get(tid, (t[0], 0, 0))[1]
                    for tid, t in after["threads"].items() if select(tid, t[0]))
        return spent * 1000.0 / ticks / count if count else 0.0

    def percentile(fraction):
        return times[min(int(fraction * (count - 1) + 0.5), count - 1)] if count else 0.0

    return {
        "frames": count,
        "median_ms": round(percentile(0.5), 1),
        "p95_ms": round(percentile(0.95), 1),
        "faults_per_frame": round((after["faults"] - before["faults"]) / count) if count else 0,
        # Work paced by the clock rather than by frames (the world's ticks) faults at a rate of its own, which slow
        # frames on a loaded machine make look larger per frame.
        "faults_per_second": round((after["faults"] - before["faults"]) * 1e6 / (after["at"] - before["at"])),
        "cpu_ms": round(cpu_ms(lambda tid, name: True), 1),
        "raster_cpu_ms": round(cpu_ms(lambda tid, name: name.startswith("llvmpipe")), 1),
        "feed_cpu_ms": round(cpu_ms(lambda tid, name: tid == feeder), 1) if feeder else None,
        "feed_faults_per_frame": round((after["threads"].get(feeder, (0, 0, 0))[2] -
                                        before["threads"].get(feeder, (0, 0, 0))[2]) / count)
        if feeder and count else None,
        "rss_mib": round(after["rss"]),
        # The KiB of chunk meshes at the phase's start and end: meshing still going on (for minutes after the start
        # on a loaded machine) shows in the faults and the CPU.
        "mesh_kib": [last_field(frames, before["at"], "meshKiB"), last_field(frames, after["at"], "meshKiB")],
    }


def standing_occupancy(launch, seconds):
    """The share of the time each number of rasteriser threads ran, over some more seconds of standing (see
    thread_occupancy.py), or why there is none."""
    if not thread_occupancy.available():
        return "no perf"
    text = thread_occupancy.record(seconds)
    if text is None:
        return "perf could not trace the machine"
    pid = launch.game.pid
    threads = thread_stats(pid)
    rasterisers = [int(tid) for tid, t in threads.items() if t[0].startswith("llvmpipe")]
    feeder = feeding_thread(pid, threads)
    return thread_occupancy.occupancy(text, rasterisers, pid, int(feeder) if feeder else None) or "nothing traced"


def run_one(game, settings, args):
    result = {"game": game, "load_before": os.getloadavg()[0]}
    launch = Launch(game, settings, args.keep)
    try:
        if not launch.wait_for(lambda frame, _: frame[1] == "game", START_LIMIT):
            result["error"] = "the hosted world never finished loading"
            return result
        frames = read_frames(launch.frames_path)
        loading = next(f[0] for f in frames if f[1] in ("loading", "game"))
        result["world_seconds"] = round((next(f[0] for f in frames if f[1] == "game") - loading) / 1e6, 2)
        if not launch.place_terminal():
            result["error"] = "the host's terminal gave him no signal"
            return result
        look = launch.look_level_at(MEASURED_YAW)
        if look is None:
            result["error"] = "the view could not be set to the measured one"
            return result
        result["view_deg"] = [round(math.degrees(v), 2) for v in look]
        time.sleep(args.settle)
        samples = [launch.sample()]
        time.sleep(args.stand)
        samples.append(launch.sample())
        samples[-1]["rss"] = resident_mib(launch.game.pid)
        if args.occupancy > 0:
            result["stand_occupancy"] = standing_occupancy(launch, args.occupancy)
        if args.walk > 0:
            walk = "0 key W down\n0 key Left Shift down\n"
            walk += "400 key Space down\n100 key Space up\n500 move 6 0\n" * int(args.walk)
            launch.replay(walk)
            time.sleep(args.walk)
            samples.append(launch.sample())
            samples[-1]["rss"] = resident_mib(launch.game.pid)
        if launch.game.poll() is not None:
            result["error"] = "the game ended while it was measured"
            return result
        feeder = feeding_thread(launch.game.pid, samples[-1]["threads"])
        frames = read_frames(launch.frames_path)
        for name, before, after in zip(("stand", "walk"), samples, samples[1:]):
            result[name] = phase_figures(frames, before, after, feeder)
        result["load_after"] = os.getloadavg()[0]
    finally:
        launch.close()
    return result


def print_row(r):
    if "error" in r:
        print(f"{r['game']}: {r['error']} (load {r['load_before']:.1f})", flush=True)
        return
    parts = [f"load {r['load_before']:.1f}-{r['load_after']:.1f}", f"world in {r['world_seconds']} s"]
    for phase in ("stand", "walk"):
        p = r.get(phase)
        if p:
            parts.append(f"{phase} {p['median_ms']}/{p['p95_ms']} ms, {p['faults_per_frame']} faults "
                         f"({p['feed_faults_per_frame']} feeding; {p['faults_per_second']}/s), CPU feeding {p['feed_cpu_ms']} ms, "
                         f"raster {p['raster_cpu_ms']}, all {p['cpu_ms']}, {p['rss_mib']} MiB, "
                         f"meshes {p['mesh_kib'][0]}-{p['mesh_kib'][1]} KiB")
    occupancy = r.get("stand_occupancy")
    if isinstance(occupancy, dict):
        running = " ".join(f"{share:.0%}" for share in occupancy["rasterisers_running"])
        idle = ", ".join(f"{name} {share:.0%}" for name, share in occupancy["none_running"].items())
        parts.append(f"standing with 0, 1 … rasteriser threads running: {running}; with none running: {idle}")
    elif occupancy:
        parts.append(f"no occupancy ({occupancy})")
    print(f"{r['game']}: " + "; ".join(parts), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("games", nargs="+", help="game executables, launched in turn (one named twice, twice)")
    parser.add_argument("--runs", type=int, default=1, help="launches of each game")
    parser.add_argument("--settle", type=float, default=20)
    parser.add_argument("--stand", type=float, default=20)
    parser.add_argument("--walk", type=float, default=30, help="seconds of walking; 0 for none")
    parser.add_argument("--preset", type=int, choices=range(len(QUALITY_PRESETS)),
                        help="the quality preset to launch with, in place of the default settings")
    parser.add_argument("--json", help="also write every launch's figures to this file")
    parser.add_argument("--keep", action="store_true", help="keep each launch's folder (logs, frame log)")
    parser.add_argument("--occupancy", type=float, default=0,
                        help="after standing, trace the scheduler for this many more seconds of it (needs perf and "
                             "the right to trace the machine) and give how many rasteriser threads ran how long")
    args = parser.parse_args()
    games = [os.path.abspath(g) for g in args.games]
    work = tempfile.mkdtemp(prefix="orrivane-launch-settings-")
    try:
        settings = {game: default_settings(game, work, args.preset) for game in dict.fromkeys(games)}
    finally:
        shutil.rmtree(work, ignore_errors=True)
    results = []
    for run in range(args.runs):
        for game in games:
            log(f"launch {run + 1} of {game}")
            result = run_one(game, settings[game], args)
            print_row(result)
            results.append(result)
            if args.json:
                with open(args.json, "w") as f:
                    json.dump(results, f, indent=1)
    for game in dict.fromkeys(games):
        mine = [r for r in results if r["game"] == game and "stand" in r]
        if mine:
            medians = [r["stand"]["median_ms"] for r in mine]
            faults = [r["stand"]["faults_per_frame"] for r in mine]
            print(f"{game}: {len(mine)} launches standing, median of medians {statistics.median(medians):.1f} ms "
                  f"({min(medians)}-{max(medians)}), faults a frame {min(faults)}-{max(faults)}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Hosts a new world headless and measures it from outside (by hand; not part of any test).

For each game folder given (a build folder holding bin/orrivane and Resources/), in turn and repeated:
  - the time from the first loading frame to the first game frame (a new world at the default view distance, 8),
  - once settled, the CPU each thread uses over a window (from /proc/<pid>/task/*/stat), by thread name,
  - the resident memory (VmRSS) at the end of the window,
and the load average around each run.

    python3 tools/measure_host.py --settle 40 --window 30 --runs 2 build /tmp/before
"""

import argparse
import collections
import os
import shutil
import signal
import subprocess
import tempfile
import time


def thread_times(pid):
    """{tid: (name, utime + stime in ticks)}"""
    out = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text[text.rindex(")") + 2:].split()
        switches = 0
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches = int(line.split()[1])
        except OSError:
            pass
        out[tid] = (name, int(fields[11]) + int(fields[12]), switches)
    return out


def network_thread(pid):
    """The thread id whose stack holds the host's server loop, from gdb."""
    out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 12"],
                         capture_output=True, text=True, timeout=120).stdout
    tid = None
    for line in out.splitlines():
        if line.startswith("Thread "):
            # Thread 5 (Thread 0x7f... (LWP 1234) "orrivane"):
            lwp = line.split("LWP ")[1].split(")")[0] if "LWP " in line else None
            tid = lwp
        elif "CVoskServer::ThreadMain" in line and tid is not None:
            return tid
    return None


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def first_stage(frames_path, stage):
    try:
        with open(frames_path) as f:
            for line in f:
                words = line.split()
                if len(words) >= 2 and words[1] == stage:
                    return int(words[0])
    except OSError:
        pass
    return None


def last_world(frames_path):
    """The chunk counts of the frame log's last line (chunks=, meshed=, meshKiB=, snapshots= where given)."""
    try:
        with open(frames_path) as f:
            lines = f.read().splitlines()
    except OSError:
        return ""
    words = lines[-1].split() if lines else []
    return " ".join(w for w in words if w.split("=")[0] in ("chunks", "meshed", "meshKiB", "snapshots"))


def run_one(game_dir, settle, window):
    folder = tempfile.mkdtemp(prefix="orrivane-measure-")
    frames = os.path.join(folder, "frames.txt")
    env = dict(os.environ)
    env.update({
        "SDL_VIDEODRIVER": "dummy",
        "SDL_AUDIODRIVER": "dummy",
        "XDG_DATA_HOME": folder,
        "XDG_CACHE_HOME": os.path.join(os.path.expanduser("~"), ".cache"),
        "ORRIVANE_HOST_WORLD": "Measure",
        "ORRIVANE_FRAME_LOG": frames,
    })
    game = os.path.join(game_dir, "bin", "orrivane")
    load_before = os.getloadavg()
    proc = subprocess.Popen([game], env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(folder, "log"), "w"))
    result = {"load_before": load_before}
    try:
        deadline = time.time() + 180
        loading = game_frame = None
        while time.time() < deadline and proc.poll() is None:
            loading = first_stage(frames, "loading")
            game_frame = first_stage(frames, "game")
            if loading is not None and game_frame is not None:
                break
            time.sleep(0.05)
        if loading is None or game_frame is None:
            result["error"] = "no game frame"
            return result
        result["load_seconds"] = (game_frame - loading) / 1e6
        time.sleep(settle)
        ticks = os.sysconf("SC_CLK_TCK")
        before = thread_times(proc.pid)
        t0 = time.time()
        time.sleep(window)
        after = thread_times(proc.pid)
        elapsed = time.time() - t0
        rows = []
        total = 0.0
        for tid, (name, t, switches) in after.items():
            _, t0_, s0 = before.get(tid, (name, 0, 0))
            cores = (t - t0_) / ticks / elapsed
            total += cores
            rows.append((cores, (switches - s0) / elapsed, tid, name))
        rows.sort(reverse=True)
        result["cores_total"] = round(total, 3)
        # The host's network thread is the one running the server's loop: ask the debugger.
        net_tid = network_thread(proc.pid)
        for row in rows:
            if row[2] == net_tid:
                result["network_thread"] = f"tid {row[2]}: {row[0]:.3f} cores, {row[1]:.0f} wake-ups/s"
        result["cores_by_thread"] = rows[:10]
        result["rss_mib"] = resident_mib(proc.pid)
        result["world"] = last_world(frames)
        result["load_after"] = os.getloadavg()
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(60)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(folder, ignore_errors=True)
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("games", nargs="+")
    parser.add_argument("--settle", type=float, default=40)
    parser.add_argument("--window", type=float, default=30)
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    for run in range(args.runs):
        for game in args.games:
            r = run_one(game, args.settle, args.window)
            print(f"== {game} run {run + 1}")
            for key, value in r.items():
                if key == "cores_by_thread":
                    for cores, wakes, tid, name in value:
                        print(f"   {tid:>8s} {name:16s} {cores:6.3f} cores {wakes:8.0f} wake-ups/s")
                else:
                    print(f"   {key}: {value}")


if __name__ == "__main__":
    main()

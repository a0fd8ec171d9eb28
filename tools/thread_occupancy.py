"""How busy the game's rendering threads keep the machine's cores, from the scheduler's own record (by hand; not part
of any test).

Timing each pass with GPU timestamps does not show where a software device leaves its cores idle, and it costs
small passes more than they cost without it. The scheduler's switches do show it: `perf` records every
`sched:sched_switch` on the machine for a few seconds, and the game's threads' running spans give, over the window,
the share of the time in which 0, 1 … N of the rasteriser's threads (llvmpipe-N) ran, and of the time in which none
ran, the shares in which only the main thread, only the thread feeding the rasteriser, both, or neither of them ran.
A frame that spends 10 % of its time with only the main thread running (presenting, updating, recording) shows
here; so does a 3-D pass bound by the feeding thread (few rasteriser threads running, the feeder always).

Needs `perf` and the right to trace the whole machine (root, or kernel.perf_event_paranoid at -1).
"""

import os
import re
import shutil
import subprocess
import tempfile

SWITCH = re.compile(r"\s(\d+\.\d+):\s+sched:sched_switch:\s+prev_comm=.*? prev_pid=(\d+) .*==> next_comm=.*? "
                    r"next_pid=(\d+)")


def available():
    return shutil.which("perf") is not None


def record(seconds):
    """The text of `perf script` over every switch on the machine for the given seconds, or None when it fails."""
    folder = tempfile.mkdtemp(prefix="orrivane-occupancy-")
    data = os.path.join(folder, "perf.data")
    try:
        recorded = subprocess.run(["perf", "record", "-q", "-e", "sched:sched_switch", "-a", "-o", data, "--",
                                   "sleep", str(seconds)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if recorded.returncode != 0:
            return None
        script = subprocess.run(["perf", "script", "-i", data, "-F", "tid,time,event,trace"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return script.stdout if script.returncode == 0 else None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def running_spans(text, tids):
    """{tid: [(start, end)]} for the threads given, in seconds, from the switches of `perf script`."""
    spans = {tid: [] for tid in tids}
    began = {}
    for line in text.splitlines():
        match = SWITCH.search(line)
        if not match:
            continue
        at, out, into = float(match.group(1)), int(match.group(2)), int(match.group(3))
        if out in began:
            spans[out].append((began.pop(out), at))
        if into in spans:
            began[into] = at
    return spans


def occupancy(text, rasterisers, main, feeder):
    """The shares of the recorded window (see above) for the thread ids given: {"rasterisers_running": [share with
    0, 1 … len(rasterisers) running], "none_running": {"main": …, "feeding": …, "both": …, "neither": …}}. Each span
    counts from the first switch recorded to the last, so the window is that of the trace, not of the command."""
    tids = list(rasterisers) + [t for t in (main, feeder) if t is not None]
    spans = running_spans(text, tids)
    edges = []
    for tid, runs in spans.items():
        for start, end in runs:
            edges.append((start, 1, tid))
            edges.append((end, -1, tid))
    edges.sort()
    if len(edges) < 2:
        return None
    rasteriser_set = set(rasterisers)
    running = set()
    by_count = [0.0] * (len(rasteriser_set) + 1)
    idle = {"main": 0.0, "feeding": 0.0, "both": 0.0, "neither": 0.0}
    last = edges[0][0]
    for at, change, tid in edges:
        span = at - last
        count = len(running & rasteriser_set)
        by_count[count] += span
        if count == 0:
            serial = (main in running, feeder in running)
            idle[{(True, False): "main", (False, True): "feeding", (True, True): "both"}.get(serial, "neither")] += span
        last = at
        if change > 0:
            running.add(tid)
        else:
            running.discard(tid)
    window = edges[-1][0] - edges[0][0]
    if window <= 0:
        return None
    return {"rasterisers_running": [round(share / window, 3) for share in by_count],
            "none_running": {name: round(share / window, 3) for name, share in idle.items()}}

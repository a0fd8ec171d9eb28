#!/usr/bin/env bash
# Soak run, by hand (not part of the test set): one host and 8 clients of the real program on loopback, headless,
# walking, jumping, turning and striking blocks for 10 minutes. Every 10 s it prints the host's resident memory, its
# CPU use, the traffic on its connections (TCP segments and bytes per second in and out: the game packs several
# messages into a segment, so segments are a lower bound of messages), how many players are dead and the machine's
# load. It fails on a dropped client (a client process gone or back in the menus, or the host logging a disconnect),
# on a player who stopped playing (still dead after clicking Respawn six samples later, or his pawn still waiting in
# the air for its ground three minutes later), on a leak (see below), on a desync (a chunk whose
# blocks differ between the host and a client at the end: each writes its chunks on leaving, the host first) and on
# a program that does not end with status 0 when asked to quit.
#
# The leak rule weighs the host's memory against its world. A loaded world's memory honestly grows with the ground its
# players reach and with the chunks the host meshes: the host keeps meshing the chunks around him long after the
# players are in (minutes on a loaded machine), and as he walks his circle more of the ground he passes is meshed and
# stays so while it is loaded. Each such chunk commits pages of its chunk block for good while loaded: a loaded chunk
# the page of its object and one of its cells' palettes (8 KiB) and what its cells' sections take (the sections
# written lately as whole arrays, 16 KiB, the others palette indices, 2 KiB, or nothing for one block throughout), its
# meshes their vertices and indices, and a chunk that a pass needs it for its bordered snapshot (324 KiB; handed back
# when the chunk goes quiet). The host's frame log gives its chunk counts, its cells' and its meshes' KiB and the
# snapshots held; each sample shows the world's share of the memory
# (world_MiB: chunks x 8 KiB + the cells + snapshots x 324 KiB + the meshes) and the
# rest (rest_MiB, the resident memory less the world's share). The run fails when the rest grows over the second half
# of the samples by more than SOAK_LEAK_MIB (default 32): memory that grows while the world does not. It prints the
# growth of the resident memory and of the world's share beside it.
#
# Churn mode (SOAK_CHURN=1): while the clients play, one more player joins and leaves again every second under a
# new name each time (build/bin/orrivane_churn speaks the protocol itself: join, ready, movement records for half a
# second, goodbye). The run then also fails when one of those players could not join, and it does not count the
# host's leave lines as dropped clients (each churning player leaves with one). In a sanitizer build (a build
# folder configured with ORRIVANE_SANITIZE, or with ThreadSanitizer) every game's log is searched for a sanitizer's
# report, which fails the run too.
#
# Usage: bash tools/soak.sh [build folder, default build]. SOAK_MINUTES and SOAK_CLIENTS change the length and the
# number of clients. The run's files (logs, samples) stay in the folder it prints.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
game="$root/$build/bin/orrivane"
churn_tool="$root/$build/bin/orrivane_churn"
minutes="${SOAK_MINUTES:-10}"
clients="${SOAK_CLIENTS:-8}"
leak_mib="${SOAK_LEAK_MIB:-32}"
churn="${SOAK_CHURN:-0}"
interval=10
[ -x "$game" ] || { echo "soak: $game is missing; build first (bash tools/build.sh)"; exit 2; }
[ "$churn" = 0 ] || [ -x "$churn_tool" ] || { echo "soak: $churn_tool is missing; build first"; exit 2; }

# Lavapipe of Mesa 22.3.6 (Debian 12) has a race between its rasteriser threads and its queue thread that can corrupt
# a game's heap; with no rasteriser threads (unless the caller chose a number) it cannot happen.
lp_threads="${LP_NUM_THREADS:-0}"
# In a sanitizer build the leak check at exit leaves out what the program keeps on purpose and what Mesa's device and
# SDL keep, as for the program the smoke test runs; anything else it finds fails the run.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/app/arena_objects.supp}"

work="$(mktemp -d /tmp/orrivane-soak-XXXXXX)"
echo "soak: files in $work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# The last stage in a frame log ("menu", "loading", or in the world "game", "paused" or "signal-lost").
stage() { tail -n 1 "$1" 2>/dev/null | cut -d' ' -f2; }

wait_for_game() {  # frame log, pid, limit in seconds
  local waited=0
  while [ "$(stage "$1")" != game ]; do
    kill -0 "$2" 2>/dev/null || return 1
    [ "$waited" -lt "$3" ] || return 1
    sleep 1; waited=$((waited + 1))
  done
}

start_game() {  # folder, extra environment ...
  local folder="$1"; shift
  mkdir -p "$folder"
  : > "$folder/replay.txt"
  env LP_NUM_THREADS="$lp_threads" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ORRIVANE_DEBUG_LOG=1 XDG_DATA_HOME="$folder" \
    ORRIVANE_FRAME_LOG="$folder/frames.txt" ORRIVANE_INPUT_REPLAY="$folder/replay.txt" \
    ORRIVANE_CHUNK_DUMP="$folder/chunks.txt" "$@" \
    nice -n 5 "$game" > "$folder/game.log" 2>&1 &
  pids+=($!)
}

# The players' input is fed in slices as the run goes, so a dead player can be answered in time. The host (player 0)
# arrives holding a Terminal, as every new player does, and places it on the ground in front of him before anybody
# joins, as a world's maker would: near a terminal the signal loss is slow (some 15 minutes 60 blocks away) and
# within its reach it heals. Then every player walks on a circle a few tens of blocks across through where he
# arrived, so the world kept loaded stops growing once each has walked his circle (a world that grows as players
# walk into new ground is no leak, and would hide one), and every 5 s he stops and strikes the ground he stands on.
# A player who dies anyway (creatures raise the loss too) clicks Respawn on the signal-lost page, which puts him back
# at the start, and walks on.
folders=()
last_look() {  # pitch, yaw, x, y, z of a player's last "Look" line in his log, and how many there are
  local lines
  lines="$(grep -a "Look, (" "$1/game.log" 2>/dev/null)" || return 0
  printf '%s %s\n' "$(printf '%s\n' "$lines" | tail -n 1 |
    sed -E 's/.*Look, \(([^,]*), ([^)]*)\) at \(([^,]*), ([^,]*), ([^)]*)\).*/\1 \2 \3 \4 \5/')" \
    "$(printf '%s\n' "$lines" | wc -l)"
}
# The game smooths mouse motion over its last ten samples (each frame adds an empty one), so one motion followed at
# once by ten empty ones turns the view by exactly its own amount and leaves nothing behind for the next.
per_unit=0.0026180  # radians of view per unit of motion with the default look sensitivity (0.15 degrees)
look() {  # wait in ms, radians to the right, radians up
  awk -v w="$1" -v x="$2" -v y="$3" -v k="$per_unit" \
    'BEGIN { printf "%d move %d %d\n", w, x / k, -y / k; for (i = 0; i < 10; i++) print "0 move 0 0" }'
}
wait_look() {  # folder, number of looks already seen: waits up to 60 s for a newer one and prints it
  local seen
  for _ in $(seq 1 60); do
    seen="$(last_look "$1")"
    [ -n "$seen" ] && [ "${seen##* }" -gt "$2" ] && { echo "$seen"; return 0; }
    sleep 1
  done
  return 1
}
respawn() { printf "%s\n" "0 key W up" "0 cursor 640 470" "1000 button left down" "1000 button left up"; }
# A player looks straight down until he stands still on the ground (one who arrives waits in the air above it until
# it is in), then at the ground in front of him, and places his terminal.
place_terminal() {  # folder
  local folder="$1" seen="" before="" pitch x y z
  for _ in $(seq 1 100); do
    before="$seen"
    # One who died before he could place it (creatures raise the loss too) respawns first.
    [ "$(stage "$folder/frames.txt")" != signal-lost ] || respawn >> "$folder/replay.txt"
    look 0 0 -3 >> "$folder/replay.txt"
    seen="$(wait_look "$folder" "$(echo "${before:-0}" | awk '{ print $NF }')")" || return 1
    read -r pitch _ x y z _ <<< "$seen"
    if [ -n "$before" ] && awk -v p="$pitch" -v y="$y" 'BEGIN { exit !(p < -1.57 && y < 257) }' &&
       [ "$(echo "$before" | cut -d' ' -f3-5)" = "$x $y $z" ] && ! tail -n 1 "$folder/frames.txt" | grep -q waiting; then
      break
    fi
  done
  for _ in $(seq 1 10); do
    read -r pitch _ <<< "$seen"
    awk -v p="$pitch" 'BEGIN { exit !(p > -1.1 && p < -0.7) }' && break
    look 0 0 "$(awk -v p="$pitch" 'BEGIN { print -0.87 - p }')" >> "$folder/replay.txt"
    seen="$(wait_look "$folder" "${seen##* }")" || return 1
  done
  echo "$seen"
  printf "2500 button right down\n2500 button right up\n" >> "$folder/replay.txt"
  sleep 10
}
feed_slice() {  # player index: his next slice of play, or his Respawn click when he is dead
  local i="$1" folder="${folders[$1]}" turn
  if [ "$(stage "$folder/frames.txt")" = signal-lost ]; then
    respawn >> "$folder/replay.txt"
    return
  fi
  # A turn of 0.6 to 0.9 radians every 5 s of walking: a circle of some 25 to 40 blocks, left or right. He walks
  # looking straight down (where he walks does not depend on it) and strikes the ground he stops on.
  turn="$(awk -v i="$i" 'BEGIN { printf "%.3f", (i % 2 ? 1 : -1) * (0.6 + (i % 4) * 0.1) }')"
  {
    look 0 0 -3
    for _ in 1 2; do
      printf "%s\n" "700 key W down" "0 key Left Shift down" "1000 key Space down" "1000 key Space up" \
        "0 key Left Shift up"
      look 0 "$turn" 0
      printf "%s\n" "500 key W up" "0 button left down" "1800 button left up"
    done
  } >> "$folder/replay.txt"
}

# The host counts as one of the world's players, so its world makes room for every client (and the churning one).
places=$((clients + 1))
[ "$churn" = 0 ] || places=$((places + 1))
start_game "$work/host" ORRIVANE_HOST_WORLD=Soak ORRIVANE_HOST_PLAYER_LIMIT=$places
host_pid="${pids[0]}"
wait_for_game "$work/host/frames.txt" "$host_pid" 300 || { echo "soak: FAIL: the host never got into its world"; exit 1; }
port=""
for _ in $(seq 1 60); do
  port="$(ss -ltnpH 2>/dev/null | grep "pid=$host_pid," | awk '{print $4}' | sed 's/.*://' | head -n 1)"
  [ -n "$port" ] && break
  sleep 1
done
[ -n "$port" ] || { echo "soak: FAIL: the host listens on no port"; exit 1; }
echo "soak: host $host_pid listens on port $port"
# The host places his terminal first, so the players arrive within its reach.
place_terminal "$work/host" > "$work/host/placed.txt" 2>&1 ||
  { echo "soak: FAIL: the host never stood on the ground to place his terminal"; exit 1; }

for i in $(seq 1 "$clients"); do
  start_game "$work/client$i" ORRIVANE_JOIN_SERVER="127.0.0.1:$port" ORRIVANE_PLAYER_NAME="Soak$i"
done
for i in $(seq 1 "$clients"); do
  wait_for_game "$work/client$i/frames.txt" "${pids[$i]}" 300 || { echo "soak: FAIL: client $i never got in"; exit 1; }
done
echo "soak: $clients clients are in; playing for $minutes minutes"
churn_pid=""
if [ "$churn" != 0 ]; then
  "$churn_tool" "$port" $((minutes * 60)) 1000 500 > "$work/churn.log" 2>&1 &
  churn_pid=$!
  pids+=("$churn_pid")
  echo "soak: a player joins and leaves every second under a new name ($work/churn.log)"
fi
folders=("$work/host")
for i in $(seq 1 "$clients"); do folders+=("$work/client$i"); done
for i in "${!folders[@]}"; do deaths[$i]=0; dead[$i]=0; waiting[$i]=0; done
for i in "${!folders[@]}"; do feed_slice "$i"; done

# Samples: seconds, resident MiB, CPU %, segments in/out per second, KiB in/out per second (over the time since the
# last sample, which under load is longer than the interval), dead players, the machine's load over the last minute,
# the host's loaded and meshed chunks, the world's share of its memory and the rest (see the leak rule above).
traffic() {  # summed segs_in segs_out bytes_received bytes_acked of the host's connections
  ss -tinH state established "( sport = :$port )" 2>/dev/null | tr ' ' '\n' | awk -F: '
    $1 == "segs_in" { si += $2 } $1 == "segs_out" { so += $2 }
    $1 == "bytes_received" { bi += $2 } $1 == "bytes_acked" { bo += $2 }
    END { printf "%d %d %d %d\n", si, so, bi, bo }'
}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$host_pid/stat"; }
hz="$(getconf CLK_TCK)"
# The host's chunks loaded and meshed, the KiB of its chunk meshes, its snapshots held and the KiB of its cells'
# sections, from the last line of its frame log.
host_world() {
  tail -n 1 "$work/host/frames.txt" 2>/dev/null | tr ' ' '\n' |
    awk -F= '$1 == "chunks" { c = $2 } $1 == "meshed" { m = $2 } $1 == "meshKiB" { k = $2 } $1 == "snapshots" { s = $2 }
      $1 == "cellKiB" { l = $2 } END { printf "%d %d %d %d %d\n", c, m, k, s, l }'
}
printf "%8s %10s %7s %9s %9s %9s %9s %6s %6s %7s %7s %9s %9s\n" seconds rss_MiB cpu_% segs_in/s segs_out/s KiB_in/s \
  KiB_out/s dead load chunks meshed world_MiB rest_MiB | tee "$work/samples.txt"
read -r si0 so0 bi0 bo0 < <(traffic)
ticks0="$(cpu_ticks)"
start="$(date +%s)"
last="$start"
failure=""
while [ $(( $(date +%s) - start )) -lt $((minutes * 60)) ]; do
  sleep "$interval"
  kill -0 "$host_pid" 2>/dev/null || { failure="the host ended"; break; }
  # A player on his signal-lost page is dead, not gone: he clicks Respawn. One still dead six samples later has
  # stopped playing, and so has one whose pawn still waits in the air for its ground three minutes later (with nine
  # games on a few CPUs, a joining client's first ground can take two minutes to come).
  down=0
  for i in "${!folders[@]}"; do
    if tail -n 1 "${folders[$i]}/frames.txt" | grep -q "pawn=alive,waiting"; then
      waiting[$i]=$(( ${waiting[$i]} + 1 ))
      [ "${waiting[$i]}" -le 18 ] || failure="player $i waits in the air for his ground for over three minutes"
    else
      waiting[$i]=0
    fi
    if [ "$(stage "${folders[$i]}/frames.txt")" = signal-lost ]; then
      dead[$i]=$(( ${dead[$i]} + 1 )); down=$((down + 1))
      [ "${dead[$i]}" -gt 1 ] || deaths[$i]=$(( ${deaths[$i]} + 1 ))
      [ "${dead[$i]}" -le 6 ] || failure="player $i stays dead after clicking Respawn"
    else
      dead[$i]=0
    fi
    feed_slice "$i"
  done
  read -r si so bi bo < <(traffic)
  ticks="$(cpu_ticks)"
  rss="$(awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$host_pid/status")"
  read -r chunks meshed mesh_kib snapshots cell_kib < <(host_world)
  now="$(date +%s)"
  awk -v t=$((now - start)) -v rss="$rss" -v cpu=$((ticks - ticks0)) -v hz="$hz" -v dt=$((now - last)) \
    -v si=$((si - si0)) -v so=$((so - so0)) -v bi=$((bi - bi0)) -v bo=$((bo - bo0)) -v down="$down" \
    -v load="$(cut -d' ' -f1 /proc/loadavg)" -v chunks="$chunks" -v meshed="$meshed" -v mesh="$mesh_kib" \
    -v snapshots="$snapshots" -v cells="$cell_kib" 'BEGIN {
      world = (chunks * 8 + cells + snapshots * 324 + mesh) / 1024
      printf "%8d %10s %7.1f %9d %9d %9.1f %9.1f %6d %6s %7d %7d %9.1f %9.1f\n", t, rss, cpu * 100 / hz / dt,
             si / dt, so / dt, bi / 1024 / dt, bo / 1024 / dt, down, load, chunks, meshed, world, rss - world }' |
    tee -a "$work/samples.txt"
  si0=$si; so0=$so; bi0=$bi; bo0=$bo; ticks0=$ticks; last=$now
  for i in $(seq 1 "$clients"); do
    playing="$(stage "$work/client$i/frames.txt")"
    if ! kill -0 "${pids[$i]}" 2>/dev/null || [[ ! "$playing" =~ ^(game|signal-lost)$ ]]; then
      failure="client $i dropped out"
    fi
  done
  [ -z "$failure" ] || break
done

echo "soak: deaths of the host and each client: ${deaths[*]}"
# How far from the start each player went (the frame log gives his place), to see that the world could settle.
for i in "${!folders[@]}"; do
  awk -F'at=' 'NF > 1 { split($2, p, ","); d = sqrt(p[1] * p[1] + p[3] * p[3]); if (d > far) far = d }
    END { printf "%d ", far }' "${folders[$i]}/frames.txt"
done | sed 's/^/soak: farthest from the start, in blocks: /'; echo
# Every churning player leaves with a leave line; there only a forced disconnect counts.
dropped_pattern=(-e "Disconnected:" -e "Force Disconnect")
[ "$churn" = 0 ] || dropped_pattern=(-e "Force Disconnect")
if [ -z "$failure" ] && grep -aq "${dropped_pattern[@]}" "$work/host/game.log"; then
  failure="the host disconnected a client: $(grep -a -m 1 "${dropped_pattern[@]}" "$work/host/game.log")"
fi
if [ -n "$churn_pid" ]; then
  # The churn is given a join a second for the run's minutes; a slow host (a sanitizer build, a loaded machine) takes
  # longer over each, so what is left of it is stopped with the play. A join that failed fails the run.
  kill -TERM "$churn_pid" 2>/dev/null || true
  wait "$churn_pid" 2>/dev/null || true
  churn_failed="$(grep -ac "failed:" "$work/churn.log" || true)"
  echo "soak: $(grep -ac "Chat: Churn[0-9]* joined" "$work/host/game.log" || true) churning players joined," \
    "$churn_failed could not"
  if [ -z "$failure" ] && [ "$churn_failed" -ne 0 ]; then
    failure="a churning player could not join: $(grep -a -m 1 "failed:" "$work/churn.log")"
  fi
fi
if [ -z "$failure" ]; then
  # Growth over the second half of the samples of the resident memory, of the world's share of it and of the rest.
  read -r grown world_grown growth < <(awk 'NR > 1 { rss[++n] = $2; world[n] = $12; rest[n] = $13 }
    END { h = int(n / 2) + 1; printf "%.1f %.1f %.1f\n", rss[n] - rss[h], world[n] - world[h], rest[n] - rest[h] }' \
    "$work/samples.txt")
  echo "soak: over the second half the host's resident memory grew by $grown MiB, its world's share by" \
    "$world_grown MiB, the rest by $growth MiB"
  if awk -v g="$growth" -v l="$leak_mib" 'BEGIN { exit !(g > l) }'; then
    failure="the host's memory keeps growing beyond its world ($growth MiB over the second half)"
  fi
fi

# Everybody is asked to quit (as closing the window does) and must end with status 0, once the last strikes have
# settled. The host goes first: it keeps changing its world on its own (grass spreads and dies back) and sends every
# change to the players still there, so players who left before it would miss its last changes. Each player then
# loses the host, leaves the game (writing its chunks) and is asked to quit from the menus.
sleep 15
kill -TERM "$host_pid" 2>/dev/null || true
status=0
wait "$host_pid" || status=$?
if [ -z "$failure" ] && [ "$status" -ne 0 ]; then failure="the host ended with status $status"; fi
for i in $(seq 1 "$clients"); do
  pid="${pids[$i]}"
  for _ in $(seq 1 120); do
    [ "$(stage "$work/client$i/frames.txt")" = menu ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  kill -TERM "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  if [ -z "$failure" ] && [ "$status" -ne 0 ]; then failure="client $i ended with status $status"; fi
done
pids=()
# A sanitizer's report in any game's log (only a sanitizer build writes one).
for log in "$work"/host/game.log "$work"/client*/game.log; do
  if [ -z "$failure" ] && grep -aq -e "ERROR: AddressSanitizer" -e "ERROR: LeakSanitizer" -e "WARNING: ThreadSanitizer" \
       -e "runtime error:" "$log"; then
    failure="a sanitizer reported in $log: $(grep -a -m 1 -e "Sanitizer" -e "runtime error:" "$log")"
  fi
done
# The comparison runs whatever else failed, so a run shows all it found.
for i in $(seq 1 "$clients"); do
  differing="$(awk 'NR == FNR { host[$1 " " $2 " " $3] = $4; next }
                    ($1 " " $2 " " $3) in host && host[$1 " " $2 " " $3] != $4 { n++ } END { print n + 0 }' \
               "$work/host/chunks.txt" "$work/client$i/chunks.txt" 2>/dev/null || echo unknown)"
  shared="$(awk 'NR == FNR { host[$1 " " $2 " " $3] = 1; next } ($1 " " $2 " " $3) in host { n++ }
                 END { print n + 0 }' "$work/host/chunks.txt" "$work/client$i/chunks.txt" 2>/dev/null || echo 0)"
  echo "soak: client $i shares $shared chunks with the host; $differing differ"
  if [ -z "$failure" ] && { [ "$differing" != 0 ] || [ "$shared" -eq 0 ]; }; then
    failure="client $i is out of step with the host"
  fi
done
if [ -n "$failure" ]; then
  echo "soak: FAIL: $failure"
  exit 1
fi
echo "soak: PASS"

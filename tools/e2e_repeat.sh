#!/usr/bin/env bash
# The play test run again and again, by hand, to see whether it is reliable: one line per run (number, start time,
# PASS or FAIL, seconds, load average) in <build>/e2e-repeat/log.txt, and the pictures and game logs of every failing
# run kept in <build>/e2e-repeat/run-<number>/ (a passing run's folder is removed). It stops after the given number
# of runs, or once the file <build>/e2e-repeat/stop exists.
#
# Usage: bash tools/e2e_repeat.sh [runs, default 20] [build folder, default build]. E2E_CPUS (for example "0,1") runs
# each play under taskset on those CPUs; E2E_REPEAT_FOLDER names the folder (two loops at once need one each).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
build="$root/${2:-build}"
test="$build/tests/e2e_play"
[ -x "$test" ] || { echo "e2e_repeat: $test is missing; build first (bash tools/build.sh)"; exit 2; }
out="$build/${E2E_REPEAT_FOLDER:-e2e-repeat}"
mkdir -p "$out"
log="$out/log.txt"
# A game that crashes leaves its core (in the folder of the program) for gdb; it goes with the run's files.
ulimit -c unlimited
pin=()
[ -n "${E2E_CPUS:-}" ] && pin=(taskset -c "$E2E_CPUS")

for ((i = 1; i <= runs; ++i)); do
  [ -e "$out/stop" ] && break
  number=$(($(wc -l < "$log" 2>/dev/null || echo 0) + 1))
  folder="$out/run-$number"
  rm -rf "$folder"
  mkdir -p "$folder"
  started=$(date -u +%H:%M:%S)
  begin=$(date +%s)
  if ORRIVANE_E2E_FOLDER="$folder" "${pin[@]}" "$test" > "$folder/test.txt" 2>&1; then
    result=PASS
  else
    result=FAIL
  fi
  seconds=$(($(date +%s) - begin))
  for core in "$build"/bin/core*; do
    [ -e "$core" ] && mv "$core" "$folder/" && result="$result (core)"
  done
  printf '%d %s %s %ds load %s %s\n' "$number" "$started" "$result" "$seconds" \
    "$(cut -d' ' -f1-3 /proc/loadavg)" "${E2E_CPUS:+cpus $E2E_CPUS}" >> "$log"
  [ "$result" = PASS ] && rm -rf "$folder"
done

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORRIVANE_BUILD_DIR:-build}"
bash "$root/tools/install-deps.sh"
bash "$root/tools/build.sh" "$build" "$@"
cd "$root/$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600

#!/usr/bin/env bash
# Configures and builds Orrivane into the folder given (default: build), with any extra CMake arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
shift || true
cmake -S "$root" -B "$root/$build" -G Ninja "$@"
cmake --build "$root/$build" --parallel "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
bash "$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$root/build/bin/orrivane" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/tools/install-deps.sh"
bash "$root/tools/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Without a desktop (a server, a container) the game opens its window on a virtual X display.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$root/build/bin/orrivane" "$@"
fi
exec "$root/build/bin/orrivane" "$@"

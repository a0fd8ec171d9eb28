#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing Orrivane need, when any is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libvulkan-dev mesa-vulkan-drivers glslang-dev glslang-tools spirv-tools
  libfaudio-dev libvorbis-dev libogg-dev libfreetype-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool sound-theme-freedesktop
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

# npm may come bundled with a Node.js from elsewhere; Debian's packages are only needed when there is none.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  # The downloaded packages are not needed once installed; a small disk needs the room for the builds.
  $sudo apt-get clean
fi

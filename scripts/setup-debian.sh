#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need. Does nothing
# when they are all present; otherwise it runs apt as root, through sudo when not root.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  clang libclang-rt-14-dev lld
  liblzo2-dev libjpeg62-turbo-dev libsdl2-dev libbackward-cpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev rapidjson-dev libssl-dev
  libstb-dev libturbojpeg0-dev
  libassimp-dev libmeshoptimizer-dev
  libimgui-dev libenet-dev libmsgpack-cxx-dev
  libvorbis-dev vorbis-tools
  xvfb xauth libgl1-mesa-dri xdotool
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Missing packages: ${missing[*]}. Install them as root, or run this script as root." >&2
    exit 1
  fi
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

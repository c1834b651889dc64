#!/usr/bin/env bash
# Installs every Debian package that refit's build, tests and exhibit need, then configures and
# builds. Runs as root directly, or through sudo otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
    build-essential cmake ninja-build pkg-config git lld
    clang libclang-rt-14-dev clang-format
    libglm-dev nlohmann-json3-dev libsimdjson-dev libspdlog-dev libfmt-dev libcli11-dev
    libtinygltf-dev libstb-dev libfreetype-dev fonts-dejavu-core
    libbullet-dev
    libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 libglfw3-dev xvfb xauth
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libswresample-dev ffmpeg
    libavdevice-dev
    libasound2-dev
    libopencv-dev
    libgtest-dev libgmock-dev libbenchmark-dev python3-jsonschema
    glslang-tools
    libmeshoptimizer-dev libespeak-ng-dev espeak-ng-data
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR="${BUILD_DIR:-build}"
BUILD_TYPE="${BUILD_TYPE:-Release}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${CMAKE_ARGS:-}
# BUILD_TARGETS: only these (for example just the host); everything by default.
if [ -n "${BUILD_TARGETS:-}" ]; then
    cmake --build "$BUILD_DIR" --target ${BUILD_TARGETS}
else
    cmake --build "$BUILD_DIR"
fi

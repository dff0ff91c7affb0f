#!/usr/bin/env bash
# Installs what is missing, then configures and builds into BUILD_DIR (default build/).
# Extra arguments are passed to CMake's configure step; BUILD_TARGET builds one target only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" ${BUILD_TARGET:+--target "$BUILD_TARGET"}

#!/usr/bin/env bash
# Installs what is missing, then configures and builds into BUILD_DIR (default build/).
# Extra arguments are passed to CMake's configure step; BUILD_TARGET builds one target only.
# A new build folder is compiled with clang, whose precompiled headers halve the compile time,
# unless CC and CXX name another compiler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
export CC=${CC:-clang} CXX=${CXX:-clang++}
# Objects compiled in one checkout serve every other checkout of the tree.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Precompiled headers are cached too: ccache hashes the header itself instead of these details.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" ${BUILD_TARGET:+--target "$BUILD_TARGET"}

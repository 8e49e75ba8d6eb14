#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows DLLs, build-win32/veltris.dll for 32-bit hosts and
# build-win64/veltris.dll for 64-bit ones, each with the VST 3 bundle's module
# (vst3-bundles/veltris.vst3/Contents/x86-win or x86_64-win), the Windows host
# tool and the checks the wine tests run, with Debian's mingw-w64 cross compilers,
# installing them first when they are missing.
# Usage: build-windows.sh [WIN32_DIR [WIN64_DIR]] [CMAKE_OPTION...]
# (options such as -DVELTRIS_WERROR=ON go to both builds; VELTRIS_JOBS=N: parallel jobs, default all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencies.sh
# shellcheck disable=SC2086
veltris_require_packages cmake make libcli11-dev $veltris_windows_packages

build() {
  local dir=$1 toolchain=$2
  shift 2
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"${VELTRIS_JOBS:-$(nproc)}"
  echo "Built $dir/veltris.dll"
}
dirs=()
while [ $# -gt 0 ] && [ "${1#-}" = "$1" ] && [ "${#dirs[@]}" -lt 2 ]; do
  dirs+=("$1")
  shift
done
build "${dirs[0]:-build-win32}" toolchain-mingw-i686.cmake "$@"
build "${dirs[1]:-build-win64}" toolchain-mingw-x86_64.cmake "$@"

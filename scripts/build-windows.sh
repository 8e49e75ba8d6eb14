#!/usr/bin/env bash
# Builds the 32-bit Windows DLL (build-win32/veltris.dll) and the Windows host
# tool with Debian's mingw-w64 cross compiler, installing the compiler first
# when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencies.sh
# shellcheck disable=SC2086
veltris_require_packages cmake make libcli11-dev $veltris_windows_packages

dir=${1:-build-win32}
shift $(($# > 0 ? 1 : 0))  # what follows the folder goes to cmake as it is (e.g. -DVELTRIS_WERROR=ON)
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" -j"$(nproc)"
echo "Built $dir/veltris.dll"

#!/usr/bin/env bash
# Builds and runs every test: a plain build with the real-host tests and the
# 32-bit Windows DLL under wine, then the suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencies.sh
# shellcheck disable=SC2086
veltris_require_packages $veltris_build_packages $veltris_test_packages $veltris_windows_packages \
  $veltris_wine_packages

jobs=$(nproc)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

run_suite() {
  local dir=$1
  shift
  echo "=== $dir: $*"
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
}

./scripts/build-windows.sh build-win32
run_suite build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIS_WINDOWS_BUILD="$PWD/build-win32"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTRIS_SANITIZE=address,undefined
run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIS_SANITIZE=thread
echo "All test suites passed."

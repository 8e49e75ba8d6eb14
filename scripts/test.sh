#!/usr/bin/env bash
# Builds and runs every test: a plain build with the real-host tests and the
# 32- and 64-bit Windows DLLs under wine, then the suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer; the Debian packages
# built, linted, installed into /usr and purged (scripts/package-test.sh);
# then `veltris validate` on Veltris and on the peer plug-ins, and
# `veltris.exe validate` on both DLLs under wine (scripts/validate-matrix.sh);
# and the libFuzzer targets (scripts/fuzz.sh). Every stage runs even when an earlier
# one failed; the summary names those that failed, and the exit status is 1 if
# any did. Every build fails on a compiler warning.
#
# --quick: only the unit and interface tests of a plain build (build-quick),
# in a few minutes and without root once the build packages are installed.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencies.sh

werror=-DVELTRIS_WERROR=ON
jobs=$(nproc)

if [ "${1:-}" = "--quick" ]; then
  # shellcheck disable=SC2086
  veltris_require_packages $veltris_build_packages googletest libgtest-dev
  cmake -S . -B build-quick -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIS_HOST_TESTS=OFF "$werror"
  cmake --build build-quick -j"$jobs"
  exec ctest --test-dir build-quick --output-on-failure -j"$jobs" --timeout 300 -L 'unit|interface'
fi

# shellcheck disable=SC2086
veltris_require_packages $veltris_build_packages $veltris_test_packages $veltris_fuzz_packages \
  $veltris_peer_packages $veltris_windows_packages $veltris_wine_packages $veltris_deb_packages

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

run_suite() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@"
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 600
}

failed=()
stage() {
  local name=$1 started=$SECONDS status=0
  shift
  echo "=== $name"
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  set -e
  echo "=== $name: $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $((SECONDS - started)) s"
  [ "$status" -eq 0 ] || failed+=("$name")
}

plain_suite() {
  ./scripts/build-windows.sh build-win32 build-win64 "$werror"
  run_suite build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIS_WINDOWS_BUILD="$PWD/build-win32" \
    -DVELTRIS_WINDOWS_BUILD64="$PWD/build-win64" "$werror"
}

stage "plain suite with the Windows DLLs under wine" plain_suite
stage "AddressSanitizer + UBSan suite" run_suite build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DVELTRIS_SANITIZE=address,undefined,float-cast-overflow "$werror"
stage "ThreadSanitizer suite" run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIS_SANITIZE=thread "$werror"
stage "Debian packages, installed and purged" ./scripts/package-test.sh build-deb
stage "veltris validate" ./scripts/validate-matrix.sh build-tests build-asan build-tsan build-win32 build-win64
stage "fuzzing" ./scripts/fuzz.sh 300 "$werror"

if [ "${#failed[@]}" -gt 0 ]; then
  printf 'Failed:'
  printf ' [%s]' "${failed[@]}"
  printf '\n'
  exit 1
fi
echo "All test suites passed."

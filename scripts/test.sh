#!/usr/bin/env bash
# Builds and runs every test: a plain build with the real-host tests and the
# 32-bit Windows DLL under wine, then the suite under AddressSanitizer with
# UndefinedBehaviorSanitizer, and under ThreadSanitizer; the Debian packages
# built, linted, installed into /usr and purged (scripts/package-test.sh);
# then `veltris validate`
# on Veltris and on the peer plug-ins (scripts/validate-matrix.sh) and the
# libFuzzer targets (scripts/fuzz.sh). Every stage runs even when an earlier
# one failed; the summary names those that failed, and the exit status is 1 if
# any did.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencies.sh
# shellcheck disable=SC2086
veltris_require_packages $veltris_build_packages $veltris_test_packages $veltris_fuzz_packages \
  $veltris_peer_packages $veltris_windows_packages $veltris_wine_packages $veltris_deb_packages

jobs=$(nproc)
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
  ./scripts/build-windows.sh build-win32
  run_suite build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIS_WINDOWS_BUILD="$PWD/build-win32"
}

stage "plain suite with the Windows DLL under wine" plain_suite
stage "AddressSanitizer + UBSan suite" run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTRIS_SANITIZE=address,undefined,float-cast-overflow
stage "ThreadSanitizer suite" run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRIS_SANITIZE=thread
stage "Debian packages, installed and purged" ./scripts/package-test.sh build-deb
stage "veltris validate" ./scripts/validate-matrix.sh build-tests build-asan build-tsan
stage "fuzzing" ./scripts/fuzz.sh 300

if [ "${#failed[@]}" -gt 0 ]; then
  printf 'Failed:'
  printf ' [%s]' "${failed[@]}"
  printf '\n'
  exit 1
fi
echo "All test suites passed."

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `veltris validate` in CI: in full on the plain build of Veltris, in --quick on
# the peer plug-ins Debian ships (a check of the validator itself), and the
# families that fit under AddressSanitizer + UBSan and ThreadSanitizer; then
# veltris.exe validate in full under wine on each Windows DLL given. Needs the
# builds scripts/test.sh makes: PLAIN (build-tests), ASAN (build-asan), TSAN
# (build-tsan) and the cross builds WINDOWS... (build-win32, build-win64).
# Reports and logs stay in each build's validate/ folder.
# Usage: validate-matrix.sh [PLAIN [ASAN [TSAN [WINDOWS...]]]]
# An empty PLAIN, ASAN or TSAN ("") leaves that build out, so that the runs
# of each build can start as soon as it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
plain=${1-build-tests}
asan=${2-build-asan}
tsan=${3-build-tsan}
windows=("${@:4}")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

with_x=tests/x11/with_xvfb.sh
count_line='^[0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?$'
failures=0

for build in "$plain" "$asan" "$tsan"; do
  [ -n "$build" ] || continue
  if [ ! -x "$build/veltris" ] || [ ! -f "$build/veltris.so" ]; then
    echo "validate-matrix: $build has no veltris and veltris.so; run scripts/test.sh" >&2
    exit 2
  fi
  mkdir -p "$build/validate"
done

# Runs the validator with an X server, output both shown and kept in LOG.
# A validator that hangs as a whole (every test has its own watchdog) is
# stopped after LIMIT seconds.
validate() {
  local log=$1 limit=$2
  shift 2
  set +e
  timeout --kill-after=10 "$limit" bash "$with_x" "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  set -e
  return "$status"
}

ended() { tail -n 1 "$1" | grep -Eq "$count_line"; }

if [ -n "$plain" ]; then
  echo "--- veltris validate in full on $plain/veltris.so"
  if validate "$plain/validate/veltris.log" 1800 \
    "$plain/veltris" validate "$plain/veltris.so" --junit "$plain/validate/veltris.xml"; then
    :
  else
    echo "validate-matrix: Veltris fails the validator (report: $plain/validate/veltris.xml)"
    failures=$((failures + 1))
  fi

  # Whatever a peer does wrong is the peer's (exit 1); the validator must
  # still get to its last line, without crashing or hanging itself.
  peers=(
    "lsp-plugins-vst para-equalizer-x16-stereo.so"
    "zam-plugins ZamEQ2-vst.so"
    "dpf-plugins-vst 3BandEQ-vst.so"
  )
  for peer in "${peers[@]}"; do
    read -r package file <<<"$peer"
    path=$(dpkg -L "$package" 2>/dev/null | grep "/$file\$" | head -n 1 || true)
    if [ -z "$path" ]; then
      echo "validate-matrix: $package has no $file" >&2
      failures=$((failures + 1))
      continue
    fi
    name=${file%.so}
    echo "--- veltris validate --quick on $path ($package)"
    status=0
    validate "$plain/validate/peer-$name.log" 600 \
      "$plain/veltris" validate "$path" --quick --junit "$plain/validate/peer-$name.xml" || status=$?
    if [ "$status" -gt 1 ] || ! ended "$plain/validate/peer-$name.log"; then
      echo "validate-matrix: the validator did not finish on $file (exit status $status)"
      failures=$((failures + 1))
    fi
  done
fi

# Realtime is left out under the sanitizers: its probe has to be preloaded
# ahead of everything and a sanitizer insists on being first itself, and the
# block timings would measure the instrumentation, not the plug-in. A
# sanitizer's report fails the test it comes from.
for sanitized in "AddressSanitizer + UBSan:$asan" "ThreadSanitizer:$tsan"; do
  label=${sanitized%%:*}
  build=${sanitized##*:}
  [ -n "$build" ] || continue
  for family in Lifecycle Audio Parameters State Editor; do
    echo "--- $label: veltris validate --quick --only $family"
    if ! validate "$build/validate/$family.log" 900 \
      "$build/veltris" validate "$build/veltris.so" --quick --only "$family" --junit "$build/validate/$family.xml"; then
      echo "validate-matrix: $family fails under $label"
      failures=$((failures + 1))
    fi
  done
done

# The Windows tool validates the DLL built beside it, in a wine prefix of its
# own: 32-bit for a 32-bit build, 64-bit (which runs only 64-bit programs
# here) for a 64-bit one.
for build in "${windows[@]}"; do
  if [ ! -f "$build/veltris.exe" ] || [ ! -f "$build/veltris.dll" ]; then
    echo "validate-matrix: $build has no veltris.exe and veltris.dll; run scripts/build-windows.sh" >&2
    failures=$((failures + 1))
    continue
  fi
  mkdir -p "$build/validate"
  arch=win32
  if objdump -f "$build/veltris.dll" 2>/dev/null | grep -q 'pei-x86-64'; then arch=win64; fi
  echo "--- veltris.exe validate in full on $build/veltris.dll under wine ($arch)"
  if WINEARCH=$arch validate "$build/validate/veltris.log" 1800 \
    bash tests/wine/run_windows_program.sh "$PWD/$build/validate/prefix-$arch" \
    "$build/veltris.exe" validate "$build/veltris.dll" --junit "$build/validate/veltris.xml"; then
    :
  else
    echo "validate-matrix: the Windows DLL in $build fails the validator (report: $build/validate/veltris.xml)"
    failures=$((failures + 1))
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "validate-matrix: $failures validator runs failed"
  exit 1
fi
echo "validate-matrix: every validator run passed"

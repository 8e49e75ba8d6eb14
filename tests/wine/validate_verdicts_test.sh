#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# veltris.exe validate under wine on a plug-in that misbehaves on purpose:
# every test runs in a process of its own, so a crash is named with its
# exception and a backtrace into the DLL, a hang is stopped by the watchdog,
# bad output fails its tests, and the run always reaches its last line.
# Usage: validate_verdicts_test.sh WINDOWS_TOOL FAULTY_DLL WORKDIR
set -euo pipefail
tool=$1 dll=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
. "$here/wine_env.sh" "$work/prefix"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
count_line='^[0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?$'

# FAULT FAMILY EXPECTED_STATUS PATTERN...: the run's exit status and lines it must print.
expect() {
  local fault=$1 family=$2 status=$3
  shift 3
  local log="$work/$fault-$family.log" got=0
  VALIDATE_FAULT=$fault wine "$tool" validate "$dll" --only "$family" >"$log.raw" 2>&1 || got=$?
  tr -d '\r' <"$log.raw" >"$log"
  [ "$got" -eq "$status" ] || fail "$fault/$family: exit status $got, expected $status"
  tail -n 1 "$log" | grep -Eq "$count_line" || fail "$fault/$family: the run did not reach its last line"
  for pattern in "$@"; do
    grep -Eq -- "$pattern" "$log" || fail "$fault/$family: no line matches '$pattern'"
  done
  echo "$fault/$family: $(tail -n 1 "$log")"
}

expect none Audio 0 '^PASS  Audio / frame counts'
expect crash Audio 1 'failed: crashed with EXCEPTION_ACCESS_VIOLATION' '^        at validate_faulty_plugin\.dll\+0x' '^0 passed'
expect nan Audio 1 '^FAIL  Audio / rates and input classes: .*non-finite [1-9]'
expect hang Realtime 1 'failed: no progress for 30 s: the test hangs'

[ "$failures" -eq 0 ] && echo "every verdict as expected" || exit 1

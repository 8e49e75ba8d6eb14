#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command against an X server of its own: a fresh Xvfb on a free
# display, gone again when the command ends. Exit 77 (skipped) without Xvfb.
# The screen is 800x600 unless XVFB_SCREEN says otherwise (WxHxDEPTH).
set -u
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb is not installed; skipping"; exit 77; }
ready=$(mktemp)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -f "$ready"
}
trap cleanup EXIT

# Other servers may start at the same moment (parallel tests), so take a
# random display far from the usual ones and try again if it was taken.
# VELTRIS_DISPLAYS=FIRST-LAST keeps it to that range instead.
first=200 span=3000
if [[ "${VELTRIS_DISPLAYS:-}" =~ ^([0-9]+)-([0-9]+)$ ]]; then
  first=${BASH_REMATCH[1]} span=$((BASH_REMATCH[2] - BASH_REMATCH[1] + 1))
fi
for _ in $(seq 1 20); do
  display=$((first + RANDOM % span))
  [ -e "/tmp/.X${display}-lock" ] && continue
  : >"$ready"
  Xvfb ":$display" -displayfd 3 -screen 0 "${XVFB_SCREEN:-800x600x24}" -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 200); do
    [ -s "$ready" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$ready" ] && break
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=""
done
[ -n "$xvfb" ] || { echo "could not start Xvfb"; exit 1; }
export DISPLAY=":$display"
"$@"

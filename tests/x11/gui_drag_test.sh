#!/usr/bin/env bash
# The editor in `veltris gui`, driven by a real pointer: choose band 4 in the
# selector's list, drag its gain box 100 pixels to the right, and read what
# the host heard and what the screen shows.
# Usage: gui_drag_test.sh TOOL PLUGIN OUTDIR   (run under with_xvfb.sh)
set -euo pipefail
tool=$1 plugin=$2 outdir=$3
for needed in xdotool import compare; do
  command -v "$needed" >/dev/null 2>&1 || { echo "$needed is not installed; skipping"; exit 77; }
done
mkdir -p "$outdir"
work=$(mktemp -d)
gui=""
trap '[ -n "$gui" ] && kill "$gui" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

"$tool" gui --plugin "$plugin" --seconds 20 >"$work/events.txt" 2>"$work/gui.err" &
gui=$!

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name 'Veltris' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no gui window appeared"; cat "$work/gui.err"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
echo "gui window $window at $X,$Y size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 255 ] && [ "$HEIGHT" = 30 ] || { echo "the window is not the editor's size"; exit 1; }
sleep 0.5

top_level_windows() { xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | wc -l; }
# Waits (up to 10 s) until the command succeeds, however busy the machine is.
wait_for() {
  for _ in $(seq 1 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The selector (6..28, 4..26); its list opens under it, 18-pixel rows from y 27.
before=$(top_level_windows)
list_open() { [ "$(top_level_windows)" -gt "$before" ]; }
list_closed() { [ "$(top_level_windows)" -le "$before" ]; }
xdotool mousemove $((X + 17)) $((Y + 15)) click 1
wait_for list_open || { echo "the band list did not open"; exit 1; }
sleep 0.2
xdotool mousemove $((X + 17)) $((Y + 27 + 3 * 18 + 9)) click 1
wait_for list_closed || { echo "the band list did not close"; exit 1; }
wait_for grep -qx 'end-edit 44' "$work/events.txt" || { echo "the band choice did not reach the host"; exit 1; }
xdotool mousemove $((X + 59)) $((Y + 15)) mousedown 1
sleep 0.2
for _ in $(seq 1 10); do
  xdotool mousemove_relative 10 0
  sleep 0.05
done
sleep 0.2
xdotool mouseup 1
wait_for grep -qx 'end-edit 9' "$work/events.txt" || echo "no end of the drag seen yet"
sleep 0.5
import -window root -crop "255x30+$X+$Y" "$outdir/gui-after-drag.png"

kill "$gui"
wait "$gui" || true
gui=""
cat "$work/events.txt"

fail() { echo "FAIL: $*"; exit 1; }
grep -qx 'begin-edit 44' "$work/events.txt" || fail "the band choice was not bracketed as an edit of 44"
# Everything from the drag's begin-edit of 9 on.
drag=$(sed -n '/^begin-edit 9$/,$p' "$work/events.txt")
[ -n "$drag" ] || fail "no begin-edit 9"
echo "$drag" | tail -n 1 | grep -qx 'end-edit 9' || fail "the drag did not end with end-edit 9"
automations=$(echo "$drag" | grep '^automate' || true)
[ -n "$automations" ] || fail "no automation during the drag"
echo "$automations" | awk '$2 != 9 { exit 1 }' || fail "the drag automated another parameter than 9"
echo "$automations" | awk 'NR > 1 && $3 < last { exit 1 } { last = $3 }' || fail "the automated values did not rise"
[ "$(echo "$automations" | tail -n 1 | awk '{print $3}')" = "0.750000" ] || fail "the drag did not end at 0.75"

# The gain box now reads as band 1's does at the same value: "10.0 dB".
"$tool" screenshot --plugin "$plugin" --set Gain1=0.75 -o "$work/reference.png"
convert "$outdir/gui-after-drag.png" -crop 54x18+32+6 +repage "$work/box.png"
convert "$work/reference.png" -crop 54x18+32+6 +repage "$work/reference-box.png"
differing=$(compare -metric AE "$work/box.png" "$work/reference-box.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "the gain box differs from '10.0 dB' in $differing pixels"
echo "PASS"

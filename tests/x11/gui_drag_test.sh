#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The editor in `veltris gui`, driven by a real pointer: choose band 4 in the
# selector's list, drag its gain box 100 pixels to the right, and read what
# the host heard and what the screen shows.
# Usage: gui_drag_test.sh TOOL PLUGIN OUTDIR   (run under with_xvfb.sh)
set -euo pipefail
tool=$1 plugin=$2 outdir=$3
. "$(dirname "$0")/gui_helpers.sh"
require_programs xdotool import compare
mkdir -p "$outdir"
start_veltris_gui 20
echo "gui window $window at $X,$Y size ${WIDTH}x$HEIGHT"
sleep 0.5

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
check_band4_drag "$(cat "$work/events.txt")"

# The gain box now reads as band 1's does at the same value: "10.0 dB".
"$tool" screenshot --plugin "$plugin" --set Gain1=0.75n -o "$work/reference.png"
differing=$(differing_pixels "$outdir/gui-after-drag.png" "$work/reference.png" $gain_box_crop)
[ "$differing" = 0 ] || fail "the gain box differs from '10.0 dB' in $differing pixels"
echo "PASS"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The editor in `veltris gui`, turned by a real wheel (buttons 4 and 5): the
# gain box in notches, finely with Shift, the band selector past both ends;
# then what the host heard, edit by edit, and how the box reads.
# Usage: gui_wheel_test.sh TOOL PLUGIN OUTDIR   (run under with_xvfb.sh)
set -euo pipefail
tool=$1 plugin=$2 outdir=$3
. "$(dirname "$0")/gui_helpers.sh"
require_programs xdotool import compare
mkdir -p "$outdir"
start_veltris_gui 30
sleep 0.5

heard() { [ "$(grep -c "^$1" "$work/events.txt")" -ge "$2" ]; }
wheel() {  # wheel BUTTON COUNT [xdotool key to hold]
  [ -n "${3:-}" ] && xdotool keydown "$3"
  xdotool click --repeat "$2" --delay 60 "$1"
  [ -n "${3:-}" ] && xdotool keyup "$3"
  return 0
}
gain_box() { xdotool mousemove $((X + 59)) $((Y + 15)); sleep 0.1; }
selector() { xdotool mousemove $((X + 17)) $((Y + 15)); sleep 0.1; }

# Band 1's gain from 0.5: three notches up, one down, one up with Shift.
gain_box
wheel 4 3
wheel 5 1
wheel 4 1 shift
wait_for heard end-edit 5 || fail "the notches on the gain box did not all reach the host"
sleep 0.3
import -window root -crop "255x30+$X+$Y" "$outdir/gui-after-wheel.png"
# The selector stays at band 1 going down and stops at band 10 going up.
selector
wheel 5 2
wheel 4 1
wait_for heard end-edit 6 || fail "the band step did not reach the host"
gain_box
wheel 4 1
wait_for heard end-edit 7 || fail "the notch on band 2's gain did not reach the host"
selector
wheel 4 12
wait_for heard end-edit 15 || fail "the selector did not step up to band 10"
sleep 0.5
gain_box
wheel 5 1
wait_for heard end-edit 16 || fail "the notch on band 10's gain did not reach the host"
sleep 0.3
kill "$gui"
wait "$gui" || true
gui=""

{
  notch 0 0.510000
  notch 0 0.520000
  notch 0 0.530000
  notch 0 0.520000
  notch 0 0.520200
  printf 'begin-edit 44\nend-edit 44\n'  # band 2
  notch 3 0.510000
  for _ in $(seq 3 10); do printf 'begin-edit 44\nend-edit 44\n'; done
  notch 27 0.490000
} >"$work/expected.txt"
diff -u "$work/expected.txt" "$work/events.txt" || fail "the host heard other edits than one per notch"

# The gain box reads as band 1's does when set to 0.5202 ("0.8 dB").
"$tool" screenshot --plugin "$plugin" --set Gain1=0.5202n -o "$work/reference.png"
differing=$(differing_pixels "$outdir/gui-after-wheel.png" "$work/reference.png" $gain_box_crop)
[ "$differing" = 0 ] || fail "the gain box differs from the reference in $differing pixels"
echo "PASS"

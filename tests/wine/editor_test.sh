#!/usr/bin/env bash
# The editor in the Windows tool's window under wine, driven by a real
# pointer: its strip as drawn by GDI against the Linux drawing, band 4 chosen
# from the selector's pop-up menu, its gain box dragged 100 pixels right, and
# what the host heard and what the screen shows afterwards.
# Usage: editor_test.sh WINDOWS_TOOL DLL LINUX_TOOL LINUX_PLUGIN WORKDIR   (run under with_xvfb.sh)
set -euo pipefail
windows_tool=$1 dll=$2 linux_tool=$3 linux_plugin=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
for needed in xdotool import convert compare; do
  command -v "$needed" >/dev/null 2>&1 || { echo "$needed is not installed; skipping"; exit 77; }
done
rm -rf "$work/run"
mkdir -p "$work/run"
. "$here/wine_env.sh" "$work/prefix"
cd "$work/run"
gui=""
trap '[ -n "$gui" ] && kill "$gui" 2>/dev/null; wait 2>/dev/null; wineserver -k >/dev/null 2>&1 || true' EXIT

fail() { echo "FAIL: $*"; exit 1; }
# Waits (up to 20 s) until the command succeeds, however busy the machine is.
wait_for() {
  for _ in $(seq 1 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
find_window() { window=$(xdotool search --onlyvisible --name '^Veltris$' 2>/dev/null | head -n 1 || true); [ -n "$window" ]; }
top_level_windows() { xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | wc -l; }

# Starts the tool's gui with the given settings and waits for its window: sets X, Y, WIDTH, HEIGHT.
start_gui() {
  wine "$windows_tool" gui --plugin "$dll" --seconds 60 "$@" >events.txt 2>gui.err &
  gui=$!
  wait_for find_window || { cat gui.err; fail "no editor window appeared"; }
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = 255 ] && [ "$HEIGHT" = 30 ] || fail "the window is ${WIDTH}x$HEIGHT, not the editor's 255x30"
}
stop_gui() {
  kill "$gui" 2>/dev/null || true
  wait "$gui" 2>/dev/null || true
  gui=""
}
strip() { import -window root -crop "255x30+$X+$Y" +repage "$1"; }
# The strip in $1 once it is drawn as on Linux outside the controls (the first idles draw it).
drawn_strip() {
  strip "$1"
  convert "$1" rgb:"$1.rgb"
  python3 "$here/strip_check.py" "$1.rgb" linux.rgb >"$1.check" 2>&1
}

"$linux_tool" screenshot --plugin "$linux_plugin" -o linux.png
convert linux.png -background black -flatten rgb:linux.rgb

# A reference drawn by the same GDI code with the value set from the host.
start_gui --set Gain1=0.75
wait_for drawn_strip reference.png || { cat reference.png.check; fail "the strip is not drawn as on Linux"; }
stop_gui

start_gui
wait_for drawn_strip before.png || { cat before.png.check; fail "the strip is not drawn as on Linux"; }
cat before.png.check

# The selector opens a pop-up menu, a window of its own; the fourth row is band 4.
before=$(top_level_windows)
xdotool mousemove $((X + 17)) $((Y + 15)) click 1
wait_for test "$(top_level_windows)" -gt "$before" || fail "the band menu did not open"
menu=$(xdotool search --onlyvisible --maxdepth 1 --name '' 2>/dev/null | tail -n 1)
menu_geometry=$(xdotool getwindowgeometry --shell "$menu")
menu_x=$(echo "$menu_geometry" | sed -n 's/^X=//p') menu_y=$(echo "$menu_geometry" | sed -n 's/^Y=//p')
menu_height=$(echo "$menu_geometry" | sed -n 's/^HEIGHT=//p')
row=$(((menu_height - 6) / 10))
echo "menu at $menu_x,$menu_y, height $menu_height, rows of $row pixels"
sleep 0.3
xdotool mousemove $((menu_x + 15)) $((menu_y + 3 + 3 * row + row / 2)) click 1
wait_for test "$(top_level_windows)" -le "$before" || fail "the band menu did not close"
# Wine's console writes lines with CR LF.
heard() { tr -d '\r' <events.txt | grep -qx "$1"; }
wait_for heard 'end-edit 44' || fail "the band choice did not reach the host"

# 400 pixels cover the range, so 100 to the right take the gain from 0.5 to 0.75.
xdotool mousemove $((X + 59)) $((Y + 15)) mousedown 1
sleep 0.3
for _ in $(seq 1 10); do
  xdotool mousemove_relative 10 0
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
wait_for heard 'end-edit 9' || fail "the drag did not end"
tr -d '\r' <events.txt
heard 'begin-edit 44' || fail "the band choice was not bracketed as an edit of 44"
drag=$(tr -d '\r' <events.txt | sed -n '/^begin-edit 9$/,$p')
[ -n "$drag" ] || fail "no begin-edit 9"
echo "$drag" | tail -n 1 | grep -qx 'end-edit 9' || fail "the drag did not end with end-edit 9"
automations=$(echo "$drag" | grep '^automate' || true)
[ -n "$automations" ] || fail "no automation during the drag"
echo "$automations" | awk '$2 != 9 { exit 1 }' || fail "the drag automated another parameter than 9"
echo "$automations" | awk 'NR > 1 && $3 < last { exit 1 } { last = $3 }' || fail "the automated values did not rise"
[ "$(echo "$automations" | tail -n 1 | awk '{print $3}')" = "0.750000" ] || fail "the drag did not end at 0.75"

# The gain box reads as band 1's does at 0.75 ("10.0 dB") once the next idle has drawn it.
gain_box_as_reference() {
  strip after.png
  convert after.png -crop 54x18+32+6 +repage box.png
  differing=$(compare -metric AE box.png reference-box.png null: 2>&1 || true)
  [ "$differing" = 0 ]
}
convert reference.png -crop 54x18+32+6 +repage reference-box.png
wait_for gain_box_as_reference || fail "the gain box differs from the reference in $differing pixels"

# The wheel (buttons 4 and 5, WM_MOUSEWHEEL): band 4's gain two notches up and
# one down with Shift, the selector down past band 1, then band 1's gain.
events_before=$(tr -d '\r' <events.txt | wc -l)
wheel() {  # wheel X Y BUTTON COUNT [key to hold]
  xdotool mousemove $((X + $1)) $((Y + $2))
  sleep 0.2
  [ -n "${5:-}" ] && xdotool keydown "$5"
  xdotool click --repeat "$4" --delay 80 "$3"
  [ -n "${5:-}" ] && xdotool keyup "$5"
  return 0
}
edits_after_wheel() { [ "$(tr -d '\r' <events.txt | tail -n +$((events_before + 1)) | grep -c '^end-edit')" -ge "$1" ]; }
wheel 59 15 4 2
wheel 59 15 5 1 shift
wait_for edits_after_wheel 3 || fail "the notches on the gain box did not all reach the host"
wheel 17 15 5 5
wait_for edits_after_wheel 6 || fail "the selector did not step down to band 1"
sleep 0.5
wheel 59 15 4 1
wait_for edits_after_wheel 7 || fail "the notch on band 1's gain did not reach the host"
sleep 0.3
notch() { printf 'begin-edit %s\nautomate %s %s\nend-edit %s\n' "$1" "$1" "$2" "$1"; }
{
  notch 9 0.760000
  notch 9 0.770000
  notch 9 0.769800
  printf 'begin-edit 44\nend-edit 44\nbegin-edit 44\nend-edit 44\n'  # bands 3 and 2
  notch 44 0.000000                                                       # band 1
  notch 0 0.510000
} >wheel-expected.txt
tr -d '\r' <events.txt | tail -n +$((events_before + 1)) >wheel-events.txt
diff -u wheel-expected.txt wheel-events.txt || fail "the host heard other edits than one per notch"
stop_gui
# The selector no longer shows band 1.
convert before.png -crop 22x22+6+4 +repage selector-before.png
convert after.png -crop 22x22+6+4 +repage selector-after.png
differing=$(compare -metric AE selector-before.png selector-after.png null: 2>&1 || true)
[ "$differing" != 0 ] || fail "the selector still shows band 1"
echo "PASS"

#!/bin/bash
# SPDX-License-Identifier: MIT
# Veltris's editor in Qtractor: a double-click on the plug-in in the track
# opens it embedded in a window of Qtractor's, fixed at 255 x 30; a real
# pointer drag up on band 1's gain with the transport stopped marks the
# session modified (the plug-in's state.mark_dirty, all that Qtractor hears
# while nothing plays), and Save writes the new gain into the plug-in's state
# beside the settings the session had.
# The clicks are at the places of Qtractor 0.9.31's window as it opens a
# one-track session (its plug-in list at 178,179).
# Usage: gui_test.sh VELTRIS_CLAP STATE_TOOL SEQ_STANDIN
set -u
[ $# -eq 3 ] || { echo "usage: $0 VELTRIS_CLAP STATE_TOOL SEQ_STANDIN" >&2; exit 1; }
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/qtractor_env.sh"

"$2" "$CLAP" "$SANDBOX/state.bin" 12="+12 dB" 14="1 kHz" || fail "could not make the state"
python3 "$HERE/qtractor_session.py" write "$SANDBOX" 48000 "$CLAP" "$SANDBOX/state.bin" || fail "no session"
session="$SANDBOX/veltris.qts"
before=$(python3 "$HERE/qtractor_session.py" state "$session" 0 12 14 | tr '\n' ' ')
start_jack 48000
start_qtractor "$session"

visible() { xdotool search --onlyvisible --name "$1" | head -1; }
main=$(visible 'veltris\.qts') && [ -n "$main" ] || fail "no Qtractor window"
xdotool mousemove --window "$main" 178 179 click --repeat 2 --delay 80 1
wait_for 10 visible 'Veltris - Tone' || fail "the editor did not open"
editor=$(visible 'Veltris - Tone')
geometry=$(xdotool getwindowgeometry "$editor" | sed -n 's/.*Geometry: //p')
[ "$geometry" = 255x30 ] || fail "the editor's window is $geometry, not 255x30"

xdotool mousemove --window "$editor" 45 15 mousedown 1
sleep 0.2
for _ in 1 2 3 4; do
    xdotool mousemove_relative -- 0 -10
    sleep 0.1
done
xdotool mouseup 1
wait_for 5 visible 'veltris\.qts \[modified\]' || fail "the drag did not mark the session modified"

xdotool mousemove --window "$main" 20 8 click 1  # File
sleep 0.7
xdotool mousemove --window "$main" 48 99 click 1  # Save
wait_for 10 bash -c "! xdotool search --onlyvisible --name 'veltris\.qts \[modified\]' | grep -q ." ||
    fail "Save did not save"
stop_all

read -r gain1 gain5 freq5 < <(python3 "$HERE/qtractor_session.py" state "$session" 0 12 14 | tr '\n' ' ')
read -r old1 old5 oldf5 <<<"$before"
echo "band 1 gain: $old1 -> $gain1; band 5: $old5 -> $gain5, $oldf5 -> $freq5 (effect values)"
python3 -c "import sys; sys.exit(0 if float('$gain1') > float('$old1') else 1)" || fail "the saved gain did not rise"
[ "$gain5 $freq5" = "$old5 $oldf5" ] || fail "the session's other settings changed"
echo PASS

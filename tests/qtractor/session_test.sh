#!/bin/bash
# SPDX-License-Identifier: MIT
# Qtractor plays a session whose band 5 is at +12 dB and 1 kHz, kept only in
# the plug-in's saved state (Qtractor restores a CLAP plug-in through nothing
# else), under JACK's dummy driver at 44.1, 48 and 96 kHz; the recording of
# its output shows the 1 kHz tone raised by +12.00 dB.
#
# Set-up (JACK, Qtractor, the sequencer stand-in): qtractor_env.sh.
# Usage: session_test.sh VELTRIS_CLAP STATE_TOOL SEQ_STANDIN
set -u
[ $# -eq 3 ] || { echo "usage: $0 VELTRIS_CLAP STATE_TOOL SEQ_STANDIN" >&2; exit 1; }
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/qtractor_env.sh"
state_tool=$2

# Band 5's gain and frequency, typed as a user types them.
"$state_tool" "$CLAP" "$SANDBOX/state.bin" 12="+12 dB" 14="1 kHz" || fail "could not make the state"

status=0
for rate in 44100 48000 96000; do
    dir="$SANDBOX/$rate"
    mkdir -p "$dir"
    python3 "$HERE/qtractor_session.py" write "$dir" "$rate" "$CLAP" "$SANDBOX/state.bin" || fail "no session"
    start_jack "$rate"
    start_qtractor "$dir/veltris.qts"
    jack_rec -f "$dir/recording.wav" -d 5 -b 16 Qtractor:Master/out_1 Qtractor:Master/out_2 >"$dir/rec.log" 2>&1 &
    recorder=$!
    wait_for 5 has_port jackrec:input2
    echo play | jack_transport >/dev/null 2>&1
    wait "$recorder"
    echo stop | jack_transport >/dev/null 2>&1
    stop_all
    gain=$(python3 "$HERE/qtractor_session.py" gain "$dir/recording.wav") || {
        status=1
        continue
    }
    echo "$rate Hz: 1 kHz through Qtractor: $gain dB"
    [ "$gain" = "+12.00" ] || status=1
done
[ "$status" -eq 0 ] || fail "the session does not sound as saved"
echo PASS

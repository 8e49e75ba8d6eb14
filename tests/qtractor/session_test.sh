#!/bin/bash
# Qtractor plays a session whose band 5 is at +12 dB and 1 kHz, kept only in
# the plug-in's saved state (Qtractor restores a CLAP plug-in through nothing
# else), under JACK's dummy driver at 44.1, 48 and 96 kHz; the recording of
# its output shows the 1 kHz tone raised by +12.00 dB.
#
# JACK runs in a mount namespace of its own (a private /dev/shm), so that no
# other JACK server or test on the machine meets this one; that needs root.
# Without an ALSA sequencer (/dev/snd/seq) Qtractor gets the stand-in.
# Needs DISPLAY (run through tests/x11/with_xvfb.sh).
# Usage: session_test.sh VELTRIS_CLAP STATE_TOOL SEQ_STANDIN
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../sandbox_env.sh"
[ $# -eq 3 ] || fail "usage: $0 VELTRIS_CLAP STATE_TOOL SEQ_STANDIN"
for tool in qtractor jackd jack_lsp jack_rec jack_transport python3 unshare; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool not found (Debian packages qtractor, jackd2, util-linux)"
done
[ -n "${DISPLAY:-}" ] || skip "no DISPLAY"
if [ -z "${VELTRIS_PRIVATE_SHM:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip "a private /dev/shm for JACK needs root"
    exec unshare --mount --propagation private env VELTRIS_PRIVATE_SHM=1 bash "$0" "$@"
fi
mount -t tmpfs tmpfs /dev/shm || skip "cannot mount a private /dev/shm"

clap=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
state_tool=$2
preload=""
[ -e /dev/snd/seq ] || preload=$3
[ -z "$preload" ] || [ -f "$preload" ] || fail "no sequencer stand-in at $preload"
make_sandbox_dir qtractor-session
export HOME="$SANDBOX/home" XDG_RUNTIME_DIR="$SANDBOX/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

jackd_pid="" qtractor_pid=""
stop_all() {
    [ -n "$qtractor_pid" ] && kill "$qtractor_pid" 2>/dev/null && wait "$qtractor_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    qtractor_pid="" jackd_pid=""
}
trap 'stop_all; rm -rf "$SANDBOX"' EXIT

# wait_for SECONDS COMMAND...: until the command succeeds.
wait_for() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
has_port() { jack_lsp 2>/dev/null | grep -qx "$1"; }

# Band 5's gain and frequency, typed as a user types them.
"$state_tool" "$clap" "$SANDBOX/state.bin" 12="+12 dB" 14="1 kHz" || fail "could not make the state"

status=0
for rate in 44100 48000 96000; do
    dir="$SANDBOX/$rate"
    mkdir -p "$dir"
    python3 "$HERE/qtractor_session.py" write "$dir" "$rate" "$clap" "$SANDBOX/state.bin" || fail "no session"
    jackd -r -d dummy -r "$rate" -p 512 >"$dir/jackd.log" 2>&1 &
    jackd_pid=$!
    wait_for 10 jack_lsp || fail "jackd did not start at $rate Hz"
    LD_PRELOAD=$preload qtractor "$dir/veltris.qts" >"$dir/qtractor.log" 2>&1 &
    qtractor_pid=$!
    wait_for 30 has_port Qtractor:Master/out_2 || fail "Qtractor did not join JACK at $rate Hz"
    sleep 2  # the session's plug-in and clip loaded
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

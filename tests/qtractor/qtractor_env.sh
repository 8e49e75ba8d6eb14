# SPDX-License-Identifier: MIT
# What the Qtractor tests share, sourced: the tools they need, JACK in a
# mount namespace of its own (a private /dev/shm, so that no other JACK
# server or test on the machine meets this one; that needs root), Qtractor
# with the ALSA sequencer stand-in where the machine has no sequencer, and a
# home of its own. Needs DISPLAY (run through tests/x11/with_xvfb.sh).
# After sourcing: SANDBOX, start_jack RATE, start_qtractor SESSION, stop_all,
# wait_for SECONDS COMMAND..., has_port NAME.
# The sourcing script takes VELTRIS_CLAP as $1 and the stand-in as its last argument.

QTRACTOR_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$QTRACTOR_HERE/../sandbox_env.sh"
for tool in qtractor jackd jack_lsp jack_rec jack_transport python3 unshare xdotool; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool not found (Debian packages qtractor, jackd2, xdotool)"
done
[ -n "${DISPLAY:-}" ] || skip "no DISPLAY"
if [ -z "${VELTRIS_PRIVATE_SHM:-}" ]; then
    [ "$(id -u)" -eq 0 ] || skip "a private /dev/shm for JACK needs root"
    exec unshare --mount --propagation private env VELTRIS_PRIVATE_SHM=1 bash "$0" "$@"
fi
mount -t tmpfs tmpfs /dev/shm || skip "cannot mount a private /dev/shm"

CLAP=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
QTRACTOR_PRELOAD=""
[ -e /dev/snd/seq ] || QTRACTOR_PRELOAD=${!#}
[ -z "$QTRACTOR_PRELOAD" ] || [ -f "$QTRACTOR_PRELOAD" ] || fail "no sequencer stand-in at $QTRACTOR_PRELOAD"
make_sandbox_dir qtractor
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

start_jack() {
    jackd -r -d dummy -r "$1" -p 512 >"$SANDBOX/jackd-$1.log" 2>&1 &
    jackd_pid=$!
    wait_for 10 jack_lsp || fail "jackd did not start at $1 Hz"
}

# Returns once Qtractor has joined JACK with the session loaded.
start_qtractor() {
    LD_PRELOAD=$QTRACTOR_PRELOAD qtractor "$1" >"$SANDBOX/qtractor.log" 2>&1 &
    qtractor_pid=$!
    wait_for 30 has_port Qtractor:Master/out_2 || fail "Qtractor did not join JACK"
    sleep 2  # the session's plug-in and clip
}

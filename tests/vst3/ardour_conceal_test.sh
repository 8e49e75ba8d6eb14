#!/bin/bash
# Ardour hides the VST 2 Veltris where the VST 3 is installed and its
# setting "conceal VST 2 plug-ins that have a VST 3" is on (the default):
# both are scanned as Ardour scans them, and its plug-in manager must call
# the VST 2 concealed and the VST 3 normal. Ardour matches the two by name,
# not by class ID, so this also holds the VST 3's name to the VST 2's. The
# same without the VST 3, and with the setting off, leaves the VST 2 normal.
# Ardour's Lua bindings do not say what is concealed; a preloaded probe asks
# its plug-in manager. (Its GUI's plug-in selector then lists the concealed
# VST 2 under "Show Hidden Only" alone, not under "Show All".)
# Usage: ardour_conceal_test.sh VST2_LIBRARY BUNDLE STATUS_PROBE
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 3 ] || { echo "usage: $0 VST2_LIBRARY BUNDLE STATUS_PROBE" >&2; exit 1; }
. "$HERE/../ardour/host_env.sh"
require_ardour lua
PROBE=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
[ -f "$PROBE" ] || fail "no status probe at $3"

make_sandbox "$1"
echo "== scanning $PLUGIN_COPY"
run_scanner || { cat "$SANDBOX/scan.log"; fail "VST 2 scanner failed"; }
cache=$(cache_file_for "$PLUGIN_COPY")
[ -f "$cache" ] || { cat "$SANDBOX/scan.log"; fail "the VST 2 scanner wrote no cache"; }
ensure_cache_newer "$cache"
VELTRIS_VST3_BUNDLE=$2 offer_plugin_to_ardour
VST3_SEARCH=$VST3_PATH

# Manager statuses: 0 normal, 1 favourite, 2 hidden, 3 concealed.
# check NAME VST3-OFFERED CONCEAL-SETTING EXPECTED-VST2-STATUS
check() {
    local name=$1 offered=$2 setting=$3 expected=$4 log="$SANDBOX/$1.log" rc=0
    echo "== $name"
    if [ "$offered" = yes ]; then export VST3_PATH=$VST3_SEARCH; else unset VST3_PATH; fi
    mkdir -p "$XDG_CONFIG_HOME/ardour7"
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<Ardour>\n<Config>\n<Option name="conceal-vst2-if-vst3-exists" value="%s"/>\n</Config>\n</Ardour>\n' \
        "$setting" >"$XDG_CONFIG_HOME/ardour7/config"
    LD_PRELOAD="$PROBE" timeout -k 10 120 "$ARDOUR_LUA" "$HERE/ardour_conceal.lua" >"$log" 2>&1 </dev/null || rc=$?
    grep -q '^LIST-DONE' "$log" || { cat "$log"; fail "$name: ardour7-lua did not finish (status $rc)"; }
    grep -q '^PROBE-UNAVAILABLE' "$log" && fail "$name: libardour lacks the plug-in manager's functions"
    grep -E '^(LISTED|CONCEAL|LXVST|VST3) ' "$log"
    # The one VST 2 Ardour knows is ours, so the manager's one LXVST status is its.
    [ "$(grep -c '^LISTED LXVST ' "$log")" = 1 ] && grep -q '^LISTED LXVST 1798787703 Veltris$' "$log" \
        || fail "$name: Ardour does not list the VST 2 Veltris alone"
    [ "$(grep -c '^LXVST ' "$log")" = 1 ] || fail "$name: the probe did not answer for the VST 2"
    grep -q "^LXVST $expected\$" "$log" || fail "$name: the VST 2's status is not $expected"
    if [ "$offered" = yes ]; then
        grep -q '^LISTED VST3 5653546B37527776656C747269730000 Veltris$' "$log" || fail "$name: no VST 3 Veltris"
        grep -q '^VST3 0$' "$log" || fail "$name: the VST 3 is not shown as normal"
    fi
    echo "ok: $name"
}

check concealed-by-the-vst3 yes 1 3
check alone-without-the-vst3 no 1 0
check shown-with-the-setting-off yes 0 0
echo "PASS"

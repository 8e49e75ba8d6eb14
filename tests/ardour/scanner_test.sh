#!/bin/bash
# SPDX-License-Identifier: MIT
# Ardour's out-of-process VST2 scanner must describe the plug-in correctly,
# and Ardour's plug-in manager must then accept it from that cache without
# blacklisting it.  Usage: scanner_test.sh PLUGIN.so
#
# Expectations can be pointed at another plug-in through VELTRIS_EXPECT_*.

set -u
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/host_env.sh"

[ $# -eq 1 ] || fail "usage: $0 PLUGIN.so"
require_ardour scanner
make_sandbox "$1"

# Field expected in the cache, and its value.
EXPECTED="
id                  ${VELTRIS_EXPECT_ID:-1798787703}
name                ${VELTRIS_EXPECT_NAME:-Veltris}
creator             ${VELTRIS_EXPECT_CREATOR:-Qorn}
category            ${VELTRIS_EXPECT_CATEGORY:-Effect}
n_inputs            ${VELTRIS_EXPECT_INPUTS:-2}
n_outputs           ${VELTRIS_EXPECT_OUTPUTS:-2}
n_midi_inputs       ${VELTRIS_EXPECT_MIDI_INPUTS:-0}
n_midi_outputs      ${VELTRIS_EXPECT_MIDI_OUTPUTS:-0}
is_instrument       ${VELTRIS_EXPECT_INSTRUMENT:-0}
can_process_replace 1
has_editor          ${VELTRIS_EXPECT_EDITOR:-1}
"

errors=0
mismatch() {
    echo "MISMATCH: $*"
    errors=$((errors + 1))
}

echo "== scanning $PLUGIN_COPY"
rc=0
run_scanner || rc=$?
cat "$SANDBOX/scan.log"
case $rc in
    0) ;;
    124|137) mismatch "scanner did not finish within ${SCAN_TIMEOUT}s (Ardour would give up and skip the plug-in)" ;;
    *) mismatch "scanner exited with status $rc" ;;
esac
# The scanner reports crashes and failed loads on stdout but still exits 0
# for a plug-in it could not open, so its log is part of the verdict.
if grep -E '^\[(ERROR|WARNING|FATAL)\]|^Error: signal' "$SANDBOX/scan.log" >/dev/null; then
    mismatch "scanner reported problems (see log above)"
fi

cache=$(cache_file_for "$PLUGIN_COPY")
if [ ! -f "$cache" ]; then
    mismatch "no cache file written at $cache"
    echo "files under the cache directory:"
    find "$XDG_CACHE_HOME" -type f 2>/dev/null
    fail "$errors problem(s)"
fi

echo "== cache file $(basename "$cache")"
cat "$cache"
echo

count=$(grep -c '<VST2Info[ >]' "$cache")
[ "$count" -eq 1 ] || mismatch "cache lists $count plug-ins, expected exactly 1"

binary=$(xml_attr VST2Cache binary "$cache")
[ "$binary" = "$PLUGIN_COPY" ] || mismatch "binary=\"$binary\", expected \"$PLUGIN_COPY\""
arch=$(xml_attr VST2Cache arch "$cache")
[ "$arch" = "$(uname -m)" ] || mismatch "arch=\"$arch\", expected \"$(uname -m)\""

echo "== fields"
while read -r field want; do
    [ -n "$field" ] || continue
    got=$(xml_attr VST2Info "$field" "$cache")
    if [ "$got" = "$want" ]; then
        printf '  %-20s %s\n' "$field" "$got"
    else
        printf '  %-20s %s   <-- expected %s\n' "$field" "${got:-(missing)}" "$want"
        mismatch "$field is \"${got:-(missing)}\", expected \"$want\""
    fi
done <<EOF
$EXPECTED
EOF

# Ardour itself decides from the cache whether to list or blacklist the
# file (a refused processReplacing, an ID clash, a binary/arch mismatch all
# end up in the blacklist), so let its plug-in manager read it.
if command -v "$ARDOUR_LUA" >/dev/null 2>&1; then
    ensure_cache_newer "$cache"
    echo "== Ardour's plug-in list"
    # Ardour's diagnostics go to their own file: written to the same one,
    # libxml's unbuffered messages can land in the middle of a listed line.
    timeout -k 5 120 "$ARDOUR_LUA" "$HERE/list_lxvst.lua" >"$SANDBOX/list.log" 2>"$SANDBOX/list.err" </dev/null
    lrc=$?
    cat "$SANDBOX/list.log"
    grep -v '^\[ERROR\]: Ignored format' "$SANDBOX/list.err" >&2 || true
    grep -q '^LIST-DONE' "$SANDBOX/list.log" || mismatch "ardour7-lua did not finish listing plug-ins (status $lrc)"
    want_id=${VELTRIS_EXPECT_ID:-1798787703}
    line=$(awk -F'\t' -v id="$want_id" -v path="$PLUGIN_COPY" \
        '$1 == "LXVST" && $2 == id && $8 == path' "$SANDBOX/list.log")
    if [ -z "$line" ]; then
        mismatch "Ardour did not list the plug-in (unique ID $want_id) from its cache"
    else
        IFS=$'\t' read -r _ _ lname lcreator lcategory lin lout _ <<<"$line"
        [ "$lname" = "${VELTRIS_EXPECT_NAME:-Veltris}" ] || mismatch "Ardour lists it as \"$lname\""
        [ "$lcreator" = "${VELTRIS_EXPECT_CREATOR:-Qorn}" ] || mismatch "Ardour lists the creator as \"$lcreator\""
        [ "$lcategory" = "${VELTRIS_EXPECT_CATEGORY:-Effect}" ] || mismatch "Ardour lists the category as \"$lcategory\""
        [ "$lin/$lout" = "${VELTRIS_EXPECT_INPUTS:-2}/${VELTRIS_EXPECT_OUTPUTS:-2}" ] \
            || mismatch "Ardour lists $lin inputs / $lout outputs"
    fi
else
    echo "note: $ARDOUR_LUA not found, not checking Ardour's own plug-in list"
fi

echo "== blacklist"
if [ -f "$BLACKLIST" ] && grep -qxF "$PLUGIN_COPY" "$BLACKLIST"; then
    mismatch "plug-in is blacklisted:"
    cat "$BLACKLIST"
else
    echo "  not blacklisted"
fi

if [ "$errors" -ne 0 ]; then
    fail "$errors problem(s)"
fi
echo "PASS"

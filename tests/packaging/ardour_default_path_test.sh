#!/bin/bash
# SPDX-License-Identifier: MIT
# Ardour, on a first start with nothing configured, finds the installed
# plug-in along its own default search path: the path must hold the
# plug-in's folder, the scanner must describe the file, and Ardour's plug-in
# manager must list it under that path. Usage: ardour_default_path_test.sh PLUGIN.so
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../ardour/host_env.sh"

[ $# -eq 1 ] || fail "usage: $0 PLUGIN.so"
PLUGIN_COPY=$1  # the installed file itself, not a copy
[ -f "$PLUGIN_COPY" ] || fail "$PLUGIN_COPY does not exist"
require_ardour lua

make_sandbox_dir ardour-path
export HOME="$SANDBOX/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$SANDBOX/lv2"
# Nothing that would replace the default path; no LV2 bundles to load.
unset LXVST_PATH LXVST_PLUGINS VST_PATH VST3_PATH
export LV2_PATH="$SANDBOX/lv2"
CACHE_DIR="$XDG_CACHE_HOME/ardour7/vst"

timeout -k 5 120 "$ARDOUR_LUA" "$HERE/lxvst_path.lua" >"$SANDBOX/path.log" 2>"$SANDBOX/path.err" </dev/null
search=$(sed -n 's/^LXVST-PATH\t//p' "$SANDBOX/path.log")
[ -n "$search" ] || fail "ardour7-lua did not print its search path: $(cat "$SANDBOX/path.err")"
echo "== Ardour's default Linux VST path: $search"
folder=$(dirname "$PLUGIN_COPY")
found=no
IFS=: read -r -a folders <<<"$search"
for entry in "${folders[@]}"; do
  case "$folder/" in "${entry%/}/"*) found=yes ;; esac
done
[ "$found" = yes ] || fail "$folder is not on Ardour's default search path"

echo "== scanning $PLUGIN_COPY"
rc=0
run_scanner || rc=$?
cat "$SANDBOX/scan.log"
[ "$rc" -eq 0 ] || fail "the scanner exited with status $rc"
cache=$(cache_file_for "$PLUGIN_COPY")
[ -f "$cache" ] || fail "the scanner wrote no cache for $PLUGIN_COPY"
[ "$(xml_attr VST2Info name "$cache")" = Veltris ] || fail "the cache names the plug-in '$(xml_attr VST2Info name "$cache")'"
ensure_cache_newer "$cache"

timeout -k 5 120 "$ARDOUR_LUA" "$HERE/../ardour/list_lxvst.lua" >"$SANDBOX/list.log" 2>"$SANDBOX/list.err" </dev/null
grep -q '^LIST-DONE' "$SANDBOX/list.log" || fail "ardour7-lua did not finish listing plug-ins: $(tail -3 "$SANDBOX/list.err")"
line=$(awk -F'\t' -v path="$PLUGIN_COPY" '$1 == "LXVST" && $2 == "1798787703" && $8 == path' "$SANDBOX/list.log")
[ -n "$line" ] || { cat "$SANDBOX/list.log"; fail "Ardour did not list Veltris from $PLUGIN_COPY"; }
echo "$line"
echo "PASS"

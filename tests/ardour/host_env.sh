# SPDX-License-Identifier: MIT
# Shared set-up for the tests that drive Ardour 7: sourced, not executed.
#
# Everything Ardour writes (config, plug-in cache, blacklist, sessions) must
# land in a throw-away directory: a developer's own ~/.cache/ardour7 could
# hold a stale cache or a blacklist entry for the same path and make the
# result depend on who runs the test.

ARDOUR_LIBDIR=${ARDOUR_LIBDIR:-/usr/lib/ardour7}
ARDOUR_SCANNER=${ARDOUR_SCANNER:-$ARDOUR_LIBDIR/ardour-vst-scanner}
ARDOUR_LUA=${ARDOUR_LUA:-ardour7-lua}

# Ardour gives a scan 15 s before it kills the scanner and treats the file
# as broken; allow the same here so a slow scan fails here too.
SCAN_TIMEOUT=${SCAN_TIMEOUT:-15}

. "$(dirname "${BASH_SOURCE[0]}")/../sandbox_env.sh"

require_ardour() {
    [ -x "$ARDOUR_SCANNER" ] || skip "Ardour's VST scanner not found at $ARDOUR_SCANNER"
    if [ "${1:-}" = lua ]; then
        command -v "$ARDOUR_LUA" >/dev/null 2>&1 || skip "$ARDOUR_LUA not found"
    fi
}

# Creates $SANDBOX with a private HOME and a plug-in directory holding a
# copy of $1; sets PLUGIN_COPY.  The copy keeps the build tree's file out of
# Ardour's cache (which is keyed by path) and lets the test control mtimes.
make_sandbox() {
    local plugin=$1
    [ -f "$plugin" ] || fail "plug-in '$plugin' does not exist"

    make_sandbox_dir ardour

    export HOME="$SANDBOX/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    export XDG_CACHE_HOME="$HOME/.cache"
    export XDG_DATA_HOME="$HOME/.local/share"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"

    mkdir -p "$SANDBOX/lxvst"
    PLUGIN_COPY="$SANDBOX/lxvst/$(basename "$plugin")"
    case "$PLUGIN_COPY" in
        *.so) ;;
        *) PLUGIN_COPY="$PLUGIN_COPY.so" ;;  # the scanner ignores anything else
    esac
    cp "$plugin" "$PLUGIN_COPY" || fail "cannot copy $plugin"
    # Ardour trusts a cache only if it is newer than the plug-in by whole
    # seconds; back-date the copy so a scan in the same second still counts.
    touch -d "@$(( $(date +%s) - 10 ))" "$PLUGIN_COPY"

    export LXVST_PATH="$SANDBOX/lxvst"
    unset LXVST_PLUGINS VST_PATH VST3_PATH
    # Nothing here needs the system's LV2 bundles; skipping them keeps
    # start-up quick and the plug-in list small.
    mkdir -p "$SANDBOX/lv2"
    export LV2_PATH="$SANDBOX/lv2"

    CACHE_DIR="$XDG_CACHE_HOME/ardour7/vst"
    BLACKLIST="$XDG_CACHE_HOME/ardour7/vst2_x64_blacklist.txt"
}

# Where ardour-vst-scanner writes the cache for a given plug-in path.
cache_file_for() {
    local sum
    sum=$(printf '%s' "$1" | sha1sum | cut -d' ' -f1)
    printf '%s/%s-x64.v2i\n' "$CACHE_DIR" "$sum"
}

# Runs the scanner the way Ardour does (-f, own process, time limit) and
# leaves its output in $SANDBOX/scan.log.  Returns the scanner's status.
run_scanner() {
    local rc=0
    LD_LIBRARY_PATH="$ARDOUR_LIBDIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        timeout -k 5 "$SCAN_TIMEOUT" "$ARDOUR_SCANNER" -f -v "$PLUGIN_COPY" \
        >"$SANDBOX/scan.log" 2>&1 </dev/null || rc=$?
    return $rc
}

# The cache must be strictly newer than the plug-in (whole seconds) or
# ardour7-lua silently leaves the plug-in out of its list.
ensure_cache_newer() {
    local cache=$1 pm cm
    pm=$(stat -c %Y "$PLUGIN_COPY")
    cm=$(stat -c %Y "$cache")
    if [ "$cm" -le "$pm" ]; then
        touch -d "@$(( pm + 2 ))" "$cache"
    fi
}

# Lets Ardour find the plug-in under test: the LV2 bundle named by
# VELTRIS_LV2_BUNDLE through LV2_PATH, where there is no scan; a copy of the
# VST 3 bundle named by VELTRIS_VST3_BUNDLE through VST3_PATH, scanned by
# Ardour's VST 3 scanner; or else the copy of the VST 2 library, scanned as
# Ardour scans it.
offer_plugin_to_ardour() {
    local cache
    if [ -n "${VELTRIS_VST3_BUNDLE:-}" ]; then
        local module=Contents/x86_64-linux/$(basename "$VELTRIS_VST3_BUNDLE" .vst3).so
        [ -f "$VELTRIS_VST3_BUNDLE/$module" ] || fail "no VST 3 module in $VELTRIS_VST3_BUNDLE"
        mkdir -p "$SANDBOX/vst3"
        VST3_COPY="$SANDBOX/vst3/$(basename "$VELTRIS_VST3_BUNDLE")"
        cp -R "$VELTRIS_VST3_BUNDLE" "$VST3_COPY" || fail "cannot copy $VELTRIS_VST3_BUNDLE"
        touch -d "@$(( $(date +%s) - 10 ))" "$VST3_COPY/$module"
        export VST3_PATH="$SANDBOX/vst3"
        echo "== scanning $VST3_COPY"
        LD_LIBRARY_PATH="$ARDOUR_LIBDIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
            timeout -k 5 "$SCAN_TIMEOUT" "$ARDOUR_LIBDIR/ardour-vst3-scanner" -f -v "$VST3_COPY" \
            >"$SANDBOX/scan.log" 2>&1 </dev/null || { cat "$SANDBOX/scan.log"; fail "VST 3 scanner failed"; }
        cache="$CACHE_DIR/$(printf '%s' "$VST3_COPY/$module" | sha1sum | cut -d' ' -f1).v3i"
        [ -f "$cache" ] || { cat "$SANDBOX/scan.log"; fail "the VST 3 scanner wrote no cache"; }
        PLUGIN_COPY="$VST3_COPY/$module" ensure_cache_newer "$cache"
    elif [ -n "${VELTRIS_LV2_BUNDLE:-}" ]; then
        [ -f "$VELTRIS_LV2_BUNDLE/manifest.ttl" ] || fail "no LV2 bundle at $VELTRIS_LV2_BUNDLE"
        ln -s "$VELTRIS_LV2_BUNDLE" "$LV2_PATH/$(basename "$VELTRIS_LV2_BUNDLE")"
    else
        echo "== scanning $PLUGIN_COPY"
        run_scanner || { cat "$SANDBOX/scan.log"; fail "scanner failed"; }
        cache=$(cache_file_for "$PLUGIN_COPY")
        [ -f "$cache" ] || { cat "$SANDBOX/scan.log"; fail "scanner wrote no cache"; }
        ensure_cache_newer "$cache"
    fi
}

# Value of attribute $2 in the first element named $1 of XML file $3 (one
# element per line, as Ardour writes it).
xml_attr() {
    sed -n "/<$1[ >]/{s/.*[[:space:]]$2=\"\\([^\"]*\\)\".*/\\1/p;q}" "$3"
}

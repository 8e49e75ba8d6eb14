# Shared set-up for the tests that load the LV2 bundle through lilv: sourced.
#
# LV2_PATH holds only the bundle under test and the vocabularies lilv needs to
# know the plug-in's class and the UI's type (LV2's own bundles from lv2-dev),
# so that other plug-ins on the machine neither warn nor slow the tests down.

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# make_lv2_path BUNDLE: sets SANDBOX and exports LV2_PATH.
make_lv2_path() {
    local bundle=$1 vocabulary
    [ -f "$bundle/manifest.ttl" ] || fail "no bundle at $bundle"
    SANDBOX=$(mktemp -d "${TMPDIR:-/tmp}/veltris-lv2.XXXXXX") || fail "mktemp failed"
    trap 'rm -rf "$SANDBOX"' EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$SANDBOX/lv2"
    ln -s "$bundle" "$SANDBOX/lv2/veltris.lv2"
    for vocabulary in core units port-props ui; do
        [ -d "/usr/lib/lv2/$vocabulary.lv2" ] && ln -s "/usr/lib/lv2/$vocabulary.lv2" "$SANDBOX/lv2/"
    done
    export LV2_PATH="$SANDBOX/lv2"
}

# SPDX-License-Identifier: MIT
# Shared set-up for the tests that load the LV2 bundle through lilv: sourced.
#
# LV2_PATH holds only the bundle under test and the vocabularies lilv needs to
# know the plug-in's class and the UI's type (LV2's own bundles from lv2-dev),
# so that other plug-ins on the machine neither warn nor slow the tests down.

. "$(dirname "${BASH_SOURCE[0]}")/../sandbox_env.sh"

# make_lv2_path BUNDLE: sets SANDBOX and exports LV2_PATH.
make_lv2_path() {
    local bundle=$1 vocabulary
    [ -f "$bundle/manifest.ttl" ] || fail "no bundle at $bundle"
    make_sandbox_dir lv2
    mkdir -p "$SANDBOX/lv2"
    ln -s "$bundle" "$SANDBOX/lv2/veltris.lv2"
    for vocabulary in core units port-props ui; do
        [ -d "/usr/lib/lv2/$vocabulary.lv2" ] && ln -s "/usr/lib/lv2/$vocabulary.lv2" "$SANDBOX/lv2/"
    done
    export LV2_PATH="$SANDBOX/lv2"
}

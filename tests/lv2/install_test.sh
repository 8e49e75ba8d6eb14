#!/bin/bash
# `cmake --install` lays the bundle out under lib/lv2/ (not a multiarch
# directory: LV2 hosts do not look there), and what it installs is a bundle
# lilv reads as it reads the one in the build tree.  Usage: install_test.sh BUILD_DIR
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 1; }
prefix=$(mktemp -d "${TMPDIR:-/tmp}/veltris-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
bundle="$prefix/lib/lv2/veltris.lv2"
expected="manifest.ttl veltris.ttl veltris_dsp.so veltris_ui.so veltris_ui.ttl"
found=$(cd "$bundle" 2>/dev/null && ls | sort | tr '\n' ' ')
[ "$found" = "$expected " ] || { echo "FAIL: $bundle holds '$found', expected '$expected'" >&2; exit 1; }
exec bash "$HERE/bundle_test.sh" "$bundle"

#!/bin/bash
# SPDX-License-Identifier: MIT
# lv2_validate (lv2-dev, with sord_validate from sordi) checks every Turtle
# file of a bundle against the LV2 vocabularies installed on the machine: it
# must find no error and give no warning. Its only other line allowed is its
# note that a vocabulary file it lists is not installed, which is about the
# machine, not the bundle. With VERSION (MAJOR.MINOR.MICRO), the plug-in must
# state its minor and micro version as the project's.
# Usage: validate_test.sh BUNDLE [VERSION]
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/../sandbox_env.sh"

[ $# -eq 1 ] || [ $# -eq 2 ] || fail "usage: $0 BUNDLE [VERSION]"
command -v lv2_validate >/dev/null 2>&1 || skip "lv2_validate not found (Debian package lv2-dev)"
command -v sord_validate >/dev/null 2>&1 || skip "sord_validate not found (Debian package sordi)"
bundle=$(cd "$1" 2>/dev/null && pwd) || fail "no bundle at $1"
shopt -s nullglob
descriptions=("$bundle"/*.ttl)
[ "${#descriptions[@]}" -gt 0 ] || fail "$bundle holds no Turtle file"
make_sandbox_dir lv2-validate

status=0
lv2_validate "${descriptions[@]}" >"$SANDBOX/out.txt" 2>&1 || status=$?
cat "$SANDBOX/out.txt"
# sord_validate ends its notes without a newline; split them apart again.
sed 's/\(Skipping file \)/\n\1/g' "$SANDBOX/out.txt" | grep -v '^$' >"$SANDBOX/lines.txt"
while IFS= read -r line; do
    case $line in
        "Found 0 errors among "*) ;;
        "Skipping file $bundle/"*) fail "lv2_validate could not read $line" ;;
        "Skipping file /"*) ;;
        *) fail "lv2_validate reports: $line" ;;
    esac
done <"$SANDBOX/lines.txt"
[ "$status" -eq 0 ] || fail "lv2_validate exited with $status"
grep -q '^Found 0 errors among ' "$SANDBOX/lines.txt" || fail "lv2_validate gave no verdict"

if [ $# -eq 2 ]; then
    IFS=. read -r _ minor micro <<<"$2"
    for description in "${descriptions[@]}"; do sordi "$description" 2>/dev/null; done >"$SANDBOX/triples.nt"
    for pair in "minorVersion:$minor" "microVersion:$micro"; do
        triple="<urn:qorn:veltris> <http://lv2plug.in/ns/lv2core#${pair%%:*}> \"${pair#*:}\"^^<http://www.w3.org/2001/XMLSchema#integer> ."
        [ "$(grep -cxF -- "$triple" "$SANDBOX/triples.nt")" -eq 1 ] ||
            fail "the plug-in does not state lv2:${pair%%:*} ${pair#*:} once (version $2)"
    done
fi
echo "PASS: ${#descriptions[@]} files of $bundle${2:+, version $2}"

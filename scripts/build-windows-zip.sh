#!/usr/bin/env bash
# Packs the Windows plug-ins that have been built into one zip with a short
# text on where they go: build-win32/veltris.dll (scripts/build-windows.sh) and
# the 64-bit build-win64/veltris.dll when it is there, and one VST 3 bundle
# holding the module of each build that has one. Prints the zip's path.
# Usage: scripts/build-windows-zip.sh [OUT_DIR]   (default build-zip/)
# VELTRIS_WIN32_BUILD and VELTRIS_WIN64_BUILD name other build folders.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build-zip}
win32=${VELTRIS_WIN32_BUILD:-build-win32}/veltris.dll
win64=${VELTRIS_WIN64_BUILD:-build-win64}/veltris.dll
bundle="vst3-bundles/veltris.vst3"
vst3_32=${VELTRIS_WIN32_BUILD:-build-win32}/$bundle/Contents/x86-win/veltris.vst3
vst3_64=${VELTRIS_WIN64_BUILD:-build-win64}/$bundle/Contents/x86_64-win/veltris.vst3
version=$(sed -n 's/^project(Veltris VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "build-windows-zip.sh: no project version in CMakeLists.txt" >&2; exit 1; }
[ -f "$win32" ] || [ -f "$win64" ] || {
  echo "build-windows-zip.sh: neither $win32 nor $win64 exists; run scripts/build-windows.sh first" >&2
  exit 1
}

# The PE header's machine field, so a DLL cannot land in the wrong folder.
pe_machine() {
  local offset
  offset=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -t x2 -j $((offset + 4)) -N 2 "$1" | tr -d ' '
}
for pair in "$win32:014c:32-bit x86" "$win64:8664:64-bit x86-64" "$vst3_32:014c:32-bit x86" \
  "$vst3_64:8664:64-bit x86-64"; do
  dll=${pair%%:*} rest=${pair#*:}
  if [ -f "$dll" ] && [ "$(pe_machine "$dll")" != "${rest%%:*}" ]; then
    echo "build-windows-zip.sh: $dll is not a ${rest#*:} DLL (PE machine 0x$(pe_machine "$dll"))" >&2
    exit 1
  fi
done

# Both builds describe the same classes; a bundle whose two halves disagree
# would have a host scan one plug-in and load another.
moduleinfo=()
for module in "$vst3_64" "$vst3_32"; do
  [ -f "$module" ] || continue
  info=$(dirname "$(dirname "$module")")/Resources/moduleinfo.json
  [ -f "$info" ] || { echo "build-windows-zip.sh: $module has no $info beside it" >&2; exit 1; }
  moduleinfo+=("$info")
done
if [ "${#moduleinfo[@]}" -eq 2 ] && ! cmp -s "${moduleinfo[0]}" "${moduleinfo[1]}"; then
  echo "build-windows-zip.sh: ${moduleinfo[0]} and ${moduleinfo[1]} differ; rebuild both" >&2
  exit 1
fi

name=veltris-$version-windows
mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d "$out/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name"

folders=()
if [ -f "$win32" ]; then
  mkdir "$stage/$name/32-bit" && cp "$win32" "$stage/$name/32-bit/veltris.dll"
  folders+=("32-bit\\veltris.dll for 32-bit hosts")
fi
if [ -f "$win64" ]; then
  mkdir "$stage/$name/64-bit" && cp "$win64" "$stage/$name/64-bit/veltris.dll"
  folders+=("64-bit\\veltris.dll for 64-bit hosts")
fi
vst3=()
for pair in "$vst3_32:x86-win:32-bit" "$vst3_64:x86_64-win:64-bit"; do
  module=${pair%%:*} rest=${pair#*:}
  [ -f "$module" ] || continue
  mkdir -p "$stage/$name/veltris.vst3/Contents/${rest%%:*}"
  cp "$module" "$stage/$name/veltris.vst3/Contents/${rest%%:*}/veltris.vst3"
  vst3+=("${rest#*:}")
done
if [ "${#vst3[@]}" -gt 0 ]; then
  mkdir -p "$stage/$name/veltris.vst3/Contents/Resources"
  cp "${moduleinfo[0]}" "$stage/$name/veltris.vst3/Contents/Resources/moduleinfo.json"
  kinds=$(IFS=,; echo "${vst3[*]}")
  folders+=("veltris.vst3\\ (a folder) for ${kinds//,/ and } VST 3 hosts")
fi
{
  if [ "${#vst3[@]}" -gt 0 ]; then
    echo "Veltris $version for Windows: a stereo ten-band equaliser, as VST 2 and VST 3 plug-ins."
  else
    echo "Veltris $version for Windows: a stereo ten-band equaliser, as a VST 2 plug-in."
  fi
  echo
  echo "This archive holds:"
  for folder in "${folders[@]}"; do echo "  $folder"; done
  echo
  echo "A host loads only plug-ins built like itself: a 64-bit host needs the 64-bit"
  echo "DLL, a 32-bit host (or a bridge that runs 32-bit plug-ins) the 32-bit one."
  echo
  echo "Copy veltris.dll into the folder your host scans for VST 2 plug-ins, for"
  echo "example C:\\Program Files\\VstPlugins for 64-bit hosts or"
  echo "C:\\Program Files (x86)\\VstPlugins for 32-bit hosts on 64-bit Windows, or"
  echo "the folder named in the host's plug-in settings. Then let the host rescan."
  echo "Keep one of the two DLLs per folder: both have the same name and identity."
  echo
  echo "The DLL needs nothing beside it, and a processor with SSE2."
  if [ "${#vst3[@]}" -gt 0 ]; then
    echo
    echo "Copy the whole veltris.vst3 folder into C:\\Program Files\\Common Files\\VST3,"
    echo "the folder every VST 3 host scans; each host loads the module built like"
    echo "itself from inside it. Hosts that know the VST 2 Veltris can put the VST 3"
    echo "in its place."
  fi
} | sed 's/$/\r/' >"$stage/$name/README.txt"

# The same DLLs give the same zip: fixed times, no extra fields, sorted names.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)
find "$stage/$name" -exec touch -h -d "@$stamp" {} +
rm -f "$out/$name.zip"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | zip -X -q -D "$out/$name.zip" -@)
echo "$out/$name.zip"

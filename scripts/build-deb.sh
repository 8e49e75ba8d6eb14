#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages veltris-vst, veltris-vst3, veltris-lv2, veltris-clap and veltris-tools from a
# copy of the sources under OUT_DIR (default build-deb/), so the source tree
# gets none of the build's files. debian/changelog is written there from the
# version in CMakeLists.txt, the one place the version is kept. The LV2
# package is left out while the build installs no LV2 bundle (set
# VELTRIS_DEB_LV2=yes or no to decide). Prints the paths of the packages.
# VELTRIS_PREBUILT=<absolute path of a built tree> packages what that tree
# installs instead of building again (see debian/rules).
# Usage: scripts/build-deb.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencies.sh
# shellcheck disable=SC2086
veltris_require_packages $veltris_build_packages $veltris_deb_packages

out=${1:-build-deb}
version=$(sed -n 's/^project(Veltris VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "build-deb.sh: no project version in CMakeLists.txt" >&2; exit 1; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
src="$out/veltris-$version"
rm -rf "$src" "$out"/veltris*_"$version"_*.deb "$out"/veltris_"$version"_*.{buildinfo,changes}
mkdir -p "$src"
# The files of the checkout as they are now, edits included; without git,
# everything but build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
  date=$(git log -1 --format=%cD 2>/dev/null || true)
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$src"
fi
[ -n "${date:-}" ] || date=$(LC_ALL=C date -R)

maintainer=$(sed -n 's/^Maintainer: *//p' debian/control)
cat >"$src/debian/changelog" <<CHANGELOG
veltris ($version) unstable; urgency=medium

  * Veltris $version.

 -- $maintainer  $date
CHANGELOG

lv2=${VELTRIS_DEB_LV2:-}
if [ -z "$lv2" ]; then
  lv2=no
  grep -rqsi --include=CMakeLists.txt -e 'DESTINATION.*lv2' "$src" && lv2=yes
fi
profiles=${DEB_BUILD_PROFILES:-}
[ "$lv2" = yes ] || profiles="$profiles pkg.veltris.nolv2"

(
  cd "$src"
  DEB_BUILD_PROFILES="${profiles# }" DEB_BUILD_OPTIONS="parallel=${VELTRIS_JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage -b -us -uc
) >"$out/build.log" 2>&1 || {
  tail -n 40 "$out/build.log" >&2
  echo "build-deb.sh: the package build failed; the whole log is $out/build.log" >&2
  exit 1
}
rm -rf "$src"
ls "$out"/veltris-*_"$version"_*.deb

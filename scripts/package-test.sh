#!/usr/bin/env bash
# Builds the Debian packages (scripts/build-deb.sh), checks them with
# lintian, installs them into this machine's /usr with apt-get and checks what
# a user gets: `veltris` on the PATH loading /usr/lib/vst/veltris.so, Ardour
# finding the plug-in on its default path and its scanner the VST 3 bundle in
# /usr/lib/vst3, lv2ls listing the LV2 plug-in and lv2_validate passing its
# bundle (when that package is built), /usr/lib/clap/veltris.clap exporting
# clap_entry alone, `man veltris`. Then it purges them and checks that nothing
# of them is left in /usr. Also packs the Windows zip when a DLL has been
# built. Needs root for the install; without it, everything before the install
# is checked and the rest is reported as skipped.
#
# The machine is left as it was, also when a check fails or the run is
# interrupted: the packages are purged on every way out, and a run that finds
# them installed (an earlier run killed hard) purges them first. It refuses to
# install over any file that no package owns.
# Usage: scripts/package-test.sh [OUT_DIR]   (default build-deb/)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencies.sh
# shellcheck disable=SC2086
veltris_require_packages $veltris_build_packages $veltris_deb_packages

out=${1:-build-deb}
failures=0
mismatch() {
  echo "MISMATCH: $*"
  failures=$((failures + 1))
}

echo "== building the packages"
scripts/build-deb.sh "$out" >"$out.list" || exit 1
mapfile -t debs < <(grep -v -- '-dbgsym_' "$out.list")
rm -f "$out.list"
packages=()
for deb in "${debs[@]}"; do packages+=("$(dpkg-deb -f "$deb" Package)"); done
echo "built: ${packages[*]}"
for want in veltris-vst veltris-vst3 veltris-clap veltris-tools; do
  case " ${packages[*]} " in *" $want "*) ;; *) mismatch "no $want package was built" ;; esac
done

echo "== lintian"
lintian --fail-on error --info "${debs[@]}" || mismatch "lintian reports errors"

if ls build-win32/veltris.dll build-win64/veltris.dll >/dev/null 2>&1; then
  echo "== the Windows zip"
  zip=$(scripts/build-windows-zip.sh "$out")
  unzip -l "$zip"
  unzip -Z1 "$zip" | grep -q '/README.txt$' || mismatch "the zip has no README.txt"
  [ ! -f build-win32/veltris.dll ] || unzip -Z1 "$zip" | grep -q '/32-bit/veltris.dll$' ||
    mismatch "the zip lacks the 32-bit DLL"
  [ ! -f build-win64/veltris.dll ] || unzip -Z1 "$zip" | grep -q '/64-bit/veltris.dll$' ||
    mismatch "the zip lacks the 64-bit DLL"
  for module in build-win32/vst3-bundles/veltris.vst3/Contents/x86-win/veltris.vst3 \
    build-win64/vst3-bundles/veltris.vst3/Contents/x86_64-win/veltris.vst3; do
    [ ! -f "$module" ] || unzip -Z1 "$zip" | grep -q "/${module#*/vst3-bundles/}\$" ||
      mismatch "the zip lacks ${module#*/vst3-bundles/}"
  done
  if ls build-win*/vst3-bundles/veltris.vst3/Contents/x86*-win/veltris.vst3 >/dev/null 2>&1; then
    unzip -Z1 "$zip" | grep -q '/veltris.vst3/Contents/Resources/moduleinfo.json$' ||
      mismatch "the zip's VST 3 bundle has no moduleinfo.json"
  fi
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the packages into /usr needs root"
  [ "$failures" -eq 0 ] || { echo "FAIL: $failures problem(s)"; exit 1; }
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/veltris-packages.XXXXXX")
export DEBIAN_FRONTEND=noninteractive
# Other jobs on the machine may hold the package lock for a while.
apt_quietly() { apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@" >>"$work/apt.log" 2>&1; }
# True when any of the packages is on the machine, even as configuration
# only; dpkg-query fails for names it has never seen, which says nothing.
installed() { { dpkg-query -W -f='${db:Status-Status}\n' "$@" 2>/dev/null || true; } | grep -vqx 'not-installed'; }
purge_ours() {
  if installed "${packages[@]}"; then
    apt_quietly purge "${packages[@]}" || dpkg --purge "${packages[@]}" >>"$work/apt.log" 2>&1 || true
  fi
}
cleanup() {
  purge_ours
  if installed "${packages[@]}"; then
    echo "could not purge ${packages[*]}; remove them by hand (see $work/apt.log)" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if installed "${packages[@]}"; then
  echo "== purging packages left by an earlier run"
  purge_ours
fi

# Every path the packages bring: files must not be there yet unless a
# package owns them, folders that are new must go with the purge.
for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$deb" | tar -t; done | sed 's|^\./|/|; s|/$||' |
  grep -v '^$' | sort -u >"$work/paths"
for deb in "${debs[@]}"; do dpkg-deb -c "$deb"; done | awk '$1 ~ /^d/ {print $6}' | sed 's|^\./|/|; s|/$||' |
  grep -v '^$' | sort -u >"$work/folders"
: >"$work/new-folders"
while read -r path; do
  if grep -qxF -- "$path" "$work/folders"; then
    [ -e "$path" ] || echo "$path" >>"$work/new-folders"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 || {
      echo "FAIL: $path exists and belongs to no package; not installing over it"
      exit 1
    }
  fi
done <"$work/paths"
find /usr -xdev 2>/dev/null | sort >"$work/usr-before"

echo "== apt-get install ${debs[*]}"
apt_quietly install --no-install-recommends "${debs[@]}" || {
  cat "$work/apt.log"
  echo "FAIL: apt-get install failed"
  exit 1
}

mkdir -p "$work/home" "$work/cwd"
echo "== veltris from the PATH"
tool=$(env -i PATH=/usr/local/bin:/usr/bin:/bin sh -c 'command -v veltris' || true)
[ "$tool" = /usr/bin/veltris ] || mismatch "veltris on the PATH is '${tool:-nothing}', expected /usr/bin/veltris"
(cd "$work/cwd" && env -i PATH=/usr/bin:/bin HOME="$work/home" veltris inspect) >"$work/inspect.txt" 2>&1 ||
  mismatch "veltris inspect failed: $(cat "$work/inspect.txt")"
sed -n '1p;/^effectName/p' "$work/inspect.txt"
[ "$(sed -n 's/^plugin: *//p' "$work/inspect.txt")" = /usr/lib/vst/veltris.so ] ||
  mismatch "veltris inspect did not load /usr/lib/vst/veltris.so"
grep -qx 'effectName:     Veltris' "$work/inspect.txt" || mismatch "the loaded plug-in is not Veltris"
env -i PATH=/usr/bin:/bin HOME="$work/home" veltris validate /usr/lib/vst/veltris.so --quick --only Realtime \
  >"$work/validate.txt" 2>&1 || mismatch "the installed veltris validate failed: $(tail -5 "$work/validate.txt")"

echo "== Ardour's default search path"
status=0
bash tests/packaging/ardour_default_path_test.sh /usr/lib/vst/veltris.so || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || mismatch "Ardour does not find the installed plug-in"

if [ -d /usr/lib/lv2/veltris.lv2 ]; then
  echo "== lv2ls"
  mkdir -p "$work/lv2-alone"
  ln -s /usr/lib/lv2/veltris.lv2 "$work/lv2-alone/veltris.lv2"
  mapfile -t uris < <(LV2_PATH="$work/lv2-alone" lv2ls)
  [ "${#uris[@]}" -gt 0 ] || mismatch "the bundle /usr/lib/lv2/veltris.lv2 describes no plug-in"
  env -u LV2_PATH HOME="$work/home" lv2ls >"$work/lv2ls.txt"
  for uri in "${uris[@]}"; do
    count=$(grep -cxF -- "$uri" "$work/lv2ls.txt" || true)
    echo "$uri: listed $count time(s)"
    [ "$count" -eq 1 ] || mismatch "lv2ls lists $uri $count times, expected once"
  done
  echo "== lv2_validate"
  bash tests/lv2/validate_test.sh /usr/lib/lv2/veltris.lv2 "$(dpkg-query -W -f='${Version}' veltris-lv2)" ||
    mismatch "lv2_validate finds fault with the installed bundle"
else
  case " ${packages[*]} " in
    *" veltris-lv2 "*) mismatch "veltris-lv2 is installed but /usr/lib/lv2/veltris.lv2 is not there" ;;
    *) echo "note: no LV2 bundle is built yet; lv2ls not checked" ;;
  esac
fi

echo "== the VST 3 bundle"
vst3_module=/usr/lib/vst3/veltris.vst3/Contents/x86_64-linux/veltris.so
[ -f "$vst3_module" ] || mismatch "veltris-vst3 did not install $vst3_module"
[ -f /usr/lib/vst3/veltris.vst3/Contents/Resources/moduleinfo.json ] ||
  mismatch "veltris-vst3 did not install the bundle's moduleinfo.json"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -x "$scanner" ]; then
  mkdir -p "$work/vst3-home"
  HOME="$work/vst3-home" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f /usr/lib/vst3/veltris.vst3 \
    >"$work/vst3-scan.log" 2>&1 || true
  grep -qs 'uid="5653546B37527776656C747269730000"' "$work/vst3-home"/.cache/ardour7/vst/*.v3i ||
    mismatch "Ardour's VST 3 scanner does not list the installed bundle: $(tail -3 "$work/vst3-scan.log")"
fi

echo "== the CLAP plug-in"
if [ -f /usr/lib/clap/veltris.clap ]; then
  exports=$(nm -D --defined-only /usr/lib/clap/veltris.clap | awk '{print $NF}' | tr '\n' ' ')
  [ "$exports" = "clap_entry " ] || mismatch "/usr/lib/clap/veltris.clap exports '$exports', not clap_entry alone"
  missing=$(ldd /usr/lib/clap/veltris.clap | grep 'not found' || true)
  [ -z "$missing" ] || mismatch "/usr/lib/clap/veltris.clap needs libraries not installed: $missing"
else
  mismatch "veltris-clap did not install /usr/lib/clap/veltris.clap"
fi

echo "== man veltris"
env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 MANWIDTH=80 HOME="$work/home" man --warnings veltris \
  >"$work/man.txt" 2>"$work/man.err" || mismatch "man veltris failed: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || mismatch "man veltris warns: $(cat "$work/man.err")"
grep -q '^ *veltris render' "$work/man.txt" || mismatch "man veltris does not show the page"
echo "$(wc -l <"$work/man.txt") lines"

echo "== purge"
apt_quietly purge "${packages[@]}" || mismatch "apt-get purge failed: $(tail -5 "$work/apt.log")"
! installed "${packages[@]}" || mismatch "still installed after the purge: ${packages[*]}"
while read -r path; do
  grep -qxF -- "$path" "$work/folders" && continue
  if [ -e "$path" ] || [ -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 || mismatch "$path is left after the purge"
  fi
done <"$work/paths"
while read -r folder; do
  [ ! -e "$folder" ] || mismatch "the folder $folder is left after the purge"
done <"$work/new-folders"
# Anything else new in /usr is someone else's (other jobs install packages
# too), unless it is named after the project.
find /usr -xdev 2>/dev/null | sort >"$work/usr-after"
comm -13 "$work/usr-before" "$work/usr-after" >"$work/usr-new"
if grep -i veltris "$work/usr-new"; then mismatch "files of the packages are left in /usr (above)"; fi
[ -s "$work/usr-new" ] && echo "note: $(wc -l <"$work/usr-new") other new path(s) in /usr, none of them from these packages"

[ "$failures" -eq 0 ] || { echo "FAIL: $failures problem(s)"; exit 1; }
echo "PASS: ${packages[*]} built, lint-free, installed, working and purged without a trace"

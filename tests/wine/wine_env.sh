# SPDX-License-Identifier: MIT
# Sourced by the wine tests: a wine prefix of the test's own (given as the
# first argument), quiet, without the installers for .NET and the HTML engine,
# made on first use. Exits 77 (skipped) when wine is missing.
command -v wine >/dev/null 2>&1 || { echo "wine is not installed; skipping"; exit 77; }
export WINEPREFIX=$1
export WINEDEBUG=-all
# winemenubuilder would write menu entries and file types into $HOME.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A 64-bit prefix (WINEARCH=win64) for 64-bit programs; 32-bit ones have a smaller one.
export WINEARCH=${WINEARCH:-win32}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot --init >/dev/null 2>&1 || { echo "wineboot could not make $WINEPREFIX"; exit 1; }
  # wineboot returns before the prefix is complete; a program started into a
  # half-made prefix can fail to start ("could not be started") on a busy machine.
  wineserver -w >/dev/null 2>&1 || true
fi
# The prefix's server goes with the test, so the next test does not wait on it.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

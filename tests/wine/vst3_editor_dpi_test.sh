#!/usr/bin/env bash
# The VST 3 editor on a Windows desktop set to 192 dots an inch (LogPixels),
# in a host that hands over no scale: it reports and opens at 2x.
# Usage: vst3_editor_dpi_test.sh PREFIX VST3_TEST_PROGRAM   (run under with_xvfb.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh" "$1"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wineserver -w
log=$(dirname "$1")/run.log
VELTRIS_DESKTOP_SCALE=2 wine "$2" --gtest_filter=Vst3EditorWindows.TakesTheDesktopsScaleWhereTheHostGivesNone \
  >"$log" 2>&1 || { cat "$log"; exit 1; }
cat "$log"
grep -q '^\[  PASSED  \] 1 test' "$log" || { echo "FAIL: the test did not run"; exit 1; }

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program under wine on a desktop of DPI dots an inch (the
# LogPixels value; 96 is the usual), with a prefix of its own. The program
# learns the DPI it should see from VELTRIS_DESKTOP_DPI; its exit status is the test's.
# Usage: run_windows_program_at_dpi.sh DPI PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dpi=$1
shift
. "$here/wine_env.sh" "$1"
shift
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wineserver -w
export VELTRIS_DESKTOP_DPI=$dpi
wine "$@"

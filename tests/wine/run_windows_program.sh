#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program under wine with a prefix of its own; its exit status is the test's.
# Usage: run_windows_program.sh PREFIX PROGRAM [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_env.sh" "$1"
shift
wine "$@"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The DLL under wine against the Linux library, through each platform's own
# `veltris` tool: what inspect reports (descriptor, identity, parameter names,
# labels, displays and values, programs) must be the same text, and renders of
# the same input with the same settings the same samples.
# Usage: host_behaviour_test.sh LINUX_TOOL LINUX_PLUGIN WINDOWS_TOOL DLL WORKDIR
set -euo pipefail
linux_tool=$1 linux_plugin=$2 windows_tool=$3 dll=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work/run"
mkdir -p "$work/run"
. "$here/wine_env.sh" "$work/prefix"
cd "$work/run"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$linux_tool" preset save vocal.fxp --name "Vocal presence" --set Gain1=-6dB --set Gain6=+3dB \
  --set Freq6=3kHz --set Width6=Q1.2 --plugin "$linux_plugin"

# Settings that move every kind of text: gains of both signs, frequencies at
# both ends, widths either side of the curve's knee, the output gain at its
# limits, a preset with its own program name, and plain normalised values.
settings=(
  ""
  "--set Gain4=+6dB --set Freq4=1kHz --set Width4=Q1.4"
  "--set Gain1=-20dB --set Freq1=21kHz --set Width1=Q0.1 --set Gain10=+20dB --set Freq10=32Hz --set Width10=Q6.5"
  "--set Loudness=-80dB --set Gain5=0.123457n --set Width7=0.999n --set Freq2=0.0001n"
  "--set Loudness=+24dB"
  "--preset vocal.fxp --set Gain9=+4dB"
)
strip_path() { sed -E 's/^\{"plugin":"[^"]*",/{/'; }
for i in "${!settings[@]}"; do
  # shellcheck disable=SC2086
  "$linux_tool" inspect --json --plugin "$linux_plugin" ${settings[$i]} | strip_path >"linux-$i.json"
  # shellcheck disable=SC2086
  wine "$windows_tool" inspect --json --plugin "$dll" ${settings[$i]} | tr -d '\r' | strip_path >"windows-$i.json"
  if cmp -s "linux-$i.json" "windows-$i.json"; then
    echo "inspect [${settings[$i]}]: same"
  else
    fail "inspect [${settings[$i]}] differs:"
    diff <(python3 -m json.tool "linux-$i.json") <(python3 -m json.tool "windows-$i.json") | head -20 || true
  fi
done

# Inputs at three rates; blocks from a single frame to more than the refresh
# interval, so the coefficient refresh falls inside and across blocks.
"$linux_tool" generate noise44.wav --kind noise --seconds 1.5 --rate 44100
"$linux_tool" generate sweep96.wav --kind sweep --seconds 1 --rate 96000
"$linux_tool" generate impulse48.wav --kind impulse --seconds 0.5 --rate 48000
renders=(
  "noise44.wav|--set Gain4=+6dB --set Freq4=1kHz --set Width4=Q1.4 --set Gain1=-8dB --set Gain10=+5dB --set Loudness=-3dB"
  "noise44.wav|--block 1 --set Gain2=+12dB --set Freq2=60Hz --set Width2=Q6.5"
  "sweep96.wav|--block 4096 --set Gain1=+20dB --set Gain10=-20dB --set Freq10=21kHz --set Loudness=+24dB"
  "sweep96.wav|--block 37 --preset vocal.fxp"
  "impulse48.wav|--block 10001 --set Gain3=-20dB --set Gain7=+20dB --set Width7=Q0.1 --set Loudness=-80dB"
)
for i in "${!renders[@]}"; do
  input=${renders[$i]%%|*}
  options=${renders[$i]#*|}
  # shellcheck disable=SC2086
  "$linux_tool" render "$input" "linux-$i.wav" --quiet --plugin "$linux_plugin" $options
  # shellcheck disable=SC2086
  wine "$windows_tool" render "$input" "windows-$i.wav" --plugin "$dll" $options
  if result=$(python3 "$here/compare_wav.py" "linux-$i.wav" "windows-$i.wav" 1e-5 2>&1); then
    echo "render $input [$options]: $result"
  else
    fail "render $input [$options]: $result"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "PASS"

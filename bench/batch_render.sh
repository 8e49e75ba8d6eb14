#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times `veltris render IN… --out-dir DIR` on one batch of noise files with
# --jobs 1, 2, 4, 8 and one per processor, interleaved round by round, and
# prints each one's median wall time and its speed-up over one job.
# Usage: bench/batch_render.sh TOOL PLUGIN [FILES [SECONDS [ROUNDS]]]
set -euo pipefail
tool=$1 plugin=$2 files=${3:-16} seconds=${4:-30} rounds=${5:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out"
for i in $(seq 1 "$files"); do
  "$tool" generate "$work/in/take$i.wav" --kind noise --seconds "$seconds" --rate 48000 >/dev/null
done
cores=$(nproc)
jobs_list=$(printf '%s\n' 1 2 4 8 "$cores" | awk -v n="$cores" '$1 <= n' | sort -nu)
for round in $(seq 1 "$rounds"); do
  for jobs in $jobs_list; do
    rm -f "$work/out/"*
    start=$(date +%s.%N)
    "$tool" render "$work/in/"*.wav --out-dir "$work/out" --jobs "$jobs" --plugin "$plugin" --quiet \
      --set Gain4=+6dB --set Gain9=-3dB
    end=$(date +%s.%N)
    echo "$jobs $(echo "$end - $start" | bc)" >>"$work/times"
  done
  echo "round $round of $rounds done" >&2
done
echo "$files files of $seconds s (48 kHz stereo), $rounds rounds, $cores processors"
echo "| --jobs | median wall time | speed-up over --jobs 1 |"
echo "|---:|---:|---:|"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
one=$(awk '$1 == 1 { print $2 }' "$work/times" | median)
for jobs in $jobs_list; do
  m=$(awk -v j="$jobs" '$1 == j { print $2 }' "$work/times" | median)
  printf '| %s | %.2f s | %.1f× |\n' "$jobs" "$m" "$(echo "$one / $m" | bc -l)"
done

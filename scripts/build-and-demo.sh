#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the plug-in, installs it into ~/.vst (VST 2), ~/.vst3 (VST 3),
# ~/.lv2 (LV2) and ~/.clap (CLAP) and the tool into ~/.local/bin, and
# equalises a demo signal with them.
# --uninstall: removes what it installed (scripts/user-install.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--uninstall" ]; then
  exec ./scripts/user-install.sh --uninstall
fi
. scripts/dependencies.sh
# shellcheck disable=SC2086
veltris_require_packages $veltris_build_packages

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELTRIS_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)"

./scripts/user-install.sh "$build"

demo="$PWD/$build/demo"
mkdir -p "$demo"
tool="$HOME/.local/bin/veltris"
"$tool" generate "$demo/test-signal.wav" --kind noise --seconds 5 --rate 48000 --force
# A warmer low end, a cut in the boxy low mids, some presence and air.
"$tool" render "$demo/test-signal.wav" "$demo/veltris-demo.wav" \
  --plugin "$HOME/.vst/veltris.so" \
  --set Gain1=+6dB --set Gain4=-6dB --set Width4=Q1.4 --set Gain7=+4dB --set Gain10=+4dB
echo "Demo written to $demo/veltris-demo.wav"

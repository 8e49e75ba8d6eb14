#!/usr/bin/env bash
# Builds the plug-in, installs it into ~/.vst (VST 2), ~/.vst3 (VST 3), ~/.lv2 (LV2) and ~/.clap (CLAP) and
# equalises a demo
# signal with it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/dependencies.sh
# shellcheck disable=SC2086
veltris_require_packages $veltris_build_packages

build=build
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELTRIS_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)"

install_dir="$HOME/.vst"
mkdir -p "$install_dir"
install -m 0755 "$build/veltris.so" "$install_dir/veltris.so"
echo "Installed the plug-in as $install_dir/veltris.so"

# The LV2 bundle beside it, where lilv-based hosts (Ardour, Qtractor, Carla, jalv) look.
lv2_dir="$HOME/.lv2"
mkdir -p "$lv2_dir"
rm -rf "$lv2_dir/veltris.lv2"
cp -R "$build/lv2-bundles/veltris.lv2" "$lv2_dir/veltris.lv2"
echo "Installed the LV2 bundle as $lv2_dir/veltris.lv2"

# The VST 3 bundle where Linux VST 3 hosts look first.
vst3_dir="$HOME/.vst3"
mkdir -p "$vst3_dir"
rm -rf "$vst3_dir/veltris.vst3"
cp -R "$build/vst3-bundles/veltris.vst3" "$vst3_dir/veltris.vst3"
echo "Installed the VST 3 bundle as $vst3_dir/veltris.vst3"

# The CLAP plug-in where CLAP hosts on Linux look first.
clap_dir="$HOME/.clap"
mkdir -p "$clap_dir"
install -m 0755 "$build/veltris.clap" "$clap_dir/veltris.clap"
echo "Installed the CLAP plug-in as $clap_dir/veltris.clap"

demo="$PWD/$build/demo"
mkdir -p "$demo"
"$build/veltris" generate "$demo/test-signal.wav" --kind noise --seconds 5 --rate 48000
# A warmer low end, a cut in the boxy low mids, some presence and air.
"$build/veltris" render "$demo/test-signal.wav" "$demo/veltris-demo.wav" \
  --plugin "$install_dir/veltris.so" \
  --set Gain1=+6dB --set Gain4=-6dB --set Width4=Q1.4 --set Gain7=+4dB --set Gain10=+4dB
echo "Demo written to $demo/veltris-demo.wav"

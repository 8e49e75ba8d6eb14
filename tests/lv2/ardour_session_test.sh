#!/bin/bash
# SPDX-License-Identifier: MIT
# The LV2 bundle in a headless Ardour session, through the VST 2 session test:
# inserted by URI, band 5 set through its controls in dB and Hz, saved,
# reloaded in a second process and exported; the export must show the boost
# at the band's new frequency, and the saved session must hold the ports in
# real units.  Usage: ardour_session_test.sh VST2_LIBRARY BUNDLE
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 VST2_LIBRARY BUNDLE" >&2; exit 1; }

export VELTRIS_LV2_BUNDLE=$2
export VELTRIS_EXPECT_ID=urn:qorn:veltris
export VELTRIS_PARAM_INDEX=16,17  # gain5 and freq5 (ports 4 + 3 x 4 + 0 and 1)
export VELTRIS_PARAM_NAME="Gain 5"
export VELTRIS_PARAM_VALUE=12,1000
export VELTRIS_BOOST_HZ=1000
export VELTRIS_BOOST_MIN_DB=10.5 VELTRIS_BOOST_MAX_DB=12.5
export VELTRIS_EXPECT_LV2_PORTS="gain5=12 freq5=1000"
exec bash "$HERE/../ardour/session_test.sh" "$1"

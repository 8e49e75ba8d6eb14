#!/bin/bash
# SPDX-License-Identifier: MIT
# The VST 3 bundle in a headless Ardour session, through the VST 2 session
# test: scanned by Ardour's VST 3 scanner, inserted by class ID, band 5 set
# through its controls in dB and Hz, saved, reloaded in a second process and
# exported; the export must show the boost at the band's new frequency, and
# the saved session must hold the values in plain units.
# Usage: ardour_session_test.sh VST2_LIBRARY BUNDLE
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 VST2_LIBRARY BUNDLE" >&2; exit 1; }

export VELTRIS_VST3_BUNDLE=$2
export VELTRIS_EXPECT_ID=5653546B37527776656C747269730000
export VELTRIS_PARAM_INDEX=12,14  # band 5's gain and frequency, in the controller's order
export VELTRIS_PARAM_NAME="Band 5 gain"  # Ardour shows the full title
export VELTRIS_PARAM_VALUE=12,1000
export VELTRIS_BOOST_HZ=1000
export VELTRIS_BOOST_MIN_DB=10.5 VELTRIS_BOOST_MAX_DB=12.5
exec bash "$HERE/../ardour/session_test.sh" "$1"

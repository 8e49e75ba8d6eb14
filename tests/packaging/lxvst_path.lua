-- SPDX-License-Identifier: MIT
-- Prints the folders Ardour searches for Linux VST plug-ins, as its
-- configuration holds them on first start.
print ("LXVST-PATH\t" .. ARDOUR.config ():get_plugin_path_lxvst ())

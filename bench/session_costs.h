// SPDX-License-Identifier: MIT
// What a session pays besides the audio: bringing a plug-in up, opening its
// editor, and many instances processed in turn as a session with an
// equaliser on every track runs them.
#pragma once

#include <string>

namespace bench {

// Milliseconds, median over `cycles`, or a negative value with `why` set.
// Entry, effOpen, sample rate and resume, with the library already loaded.
double instantiationMs(const std::string& path, int cycles, std::string& why);
// effEditOpen into a mapped window of the X server in $DISPLAY, idled until
// the window shows something other than its black background.
double editorOpenMs(const std::string& path, int cycles, std::string& why);

struct InstanceCost {
  double alone;   // ns per frame, one instance
  double inTurn;  // ns per frame per instance, `count` of them in turn
};
// Veltris at block 64: `count` instances, each with buffers of its own.
InstanceCost instancesInTurn(const std::string& path, int count, int rounds, std::string& why);

}  // namespace bench

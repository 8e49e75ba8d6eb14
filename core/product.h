// Who made the plug-in and which release it is: every format's descriptor,
// the tool's --version and the LV2 description read these.
#pragma once

namespace eq {

constexpr const char* kProductName = "Veltris";
constexpr const char* kVendorName = "Qorn";
constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionMicro = 0;
constexpr const char* kVersionString = "1.0.0";

}  // namespace eq

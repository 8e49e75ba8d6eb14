// SPDX-License-Identifier: MIT
#include "peer_settings.h"

#include <cmath>
#include <cstdlib>

#include "subjects.h"

namespace bench {
namespace {

int indexOf(vsthost::Plugin& plugin, const std::string& name) {
  const int count = plugin.effect()->numParams;
  for (int i = 0; i < count; ++i) {
    if (plugin.paramName(i) == name) return i;
  }
  return -1;
}

double shown(vsthost::Plugin& plugin, int index, float value) {
  plugin.setParameter(index, value);
  return std::strtod(plugin.paramDisplay(index).c_str(), nullptr);
}

// The normalised value whose display reads `target`, for parameters whose
// display grows or falls steadily with the value.
void setShown(vsthost::Plugin& plugin, int index, double target) {
  float lo = 0.0f, hi = 1.0f;
  const bool rising = shown(plugin, index, 1.0f) > shown(plugin, index, 0.0f);
  for (int i = 0; i < 40; ++i) {
    const float mid = 0.5f * (lo + hi);
    if ((shown(plugin, index, mid) < target) == rising) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  plugin.setParameter(index, 0.5f * (lo + hi));
}

// For switches: the first value whose display reads `text`.
bool setChoice(vsthost::Plugin& plugin, int index, const std::string& text) {
  for (int step = 0; step <= 256; ++step) {
    const float value = static_cast<float>(step) / 256.0f;
    plugin.setParameter(index, value);
    if (plugin.paramDisplay(index).rfind(text, 0) == 0) return true;
  }
  return false;
}

bool need(vsthost::Plugin& plugin, const std::string& name, int& index, std::string& why) {
  index = indexOf(plugin, name);
  if (index < 0) why = "no parameter " + name;
  return index >= 0;
}

}  // namespace

bool setUpVeltris(vsthost::Plugin& plugin, std::string& /*why*/) {
  float gain[11], width[11], frequency[11];
  veltrisBandValues(gain, width, frequency);
  for (int k = 1; k <= 10; ++k) {
    plugin.setParameter(3 * (k - 1), gain[k]);
    plugin.setParameter(3 * (k - 1) + 1, width[k]);
    plugin.setParameter(3 * (k - 1) + 2, frequency[k]);
  }
  return true;
}

bool setUpLspParametric(vsthost::Plugin& plugin, std::string& why) {
  for (int band = 0; band < 10; ++band) {
    const std::string n = std::to_string(band);
    int type = 0, frequency = 0, gain = 0, q = 0;
    if (!need(plugin, "ft_" + n, type, why) || !need(plugin, "f_" + n, frequency, why) ||
        !need(plugin, "g_" + n, gain, why) || !need(plugin, "q_" + n, q, why)) {
      return false;
    }
    if (!setChoice(plugin, type, "Bell")) {
      why = "ft_" + n + " has no Bell";
      return false;
    }
    setShown(plugin, frequency, 32.0 * std::pow(500.0, band / 9.0));
    setShown(plugin, gain, 6.0);
    setShown(plugin, q, 1.0);
  }
  return true;
}

bool setUpZamEq2(vsthost::Plugin& plugin, std::string& why) {
  for (const char* name : {"Boost/Cut 1", "Boost/Cut 2", "Boost/Cut L", "Boost/Cut H"}) {
    int index = 0;
    if (!need(plugin, name, index, why)) return false;
    setShown(plugin, index, 6.0);
  }
  return true;
}

bool setUpThreeBandEq(vsthost::Plugin& plugin, std::string& why) {
  int low = 0, mid = 0, high = 0;
  if (!need(plugin, "Low", low, why) || !need(plugin, "Mid", mid, why) || !need(plugin, "High", high, why)) {
    return false;
  }
  setShown(plugin, low, 6.0);
  setShown(plugin, mid, -6.0);
  setShown(plugin, high, 6.0);
  return true;
}

}  // namespace bench

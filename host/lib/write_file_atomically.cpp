// SPDX-License-Identifier: MIT
// The same on every system; AtomicFile supplies what differs.
#include "host/lib/atomic_file.h"

namespace vsthost {

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  AtomicFile file(path);
  if (file.fd() < 0) {
    error = "cannot create a file beside " + path + ": " + file.openError();
    return false;
  }
  return file.writeAll(bytes.data(), bytes.size(), error) && file.commit(error);
}

}  // namespace vsthost

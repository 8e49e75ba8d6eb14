// Files that appear whole or not at all: the data goes to a uniquely named
// file beside the destination, which is renamed over it only once everything
// has been written and flushed. A failure never leaves a partial file and
// never clobbers what was there before.
#pragma once

#include <cstddef>
#include <string>

namespace vsthost {

class AtomicFile {
 public:
  explicit AtomicFile(const std::string& destination);
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // -1 when the temporary file could not be created; openError() says why.
  int fd() const { return fd_; }
  const std::string& openError() const { return error_; }
  const std::string& temporaryPath() const { return path_; }

  // All of `size` bytes into the temporary file; `error` names the destination.
  bool writeAll(const char* data, std::size_t size, std::string& error);
  // Flushes to disk, closes and moves the file into place.
  bool commit(std::string& error);

 private:
  std::string destination_;
  std::string path_;
  std::string error_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

// All of `bytes` as the new contents of `path`.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// For a process about to die of a signal while other threads write: removes
// every temporary file that is not yet in place, and from then on refuses to
// create new ones or to move one into place. Not for a signal handler: it
// takes the lock that creation and commit hold for a moment.
void abandonTemporaryFiles();

}  // namespace vsthost

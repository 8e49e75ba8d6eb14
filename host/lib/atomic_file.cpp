#include "host/lib/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace vsthost {
namespace {

// The temporary files that exist now, so that an interrupted process can
// take them away. Creation and the move into place happen under the lock,
// so after abandonTemporaryFiles no file appears that the sweep missed.
struct LiveFiles {
  std::mutex mutex;
  std::set<std::string> paths;
  bool abandoned = false;
};

LiveFiles& liveFiles() {
  static LiveFiles* files = new LiveFiles;  // never destroyed: threads may outlive exit
  return *files;
}

}  // namespace

void abandonTemporaryFiles() {
  LiveFiles& live = liveFiles();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.abandoned = true;
  for (const std::string& path : live.paths) ::unlink(path.c_str());
  live.paths.clear();
}

AtomicFile::AtomicFile(const std::string& destination) : destination_(destination) {
  static std::atomic<unsigned> counter{0};
  const std::size_t slash = destination.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? destination : destination.substr(slash + 1);
  LiveFiles& live = liveFiles();
  std::lock_guard<std::mutex> lock(live.mutex);
  if (live.abandoned) {
    error_ = "interrupted";
    return;
  }
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    // A dot file in the same directory: the rename stays on one file system,
    // and a directory listing does not show it as a finished result.
    path_ = dir + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  created_ = fd_ >= 0;
  if (!created_) {
    error_ = std::strerror(errno);
    return;
  }
  live.paths.insert(path_);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (created_ && !committed_) {
    LiveFiles& live = liveFiles();
    std::lock_guard<std::mutex> lock(live.mutex);
    ::unlink(path_.c_str());
    live.paths.erase(path_);
  }
}

bool AtomicFile::commit(std::string& error) {
  if (fd_ < 0) {
    error = "cannot create a file beside " + destination_ + ": " + error_;
    return false;
  }
  if (::fsync(fd_) != 0) {
    error = "cannot flush " + path_ + ": " + std::strerror(errno);
    return false;
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    error = "cannot close " + path_ + ": " + std::strerror(errno);
    return false;
  }
  LiveFiles& live = liveFiles();
  std::lock_guard<std::mutex> lock(live.mutex);
  if (live.abandoned) {
    error = "interrupted; " + destination_ + " was not written";
    return false;
  }
  if (::rename(path_.c_str(), destination_.c_str()) != 0) {
    error = "cannot replace " + destination_ + ": " + std::strerror(errno);
    return false;
  }
  live.paths.erase(path_);
  committed_ = true;
  return true;
}

bool AtomicFile::writeAll(const char* data, std::size_t size, std::string& error) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t wrote = ::write(fd_, data + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = "cannot write " + destination_ + ": " + std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace vsthost

// SPDX-License-Identifier: MIT
// Preloaded into a child that runs a real-time test: counts what a plug-in
// must not do on the audio thread, on the threads that arm it, and passes
// every call on to the C library unchanged.
#include "host/validate/rt_probe/rt_probe.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

// Initial-exec TLS: reading it never allocates, even inside malloc.
__thread int tArmed __attribute__((tls_model("initial-exec"))) = 0;

std::atomic<long> gAllocations{0}, gFrees{0}, gLocks{0}, gSleeps{0}, gIo{0};

inline void count(std::atomic<long>& counter) {
  if (tArmed) counter.fetch_add(1, std::memory_order_relaxed);
}

template <typename F>
F next(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  F function;
  static_assert(sizeof function == sizeof symbol, "function pointers differ");
  __builtin_memcpy(&function, &symbol, sizeof function);
  return function;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void veltris_rt_probe_arm(int on) { tArmed = on; }

__attribute__((visibility("default"))) void veltris_rt_probe_read(VeltrisRtCounts* counts) {
  counts->allocations = gAllocations.load();
  counts->frees = gFrees.load();
  counts->locks = gLocks.load();
  counts->sleeps = gSleeps.load();
  counts->io = gIo.load();
}

__attribute__((visibility("default"))) void* malloc(std::size_t size) {
  count(gAllocations);
  return __libc_malloc(size);
}
__attribute__((visibility("default"))) void* calloc(std::size_t n, std::size_t size) {
  count(gAllocations);
  return __libc_calloc(n, size);
}
__attribute__((visibility("default"))) void* realloc(void* p, std::size_t size) {
  count(gAllocations);
  return __libc_realloc(p, size);
}
__attribute__((visibility("default"))) void free(void* p) {
  if (p) count(gFrees);
  __libc_free(p);
}
__attribute__((visibility("default"))) int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  count(gAllocations);
  void* p = __libc_memalign(alignment, size);
  if (!p) return 12;
  *out = p;
  return 0;
}
__attribute__((visibility("default"))) void* aligned_alloc(std::size_t alignment, std::size_t size) {
  count(gAllocations);
  return __libc_memalign(alignment, size);
}

__attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* m) {
  static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
  count(gLocks);
  return real(m);
}
__attribute__((visibility("default"))) int pthread_mutex_trylock(pthread_mutex_t* m) {
  static const auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
  count(gLocks);
  return real(m);
}
__attribute__((visibility("default"))) int nanosleep(const timespec* a, timespec* b) {
  static const auto real = next<int (*)(const timespec*, timespec*)>("nanosleep");
  count(gSleeps);
  return real(a, b);
}
__attribute__((visibility("default"))) int clock_nanosleep(clockid_t c, int f, const timespec* a, timespec* b) {
  static const auto real = next<int (*)(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  count(gSleeps);
  return real(c, f, a, b);
}
__attribute__((visibility("default"))) int usleep(useconds_t us) {
  static const auto real = next<int (*)(useconds_t)>("usleep");
  count(gSleeps);
  return real(us);
}
__attribute__((visibility("default"))) unsigned sleep(unsigned s) {
  static const auto real = next<unsigned (*)(unsigned)>("sleep");
  count(gSleeps);
  return real(s);
}
__attribute__((visibility("default"))) ssize_t read(int fd, void* buffer, std::size_t n) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
  count(gIo);
  return real(fd, buffer, n);
}
__attribute__((visibility("default"))) ssize_t write(int fd, const void* buffer, std::size_t n) {
  static const auto real = next<ssize_t (*)(int, const void*, std::size_t)>("write");
  count(gIo);
  return real(fd, buffer, n);
}
__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  count(gIo);
  return real(path, flags, 0644);
}
__attribute__((visibility("default"))) std::FILE* fopen(const char* path, const char* mode) {
  static const auto real = next<std::FILE* (*)(const char*, const char*)>("fopen");
  count(gIo);
  return real(path, mode);
}
__attribute__((visibility("default"))) ssize_t send(int fd, const void* buffer, std::size_t n, int flags) {
  static const auto real = next<ssize_t (*)(int, const void*, std::size_t, int)>("send");
  count(gIo);
  return real(fd, buffer, n, flags);
}
__attribute__((visibility("default"))) ssize_t recv(int fd, void* buffer, std::size_t n, int flags) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t, int)>("recv");
  count(gIo);
  return real(fd, buffer, n, flags);
}
__attribute__((visibility("default"))) int connect(int fd, const sockaddr* address, socklen_t length) {
  static const auto real = next<int (*)(int, const sockaddr*, socklen_t)>("connect");
  count(gIo);
  return real(fd, address, length);
}
}

// operator new and delete reach malloc and free in most C++ runtimes, but
// a plug-in with its own static runtime binds them inside itself; these
// catch the ones that come through here.
__attribute__((visibility("default"))) void* operator new(std::size_t size) {
  count(gAllocations);
  void* p = __libc_malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
__attribute__((visibility("default"))) void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((visibility("default"))) void operator delete(void* p) noexcept {
  if (p) count(gFrees);
  __libc_free(p);
}
__attribute__((visibility("default"))) void operator delete[](void* p) noexcept { operator delete(p); }
__attribute__((visibility("default"))) void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
__attribute__((visibility("default"))) void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

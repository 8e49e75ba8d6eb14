// SPDX-License-Identifier: MIT
// What the preloaded probe counted on the threads that armed it.
#pragma once

extern "C" {

struct VeltrisRtCounts {
  long allocations;  // malloc, calloc, realloc, aligned allocation, operator new
  long frees;        // free, operator delete
  long locks;        // mutex locks, including try-locks
  long sleeps;       // sleep, usleep, nanosleep, clock_nanosleep
  long io;           // file and socket reads, writes, opens and connects
};

// Counting happens only on a thread between arm(1) and arm(0).
using VeltrisRtArm = void (*)(int on);
using VeltrisRtRead = void (*)(VeltrisRtCounts* counts);
}

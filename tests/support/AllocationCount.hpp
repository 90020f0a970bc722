#pragma once
// The heap allocation counter that CountingNew.hpp's replaced operator new feeds, for any source
// file of a program that includes CountingNew.hpp in one of its files.
//
// To find where allocations come from, wrap the measured part in a TraceAllocations scope and run
// the program with VANTRELL_TRACE_ALLOCATIONS=1: every allocation inside the scope prints its call
// stack to stderr (addresses; `addr2line -f -C -e PROGRAM` names them).
#ifndef __EMSCRIPTEN__  // wasm has no call stacks to print
#include <execinfo.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace testing_support {
inline std::atomic<long long> gAllocations{0};
inline std::atomic<int> gTraceScopes{0};
inline thread_local bool tInTrace = false;

class TraceAllocations {
 public:
  TraceAllocations() {
    if (wanted()) gTraceScopes.fetch_add(1);
  }
  ~TraceAllocations() {
    if (wanted()) gTraceScopes.fetch_sub(1);
  }
  TraceAllocations(const TraceAllocations&) = delete;
  TraceAllocations& operator=(const TraceAllocations&) = delete;

 private:
  static bool wanted() {
    static const bool on = std::getenv("VANTRELL_TRACE_ALLOCATIONS") != nullptr;
    return on;
  }
};

inline void CountAllocation() {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (gTraceScopes.load(std::memory_order_relaxed) > 0 && !tInTrace) {
    tInTrace = true;  // backtrace may allocate the first time it runs
    static const char kSeparator[] = "---- allocation\n";
    (void)!write(2, kSeparator, sizeof kSeparator - 1);
#ifndef __EMSCRIPTEN__
    void* frames[40];
    int n = backtrace(frames, 40);
    backtrace_symbols_fd(frames, n, 2);
#endif
    tInTrace = false;
  }
}
}  // namespace testing_support

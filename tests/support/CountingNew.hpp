#pragma once
// Counts the program's heap allocations: the global operator new and delete are replaced so that
// each new adds one to testing_support::gAllocations. Include it in exactly one source file of a
// test or benchmark program that measures allocations (the replacements are program-wide).
//
// To find where allocations come from, wrap the measured part in a TraceAllocations scope and run
// the program with VANTRELL_TRACE_ALLOCATIONS=1: every allocation inside the scope prints its call
// stack to stderr (addresses; `addr2line -f -C -e PROGRAM` names them).
// GCC cannot see the new/delete pairing through the replacements.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <execinfo.h>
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
    void* frames[40];
    int n = backtrace(frames, 40);
    static const char kSeparator[] = "---- allocation\n";
    (void)!write(2, kSeparator, sizeof kSeparator - 1);
    backtrace_symbols_fd(frames, n, 2);
    tInTrace = false;
  }
}
}  // namespace testing_support

void* operator new(std::size_t n) {
  testing_support::CountAllocation();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
// Every plain form goes through the counter and malloc, so that each delete meets its own new.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  testing_support::CountAllocation();
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

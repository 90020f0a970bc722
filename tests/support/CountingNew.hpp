#pragma once
// Counts the program's heap allocations: the global operator new and delete are replaced so that
// each new adds one to testing_support::gAllocations (AllocationCount.hpp, which also has the
// tracing scope). Include it in exactly one source file of a test or benchmark program that
// measures allocations (the replacements are program-wide); other files include AllocationCount.hpp.
// GCC cannot see the new/delete pairing through the replacements.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <cstdlib>
#include <new>

#include "support/AllocationCount.hpp"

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

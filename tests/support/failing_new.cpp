// Preloaded into the program by tests: operator new throws std::bad_alloc
// on threads other than the main one once FAILING_NEW_AFTER allocations of
// those threads have been made, as a memory limit reached there would.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Shared by the plain and the aligned operator new, so both draw on one allowance. It goes on
// rising after the limit, so later allocations on those threads fail too.
std::atomic<long> Made{0};

// Reads the variable once, at the first allocation. Unset gives -1, which turns failing off; 0
// fails the first counted allocation.
long Limit() {
  static const long limit = [] {
    const char* text = std::getenv("FAILING_NEW_AFTER");
    return text ? std::atol(text) : -1;
  }();
  return limit;
}

void* Allocate(std::size_t size) {
  // On Linux the thread id equals the process id in the main thread only. The order of the tests
  // keeps main-thread allocations out of the count. With a limit of 2, fetch_add returns 0 and 1
  // for the two that pass, then 2 throws.
  if (Limit() >= 0 && syscall(SYS_gettid) != getpid() && Made.fetch_add(1) >= Limit()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like a lack of memory.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (Limit() >= 0 && syscall(SYS_gettid) != getpid() && Made.fetch_add(1) >= Limit()) throw std::bad_alloc();
  void* p = nullptr;
  // posix_memalign refuses alignments below the size of a pointer, so smaller ones are raised to
  // it.
  if (posix_memalign(&p, static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align),
                     size ? size : 1) != 0)
    throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
// free takes memory from malloc and posix_memalign alike, so every form of delete can be the same.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

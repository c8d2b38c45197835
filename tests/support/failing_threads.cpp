// Preloaded into the program by tests: pthread_create fails with EAGAIN
// once FAILING_THREADS_AFTER threads were started, as a process limit
// (ulimit -u, a container's pids limit) reached there would.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using CreateFunc = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<long> Started{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static const CreateFunc real = reinterpret_cast<CreateFunc>(dlsym(RTLD_NEXT, "pthread_create"));
  static const long limit = [] {
    const char* text = std::getenv("FAILING_THREADS_AFTER");
    return text ? std::atol(text) : -1;
  }();
  if (limit >= 0 && Started.fetch_add(1) >= limit) return EAGAIN;
  return real(thread, attr, start, arg);
}

// State that one thread alone may write names that thread; debug builds check
// the writers against it (one relaxed load; nothing in release builds).
#pragma once

#include <atomic>
#include <cassert>
#include <thread>

using OwnerThreadId = std::atomic<std::thread::id>;

// Makes the calling thread the owner.
inline void ClaimOwnerThread(OwnerThreadId& owner) {
  owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

// Whether the calling thread may write: no owner named yet, or this thread.
inline bool OnOwnerThread(const OwnerThreadId& owner) {
  const std::thread::id id = owner.load(std::memory_order_relaxed);
  return id == std::thread::id() || id == std::this_thread::get_id();
}

inline void AssertOwnerThread([[maybe_unused]] const OwnerThreadId& owner) {
  assert(OnOwnerThread(owner));
}

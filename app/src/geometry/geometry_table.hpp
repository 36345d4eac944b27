#pragma once
// The remembered windows by label, and the guard that keeps a restore from recording
// the moves and resizes it causes itself.
//
// Lock order: a restore holds RestoreGuard and then the table; a notification only
// probes RestoreGuard and lets go of it before it takes the table; nothing takes
// RestoreGuard while it holds the table.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "geometry/window_geometry.hpp"

namespace ravelin {

using GeometryEntries = std::map<std::string, WindowGeometry, std::less<>>;

class GeometryTable {
 public:
  explicit GeometryTable(GeometryEntries entries = {}) : entries_(std::move(entries)) {}

  // Runs f(GeometryEntries&) under the table lock and returns what it returns.
  template <class F>
  decltype(auto) with_entries(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(entries_);
  }

 private:
  std::mutex mutex_;
  GeometryEntries entries_;
};

// A mutex held for a whole restore. Notifications run on the same thread as the
// restore, often from inside it (a move raises "moved" at once), so they probe the
// guard with try_lock from the thread that holds it; that is undefined for std::mutex,
// hence a lock of our own whose try_lock simply fails while anyone holds it.
class RestoreGuard {
 public:
  void lock() {
    while (held_.test_and_set(std::memory_order_acquire))
      held_.wait(true, std::memory_order_relaxed);
  }
  bool try_lock() { return !held_.test_and_set(std::memory_order_acquire); }
  void unlock() {
    held_.clear(std::memory_order_release);
    held_.notify_one();
  }

  // True while a restore runs; takes the guard for no longer than the probe.
  bool restoring() {
    if (!try_lock()) return true;
    unlock();
    return false;
  }

 private:
  std::atomic_flag held_;
};

}  // namespace ravelin

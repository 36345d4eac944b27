/*
 * Appends a line to the named file the first time each stage is reached, using a set of stages
 * seen, shared by all threads under a mutex.
 */
#include "base/timeline.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace ravelin {

void mark_timeline(std::string_view stage) {
  static const char* const file = std::getenv("RAVELIN_TIMELINE");
  if (!file || !*file) return;
  static std::mutex mutex;
  static std::set<std::string, std::less<>> reached;
  // Read before taking the lock, so waiting for another thread does not inflate the time.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  std::lock_guard lock(mutex);
  if (!reached.emplace(stage).second) return;
  if (std::FILE* out = std::fopen(file, "a")) {
    std::fprintf(out, "%.*s\t%lld\n", static_cast<int>(stage.size()), stage.data(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fclose(out);
  }
}

}  // namespace ravelin

/*
 * Creates a uniquely named folder under the system's temporary directory and deletes it on
 * destruction.
 */
#include "support/temp_dir.hpp"

#include <atomic>
#include <chrono>
#include <string>

namespace ravelin::testing {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = std::filesystem::temp_directory_path() /
          ("ravelin-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error_code, a removal that fails is ignored instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace ravelin::testing

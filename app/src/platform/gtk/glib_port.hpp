#pragma once
// The half of the Linux port that needs only GLib: the loop's tasks on GLib's default main
// context, the user's folders and random bytes. A later launch
// that hands off to the running instance needs nothing else, so the program carries this
// half itself and opens the toolkit's half (GtkPort, in the backend module) only when it
// starts the loop.

#include <thread>

#include "port/port.hpp"

namespace ravelin {

class GlibPort : public Port {
 public:
  GlibPort();

  const LocalOrigin& local_origin() const override { return origin_; }

  Status init_loop() override;
  void post(std::function<void()> task) override;
  bool on_loop_thread() const override;

  std::optional<std::filesystem::path> known_folder(KnownFolder folder) const override;
  Status random_bytes(std::span<std::uint8_t> out) override;

 protected:
  LocalOrigin origin_{"ravelin", "", "localhost"};

 private:
  std::thread::id loop_thread_;
};

}  // namespace ravelin

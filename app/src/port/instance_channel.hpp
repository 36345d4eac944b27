#pragma once
// The single-instance hand-off's channel, which each platform provides: a per-user lock
// named by the application identifier, and a channel through which a later launch hands
// its payload (instance/handoff.hpp) to the instance that holds the lock.
// Part of what a backend provides (port.hpp lists it all).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ravelin {

// The data kind that marks a hand-off among the messages the running instance receives.
// Builds of different versions talk through the channel, so it is fixed.
inline constexpr std::uint32_t HANDOFF_DATA_KIND = 1542;

enum class InstanceRole {
  first,        // this process holds the lock (or could not take one) and goes on
  handed_off,   // another instance holds the lock and was given the payload: end now
  independent,  // another instance holds the lock but did not take the payload: go on, own nothing
};

class InstanceChannel {
 public:
  // Called on the event-loop thread with the payload of each hand-off received.
  using Receiver = std::function<void(std::string_view payload)>;

  // Stops answering, then releases and closes the lock.
  virtual ~InstanceChannel() = default;

  // Takes the lock named by `identifier`; in the first instance, starts answering
  // hand-offs for `receiver` (they arrive once the event loop runs). Otherwise hands
  // `payload` to the instance that holds it.
  virtual InstanceRole acquire(const std::string& identifier, std::string_view payload, Receiver receiver) = 0;

  // Stops answering hand-offs but keeps the lock: later launches, and those whose
  // hand-off is not yet answered, run on their own. Safe to call more than once.
  virtual void stop_answering() = 0;
};

// How long a later launch waits for the running instance to take its hand-off and
// bring its window to the front. Handling it takes milliseconds once that instance's
// loop runs, but a running instance may still be starting up (loading the toolkit and
// the web view takes about a second on our machines, more on a slow one). Five seconds
// covers that several times over and still lets a launch aimed at a hung instance end
// in a time a user accepts.
inline constexpr std::chrono::milliseconds handoff_wait{5000};

// The platform's channel. `wait` bounds how long a later launch waits for the answer.
std::unique_ptr<InstanceChannel> make_instance_channel(std::chrono::milliseconds wait = handoff_wait);

// The process's working directory as the system gives it; empty when it cannot be read.
std::string current_directory();

}  // namespace ravelin

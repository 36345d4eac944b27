#pragma once
// The start-up timeline, for the benchmarks: when RAVELIN_TIMELINE names a file, the first
// time each stage is reached it is appended there as "<stage>\t<steady clock in ns>" (on
// Linux, CLOCK_MONOTONIC, so a caller can set it against the time it started the process).
// Without the variable a mark costs one look at a flag.

#include <string_view>

namespace ravelin {

void mark_timeline(std::string_view stage);

}  // namespace ravelin

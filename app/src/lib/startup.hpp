#pragma once
// The start-up sequence: the embedded context is built on its own thread, then the
// shell is built from it and runs until the last window closes.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/embedded_context.hpp"
#include "port/port.hpp"

namespace ravelin {

// Builds the context with `make_context` on the context thread, hands it to the
// builder's build-and-run step and returns the process's exit status. The texts of
// fatal failures go to `err`.
int start(App::Builder builder, Port& port, std::vector<std::string> args, std::ostream& err,
          const std::function<EmbeddedContext()>& make_context = make_embedded_context);

// The program: registers the single-instance, window-geometry and external-link
// plug-ins in that order, then the program's own page areas, starts, and ends the
// process with the exit status.
[[noreturn]] void run(Port& port, std::vector<std::string> args);

}  // namespace ravelin

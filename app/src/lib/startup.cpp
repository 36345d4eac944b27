/*
 * Builds the context on a separate thread, then runs the shell on the calling one; each failure
 * reported here becomes one line on err and fatal_status.
 */
#include "lib/startup.hpp"

#include <exception>
#include <optional>

#include "port/context_thread.hpp"

namespace ravelin {

int start(App::Builder builder, Port& port, std::vector<std::string> args, std::ostream& err,
          const std::function<EmbeddedContext()>& make_context) {
  std::optional<EmbeddedContext> context;
  // The lambda fills the local context by reference and it is read right afterwards, so this call
  // must not return before the thread's work is done.
  auto thread = run_on_context_thread([&] {
    try {
      context.emplace(make_context());
    } catch (const std::exception&) {
      // Reported below: the context is missing.
    }
  });
  if (!thread) {
    err << thread.error().message << "\n";
    return fatal_status;
  }
  if (!context) {
    err << "the embedded context failed while it was being created\n";
    return fatal_status;
  }

  auto status = builder.run(std::move(*context), port, std::move(args));
  if (!status) {
    err << "error while running application: " << status.error().message << "\n";
    return fatal_status;
  }
  return *status;
}

}  // namespace ravelin

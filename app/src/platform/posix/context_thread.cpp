/*
 * Runs a callable to its end on a new thread whose stack size is context_thread_stack, blocking
 * the caller meanwhile; setup errors come back as a Status.
 */
#include <pthread.h>

#include <cstring>

#include "port/context_thread.hpp"

namespace ravelin {

namespace {
void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

std::unexpected<Error> creation_failed(int code) {
  return fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(code));
}
}  // namespace

Status run_on_context_thread(const std::function<void()>& work) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr)) return creation_failed(rc);
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, context_thread_stack);
  // The thread gets only the address of work, not a copy; the join below keeps the caller's object
  // alive until it finishes.
  if (!rc) rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (rc) return creation_failed(rc);
  pthread_setname_np(thread, "embedded-context");
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace ravelin

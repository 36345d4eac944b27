#pragma once
// A GLib error's text, the error freed: what a failed GLib call reports to its caller.

#include <glib.h>

#include <string>

namespace ravelin {

inline std::string take_message(GError* error) {
  std::string text = error ? error->message : "unknown failure";
  if (error) g_error_free(error);
  return text;
}

}  // namespace ravelin

// The backend module's entry point (backend_module.hpp): the only symbol it exports.

#include "platform/gtk/backend_module.hpp"
#include "platform/gtk/gtk_port.hpp"

extern "C" __attribute__((visibility("default"))) ravelin::Port* ravelin_gtk_make_port() {
  return new ravelin::GtkPort();
}

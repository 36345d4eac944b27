#pragma once
// The Linux backend's toolkit half (GtkPort, with GTK and WebKitGTK) is a module of its
// own, which the program opens only when it starts its loop: a later launch that hands
// off to the running instance never loads the toolkit's libraries. The module exports
// one function, which makes its port.

namespace ravelin {

class Port;

inline constexpr char backend_module_file[] = "ravelin-gtk.so";
inline constexpr char backend_module_entry[] = "ravelin_gtk_make_port";
using MakeBackendPort = Port* (*)();

}  // namespace ravelin

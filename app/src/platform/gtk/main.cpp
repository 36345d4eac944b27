// The process entry point on Linux: the GTK backend runs the program.

#include "lib/startup.hpp"
#include "platform/gtk/gtk_port.hpp"

int main(int argc, char** argv) {
  ravelin::GtkPort port;
  ravelin::run(port, std::vector<std::string>(argv, argv + argc));
}

// The process entry point on Linux: the GTK backend runs the program.

#include "config/shell_config.hpp"
#include "lib/startup.hpp"
#include "shell/gtk/gtk_port.hpp"

int main(int argc, char** argv) {
  ravelin::GtkPort port{ravelin::make_shell_config().identifier};
  ravelin::run(port, std::vector<std::string>(argv, argv + argc));
}

// The process entry point on Linux: the program's port opens the GTK backend module when
// its loop starts (module_port.hpp).

#include "base/timeline.hpp"
#include "lib/startup.hpp"
#include "platform/gtk/module_port.hpp"

int main(int argc, char** argv) {
  ravelin::mark_timeline("main");
  ravelin::ModulePort port;
  ravelin::run(port, std::vector<std::string>(argv, argv + argc));
}

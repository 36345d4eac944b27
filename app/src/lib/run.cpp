/*
 * Registers the plug-ins, runs the program through start and ends the process with the status it
 * returns.
 */
#include <cstdlib>
#include <iostream>

#include "areas/areas.hpp"
#include "geometry/geometry_plugin.hpp"
#include "instance/instance_plugin.hpp"
#include "lib/startup.hpp"
#include "links/links_plugin.hpp"

namespace ravelin {

void run(Port& port, std::vector<std::string> args) {
  App::Builder builder;
  builder.plugin(std::make_unique<InstancePlugin>(on_second_launch))
      .plugin(std::make_unique<GeometryPlugin>())
      .plugin(std::make_unique<LinksPlugin>())
      .plugin(std::make_unique<PageAreasPlugin>());
  const int status = start(std::move(builder), port, std::move(args), std::cerr);
  std::cerr.flush();
  // std::exit does not unwind the stack, so a port the caller holds as a local is not destroyed.
  std::exit(status);
}

}  // namespace ravelin

#pragma once
// The small window the backend tests open: 320 x 240 logical pixels, at least 200 x 150,
// centred, labelled "main".

#include <string>

#include "config/shell_config.hpp"

namespace ravelin::testing {

inline WindowSpec small_test_window(std::string title) {
  WindowSpec s;
  s.label = "main";
  s.title = std::move(title);
  s.inner_width = 320;
  s.inner_height = 240;
  s.min_inner_width = 200;
  s.min_inner_height = 150;
  s.centred = true;
  return s;
}

}  // namespace ravelin::testing

// The process entry point on Windows: the Win32 backend runs the program with the
// command line as UTF-8. An argument that is not valid UTF-16 does not stop the launch:
// it passes as bytes that the hand-off repairs.

#include <windows.h>

#include <shellapi.h>

#include "lib/startup.hpp"
#include "platform/win32/system_error.hpp"
#include "platform/win32/win32_port.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) args.push_back(ravelin::narrow(arguments[i]));
    LocalFree(arguments);
  }
  ravelin::Win32Port port;
  ravelin::run(port, std::move(args));
}

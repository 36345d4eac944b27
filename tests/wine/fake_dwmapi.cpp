// A stand-in for the system's dwmapi.dll, built for the tests only: a test that looks at
// how the program asks for its window frame puts it beside ravelin.exe and has Wine load
// it in place of its own (WINEDLLOVERRIDES=dwmapi=n). Wine draws no dark frames, so the
// stand-in writes each attribute the program sets, one per line, to the file named by
// RAVELIN_DWMAPI_LOG: "DwmSetWindowAttribute <attribute> <value as a 32-bit number>".
#include <windows.h>

#include <cstdio>
#include <cstring>

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD attribute, LPCVOID value,
                                                                      DWORD size) {
  char path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableA("RAVELIN_DWMAPI_LOG", path, sizeof path);
  if (length == 0 || length >= sizeof path) return S_OK;
  DWORD number = 0;
  if (value) std::memcpy(&number, value, size < sizeof number ? size : sizeof number);
  if (FILE* log = std::fopen(path, "ab")) {
    std::fprintf(log, "DwmSetWindowAttribute %lu %lu\n", static_cast<unsigned long>(attribute),
                 static_cast<unsigned long>(number));
    std::fclose(log);
  }
  return S_OK;
}

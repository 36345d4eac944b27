// probe COMMAND ARGS...: looks at and acts on the program's windows from another
// process, as a user or another program would, for the tests under Wine.
//
//   window TITLE SECONDS        waits for a visible top-level window titled TITLE and
//                               prints its geometry and state as JSON, with the primary
//                               monitor's work area and the rectangle of its own monitor
//   monitors                    prints the monitors' rectangles as JSON, the primary first
//   minimize TITLE | restore TITLE | close TITLE
//   end-session TITLE           ends the log-on session for the window as the system
//                               does: asks it (WM_QUERYENDSESSION), tells it the session
//                               ends (WM_ENDSESSION), and ends its process once it has
//                               answered; fails when the window refused
//   setting-change AREA         tells every top-level window that the user's settings of
//                               AREA changed (WM_SETTINGCHANGE), as the system does
//   resize TITLE WIDTH HEIGHT   the window's outer size
//   move TITLE X Y              the window's outer position
//   dialog TITLE SECONDS        waits for a dialog titled TITLE, prints as JSON the text of
//                               each of its controls and where its process loaded
//                               comctl32.dll from, then presses its OK button
//   launch EXE                  starts EXE with one argument that is not valid UTF-16 (a
//                               lone surrogate), waits for it and prints its exit status
//   record FILE TEXT            appends TEXT and a line break to FILE (a stand-in for the
//                               system's handler of an address)
//   hold-lock NAME              takes the named mutex NAME, prints "ready", keeps it until
//                               its standard input closes
//   hung-instance IDENTIFIER    takes IDENTIFIER-sim and opens the hidden hand-off window
//                               as a running instance would, prints "ready", and never
//                               reads its messages until its standard input closes
//   limited EXE ARGS...         runs EXE as a normal user's process: with the limited
//                               token linked to the probe's elevated one (Wine starts
//                               every program elevated), in the probe's current folder,
//                               environment and standard handles; ends with its exit
//                               status, and takes it along if the probe is stopped
// Exit status 0 when it did what was asked, 1 otherwise.

#include <windows.h>

#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/utf16.hpp"

namespace {

std::string utf8(const std::wstring& text) {
  return ravelin::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring wide(const std::string& text) {
  const std::u16string w = ravelin::utf8_to_utf16(text);
  return std::wstring(w.begin(), w.end());
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string rect_json(const RECT& r) {
  return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "]";
}

HWND wait_for(const std::wstring& title, double seconds) {
  const DWORD until = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  do {
    HWND window = FindWindowW(nullptr, title.c_str());
    if (window && IsWindowVisible(window)) return window;
    Sleep(50);
  } while (GetTickCount() < until);
  return nullptr;
}

HWND find(const std::wstring& title) { return FindWindowW(nullptr, title.c_str()); }

std::wstring text_of(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

int window_state(const std::wstring& title, double seconds) {
  HWND window = wait_for(title, seconds);
  if (!window) return 1;
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  MONITORINFO own{};
  own.cbSize = sizeof own;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &own);
  std::cout << "{\"outer\": " << rect_json(outer) << ", \"client\": " << rect_json(client)
            << ", \"monitor\": " << rect_json(own.rcMonitor)
            << ", \"work\": " << rect_json(monitor.rcWork) << ", \"frame\": " << rect_json(frame)
            << ", \"minimized\": " << (IsIconic(window) ? "true" : "false")
            << ", \"maximized\": " << (IsZoomed(window) ? "true" : "false")
            << ", \"foreground\": " << (GetForegroundWindow() == window ? "true" : "false")
            << ", \"process\": " << process << "}" << std::endl;
  return 0;
}

std::string module_path(DWORD process, const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
  if (snapshot == INVALID_HANDLE_VALUE) return "";
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  std::string path;
  for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry))
    if (lstrcmpiW(entry.szModule, name) == 0) path = utf8(entry.szExePath);
  CloseHandle(snapshot);
  return path;
}

BOOL CALLBACK add_child(HWND child, LPARAM list) {
  wchar_t class_name[64] = {};
  GetClassNameW(child, class_name, 64);
  auto& controls = *reinterpret_cast<std::vector<std::string>*>(list);
  controls.push_back("{\"class\": " + json_string(utf8(class_name)) + ", \"text\": " +
                     json_string(utf8(text_of(child))) + "}");
  return TRUE;
}

int dialog(const std::wstring& title, double seconds) {
  HWND window = wait_for(title, seconds);
  if (!window) return 1;
  Sleep(200);  // let it finish laying out its controls
  std::vector<std::string> controls;
  EnumChildWindows(window, add_child, reinterpret_cast<LPARAM>(&controls));
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  std::cout << "{\"comctl32\": " << json_string(module_path(process, L"comctl32.dll")) << ", \"controls\": [";
  for (std::size_t i = 0; i < controls.size(); ++i) std::cout << (i ? ", " : "") << controls[i];
  std::cout << "]}" << std::endl;
  return PostMessageW(window, TDM_CLICK_BUTTON, IDOK, 0) ? 0 : 1;
}

int launch(const std::wstring& program) {
  std::wstring command = L"\"" + program + L"\" lone-";
  command += static_cast<wchar_t>(0xD800);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return 1;
  DWORD status = 1;
  const bool ended = WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (!ended) return 1;
  std::cout << status << std::endl;
  return 0;
}

int record(const std::wstring& file, const std::string& text) {
  FILE* out = _wfopen(file.c_str(), L"ab");
  if (!out) return 1;
  std::fprintf(out, "%s\n", text.c_str());
  return std::fclose(out) == 0 ? 0 : 1;
}

void wait_for_stdin_to_close() {
  char buffer[64];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
}

int hold_lock(const std::wstring& name) {
  HANDLE lock = CreateMutexW(nullptr, TRUE, name.c_str());
  if (!lock) return 1;
  std::cout << "ready" << std::endl;
  wait_for_stdin_to_close();
  CloseHandle(lock);
  return 0;
}

int hung_instance(const std::string& identifier) {
  HANDLE lock = CreateMutexW(nullptr, TRUE, wide(identifier + "-sim").c_str());
  const std::wstring class_name = wide(identifier + "-sic"), title = wide(identifier + "-siw");
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = DefWindowProcW;
  c.hInstance = GetModuleHandleW(nullptr);
  c.lpszClassName = class_name.c_str();
  RegisterClassExW(&c);
  HWND window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | WS_EX_LAYERED | WS_EX_TOOLWINDOW,
                                class_name.c_str(), title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr,
                                c.hInstance, nullptr);
  if (!lock || !window) return 1;
  std::cout << "ready" << std::endl;
  wait_for_stdin_to_close();  // the window's messages are never read meanwhile
  return 0;
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  auto& rects = *reinterpret_cast<std::vector<std::string>*>(list);
  const std::string rect = rect_json(info.rcMonitor);
  if (info.dwFlags & MONITORINFOF_PRIMARY)
    rects.insert(rects.begin(), rect);
  else
    rects.push_back(rect);
  return TRUE;
}

int monitors() {
  std::vector<std::string> rects;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&rects));
  std::string out;
  for (const auto& rect : rects) out += (out.empty() ? "" : ", ") + rect;
  std::cout << "[" << out << "]" << std::endl;
  return 0;
}

int end_session(const std::wstring& title) {
  HWND window = find(title);
  DWORD process = 0;
  if (!window || !GetWindowThreadProcessId(window, &process)) return 1;
  HANDLE handle = OpenProcess(PROCESS_TERMINATE, FALSE, process);
  if (!handle) return 1;
  // The system waits five seconds for each answer.
  DWORD_PTR agreed = 0, answer = 0;
  SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &agreed);
  SendMessageTimeoutW(window, WM_ENDSESSION, agreed ? TRUE : FALSE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000, &answer);
  if (agreed) TerminateProcess(handle, 1);
  CloseHandle(handle);
  return agreed ? 0 : 1;
}

int limited(const std::vector<std::string>& command) {
  std::wstring line;
  for (const auto& arg : command) {
    if (arg.find('"') != std::string::npos) return 1;
    line += (line.empty() ? L"\"" : L" \"") + wide(arg) + L"\"";
  }
  HANDLE own = nullptr;
  TOKEN_LINKED_TOKEN linked{};
  DWORD size = 0;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own) ||
      !GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size))
    return 1;
  // The program goes with the probe: a test that stops the probe stops it too.
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) return 1;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE* standard[] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i)
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(which[i]), GetCurrentProcess(), standard[i], 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  PROCESS_INFORMATION process{};
  if (!CreateProcessAsUserW(linked.LinkedToken, wide(command[0]).c_str(), line.data(), nullptr, nullptr, TRUE,
                            CREATE_SUSPENDED, nullptr, nullptr, &startup, &process))
    return 1;
  AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  DWORD status = 1;
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  // Physical pixels, as the program sees them, at any DPI.
  SetProcessDPIAware();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return 1;
  const std::string& command = args[0];
  const auto title = [&] { return wide(args.at(1)); };
  if (command == "monitors") return monitors();
  if (command == "window" && args.size() == 3) return window_state(title(), std::stod(args[2]));
  if (command == "dialog" && args.size() == 3) return dialog(title(), std::stod(args[2]));
  if (command == "launch" && args.size() == 2) return launch(title());
  if (command == "record" && args.size() == 3) return record(title(), args[2]);
  if (command == "hold-lock" && args.size() == 2) return hold_lock(title());
  if (command == "hung-instance" && args.size() == 2) return hung_instance(args[1]);
  if (command == "setting-change" && args.size() == 2)
    return SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(title().c_str()),
                               SMTO_ABORTIFHUNG, 5000, nullptr)
               ? 0
               : 1;
  if (command == "limited" && args.size() >= 2) return limited({args.begin() + 1, args.end()});
  if (args.size() < 2) return 1;
  HWND window = find(title());
  if (!window) return 1;
  if (command == "minimize") return ShowWindow(window, SW_MINIMIZE), 0;
  if (command == "restore") return ShowWindow(window, SW_RESTORE), 0;
  if (command == "close") return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
  if (command == "end-session") return end_session(title());
  if (command == "resize" && args.size() == 4)
    return SetWindowPos(window, nullptr, 0, 0, std::stoi(args[2]), std::stoi(args[3]),
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 1;
  if (command == "move" && args.size() == 4)
    return SetWindowPos(window, nullptr, std::stoi(args[2]), std::stoi(args[3]), 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)
               ? 0
               : 1;
  return 1;
}

// The Win32 backend under Wine (the prefix and the 1920 x 1080 Xvfb display of
// script/with-wine, at 96 DPI). The system's handler for the suite's own URI scheme is
// the probe, registered for the user, which writes down what it was given.

#include <windows.h>

#include <shlobj.h>

#include <fstream>

#include "contract/backend.hpp"
#include "platform/win32/win32_port.hpp"
#include "platform/win32/native_window.hpp"

namespace ravelin::testing {
namespace {

std::wstring windows_path(std::string unix_path) {
  for (auto& c : unix_path)
    if (c == '/') c = '\\';
  return L"Z:" + std::wstring(unix_path.begin(), unix_path.end());  // Wine's Z: is the Unix root
}

// Registers `command` as the handler of ravelin-contract: addresses (in the classes
// root: Wine 8 does not read the user's own classes there).
void install_recording_handler(const std::wstring& command) {
  const wchar_t* key = L"ravelin-contract";
  const auto set = [](const std::wstring& subkey, const wchar_t* name, const std::wstring& value) {
    RegSetKeyValueW(HKEY_CLASSES_ROOT, subkey.c_str(), name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  };
  set(key, nullptr, L"URL:ravelin-contract");
  set(key, L"URL Protocol", L"");
  set(std::wstring(key) + L"\\shell\\open\\command", nullptr, command);
}

class Win32Backend final : public ContractBackend {
 public:
  Win32Backend() {
    wchar_t temporary[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temporary);
    record_ = std::filesystem::path(temporary) / "ravelin-contract-opened.txt";
    std::filesystem::remove(record_);
    install_recording_handler(L"\"" + windows_path(RAVELIN_PROBE) + L"\" record \"" + record_.wstring() + L"\" \"%1\"");
    EXPECT_TRUE(port_.init_loop());
  }

  Port& port() override { return port_; }
  bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit) override {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < until) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      Sleep(5);
    }
    return done();
  }
  // A window reports once it has been still for 100 ms; this leaves room for a late
  // report to show.
  void settle() override { spin_until([] { return false; }, std::chrono::milliseconds(400)); }

  void minimize_as_user(Window& window) override {
    ShowWindow(dynamic_cast<NativeWindow&>(window).handle(), SW_MINIMIZE);
  }
  void close_as_user(Window& window) override {
    PostMessageW(dynamic_cast<NativeWindow&>(window).handle(), WM_CLOSE, 0, 0);
  }

  std::vector<std::string> opened() override {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  Display display() const override {
    const Rect screen{0, 0, 1920, 1080};
    return {screen, screen, 1.0, true, "\\\\.\\DISPLAY1"};
  }
  std::filesystem::path home() const override {
    PWSTR profile = nullptr;
    SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &profile);
    std::filesystem::path path(profile ? profile : L"");
    CoTaskMemFree(profile);
    return path;
  }

 private:
  std::filesystem::path record_;
  Win32Port port_;
};

const BackendFactory win32{"Win32", [] { return std::make_unique<Win32Backend>(); }};
INSTANTIATE_TEST_SUITE_P(Win32, PortContract, ::testing::Values(win32), backend_name);
INSTANTIATE_TEST_SUITE_P(Win32, WindowContract, ::testing::Values(win32), backend_name);

}  // namespace
}  // namespace ravelin::testing

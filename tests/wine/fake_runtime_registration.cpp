// Registers the tests' stand-in runtime (its version folder, RAVELIN_FAKE_RUNTIME, holds
// the stand-in client DLL) as this user's stable WebView2 runtime while a test program
// runs, as the runtime's updater does for a per-user install, and removes it after.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr wchar_t stable_runtime_key[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

class FakeRuntime final : public ::testing::Environment {
 public:
  void SetUp() override {
    std::wstring folder = L"Z:" RAVELIN_FAKE_RUNTIME;  // Wine's Z: is the Unix root
    for (auto& c : folder)
      if (c == L'/') c = L'\\';
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, stable_runtime_key, L"EBWebView", REG_SZ, folder.c_str(),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, stable_runtime_key); }
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new FakeRuntime);

}  // namespace

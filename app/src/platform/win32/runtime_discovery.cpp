/*
 * Answers the portable discovery's questions from this process's environment, the registry and the
 * disk, then uses the runtime it finds. Both public runtime functions go through discover(), which
 * runs the search anew at each call, so nothing found is kept between them. One reports the
 * version; the other loads the client DLL and calls its environment creation export.
 */
#include "platform/win32/runtime_discovery.hpp"

#include <cstring>
#include <vector>

#include "config/identity.hpp"
#include "platform/win32/system_error.hpp"
#include "webview/runtime_discovery.hpp"

namespace ravelin {
namespace {

// What the discovery reads, from this process and this computer.
class ThisComputer final : public RuntimeSystem {
 public:
  // The first call passes a size of zero and learns the space needed: for "abc" it returns 4, and
  // the second call, with 4 units, returns 3. The loop covers a value that grows in between. A
  // variable set to nothing gives an empty string, an unset one nullopt.
  std::optional<std::string> variable(std::string_view name) const override {
    const std::wstring wide_name = widen(name);
    std::wstring value;
    for (;;) {
      // A length of zero can mean empty or unset, and only the last error tells them apart, so an
      // older error must not linger here.
      SetLastError(ERROR_SUCCESS);
      const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
      if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      if (length < value.size() || length == 0) return narrow(value.substr(0, length).c_str());
      value.resize(length);  // the size it needs, its terminator included
    }
  }

  // Gives a string value as it is and a DWORD as decimal text, so 1 becomes "1". A missing key or
  // value, or one of another type, gives nullopt.
  std::optional<std::string> registry_text(RegistryRoot root, std::string_view key,
                                           std::string_view name) const override {
    HKEY hive = root == RegistryRoot::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // Only machine_32 asks for the 32-bit view; the other roots take the default view for this
    // process.
    const REGSAM view = root == RegistryRoot::machine_32 ? KEY_WOW64_32KEY : 0;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(hive, widen(key).c_str(), 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return std::nullopt;
    const std::wstring value_name = widen(name);
    // As long as the registry says: a folder may be longer than MAX_PATH.
    std::vector<wchar_t> data(MAX_PATH);
    DWORD type = 0, size = 0;
    LSTATUS status;
    do {
      size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
      status = RegGetValueW(opened, nullptr, value_name.c_str(), RRF_RT_REG_SZ | RRF_RT_REG_DWORD, &type, data.data(), &size);
      // `size` now holds the bytes needed: 600 bytes make 301 units, one to spare. The read is
      // repeated until it fits, since the value can change between two calls.
      if (status == ERROR_MORE_DATA) data.resize(size / sizeof(wchar_t) + 1);
    } while (status == ERROR_MORE_DATA);
    RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return std::nullopt;
    if (type == REG_DWORD) {
      DWORD number = 0;
      std::memcpy(&number, data.data(), sizeof number);
      return std::to_string(number);
    }
    return narrow(data.data());  // RegGetValueW ends a string with its terminator
  }

  // A directory does not count as a file, nor does a path whose attributes cannot be read.
  bool file_exists(const std::string& path) const override {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }

  std::optional<RuntimeVersion> product_version(const std::string& path) const override {
    const std::wstring file = widen(path);
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &unused);
    if (size == 0) return std::nullopt;
    std::vector<BYTE> resource(size);
    // `fixed` will point into `resource`, so the buffer has to outlive its last use.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!GetFileVersionInfoW(file.c_str(), 0, size, resource.data()) ||
        !VerQueryValueW(resource.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed)
      return std::nullopt;
    // Each DWORD packs two 16-bit parts, the high one first: 0x00780001 gives 120 and 1.
    return RuntimeVersion{{HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                           HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)}};
  }
};

// A failed query counts as not elevated.
bool elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool is = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                  elevation.TokenIsElevated;
  CloseHandle(token);
  return is;
}

RuntimeDiscovery discover() {
  RuntimeProcess process;
  if (const auto file = program_file()) process.executable = narrow(file->c_str());
  // The app model ID the program gives its process, whether or not it is set yet: a
  // policy keyed to it applies to the presence check at start-up as to every creation.
  process.app_user_model_id = std::string(identity::identifier);
  process.elevated = elevated();
  return discover_runtime(ThisComputer{}, process);
}

}  // namespace

std::optional<std::filesystem::path> program_file() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the returned length equals the buffer's size, so only a
    // smaller length is a whole path. Otherwise the buffer doubles, from 260 to 520 units and on.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) return std::filesystem::path(path.substr(0, length));
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> available_runtime_version() {
  const auto found = discover();
  return found.runtime ? found.runtime->version_string() : std::nullopt;
}

HRESULT start_environment_creation(const wchar_t* data_folder, webview2::ICoreWebView2EnvironmentOptions* options,
                                   webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const auto found = discover();
  if (!found.runtime) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // By its full path; what it loads in turn comes from its own folder or the system's,
  // never the current folder. It is never freed: the runtime's objects live in it.
  HMODULE client = LoadLibraryExW(widen(found.runtime->client_dll).c_str(), nullptr,
                                  LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!client) return HRESULT_FROM_WIN32(GetLastError());
  const auto create = reinterpret_cast<webview2::CreateEnvironmentInternal>(
      reinterpret_cast<void*>(GetProcAddress(client, "CreateWebViewEnvironmentWithOptionsInternal")));
  if (!create) return HRESULT_FROM_WIN32(GetLastError());
  // Kept in a named variable so that the pointer passed to `create` stays valid during the call.
  // An imposed folder wins over `data_folder`.
  const std::wstring imposed = found.user_data_folder ? widen(*found.user_data_folder) : std::wstring();
  return create(true, found.runtime->runtime_type(), found.user_data_folder ? imposed.c_str() : data_folder, options,
                handler);
}

}  // namespace ravelin

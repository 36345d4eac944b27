#pragma once
// Finding the WebView2 runtime as Microsoft's loader finds it, so that the program needs
// no loader DLL: which overrides are in force for this process, which installed runtime
// (or fixed-version folder) that leaves, and the version the presence check reports. The
// decisions are made here; what they read (environment variables, registry values,
// files) comes from a RuntimeSystem, which the Windows backend answers from the process,
// the registry and the disk. Paths are Windows paths, in UTF-8.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravelin {

// a.b.c.d
struct RuntimeVersion {
  std::array<std::uint32_t, 4> parts{};
  auto operator<=>(const RuntimeVersion&) const = default;
  std::string text() const;
};
// Four decimal numbers separated by dots, nothing else.
std::optional<RuntimeVersion> parse_runtime_version(std::string_view text);
// Older runtimes are never used.
inline constexpr RuntimeVersion oldest_usable_runtime{{86, 0, 616, 0}};

enum class RegistryRoot {
  machine,     // HKEY_LOCAL_MACHINE as the process sees it
  machine_32,  // HKEY_LOCAL_MACHINE, 32-bit view: where the runtime's updater registers
  user,        // HKEY_CURRENT_USER
};

// What the discovery reads.
class RuntimeSystem {
 public:
  virtual ~RuntimeSystem() = default;
  // The process's environment variable; an empty one is given as empty.
  virtual std::optional<std::string> variable(std::string_view name) const = 0;
  // A string value as it is, a number value in decimal; nothing for a missing key or
  // value or one of another type.
  virtual std::optional<std::string> registry_text(RegistryRoot root, std::string_view key,
                                                   std::string_view name) const = 0;
  virtual bool file_exists(const std::string& path) const = 0;
  // The product version in the file's version resource.
  virtual std::optional<RuntimeVersion> product_version(const std::string& path) const = 0;
};

// The process the runtime is found for.
struct RuntimeProcess {
  std::string executable;                        // the program's full path
  std::optional<std::string> app_user_model_id;  // when the process has set one
  bool elevated = false;
};

enum class RuntimeChannel { stable, beta, dev, canary };

struct RuntimeChoice {
  std::string folder;      // the installed version folder, or the fixed-version folder
  std::string client_dll;  // the runtime's EmbeddedBrowserWebView.dll for this process
  std::optional<RuntimeChannel> channel;  // none: a fixed-version folder
  std::optional<RuntimeVersion> version;  // a fixed folder's comes from its client DLL

  // What the client DLL is told: 0 for an installed runtime, 1 for a fixed folder.
  int runtime_type() const { return channel ? 0 : 1; }
  // "a.b.c.d", followed by " beta", " dev" or " canary" for those channels; nothing for
  // a fixed folder whose client DLL names no version.
  std::optional<std::string> version_string() const;
};

struct RuntimeDiscovery {
  std::optional<RuntimeChoice> runtime;          // none: no usable runtime
  std::optional<std::string> user_data_folder;   // replaces the program's own
};

RuntimeDiscovery discover_runtime(const RuntimeSystem& system, const RuntimeProcess& process);

}  // namespace ravelin

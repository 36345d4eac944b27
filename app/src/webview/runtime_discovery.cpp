#include "webview/runtime_discovery.hpp"

#include <charconv>
#include <ranges>
#include <vector>

namespace ravelin {
namespace {

// The runtime's update channels, most stable first; a channel's number in a channel
// set is its place here. The Edge browser's own channels are never a runtime.
struct ChannelEntry {
  RuntimeChannel channel;
  std::string_view application_id;  // the updater's
  std::string_view word;             // after the version, for all but the stable one
};
constexpr ChannelEntry channels[] = {
    {RuntimeChannel::stable, "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", ""},
    {RuntimeChannel::beta, "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", "beta"},
    {RuntimeChannel::dev, "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", "dev"},
    {RuntimeChannel::canary, "{65C35B14-6C1D-4122-AC46-7148CC9D6497}", "canary"},
};
constexpr std::string_view client_state_key = "Software\\Microsoft\\EdgeUpdate\\ClientState\\";
// The program is built for x64 alone, so it loads the x64 client.
constexpr std::string_view client_dll_in_folder = "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";

// A setting the user or an administrator may impose on the program.
struct Override {
  std::string_view variable;
  std::string_view policy;          // a key under policy_key, its values named by program
  std::string_view legacy_value;    // a value under legacy_policy_key\<program>, if any
  bool for_every_program;           // whether a "*" entry applies
};
constexpr std::string_view policy_key = "Software\\Policies\\Microsoft\\Edge\\WebView2\\";
constexpr std::string_view legacy_policy_key = "Software\\Policies\\Microsoft\\EmbeddedBrowserWebView\\LoaderOverride\\";

constexpr Override browser_folder{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "BrowserExecutableFolder",
                                  "browserExecutableFolder", true};
constexpr Override user_data_folder{"WEBVIEW2_USER_DATA_FOLDER", "UserDataFolder", "userDataFolder", false};
constexpr Override channel_search_kind{"WEBVIEW2_CHANNEL_SEARCH_KIND", "ChannelSearchKind", "", true};
constexpr Override release_channel_preference{"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "ReleaseChannelPreference",
                                              "releaseChannelPreference", true};
constexpr Override release_channels{"WEBVIEW2_RELEASE_CHANNELS", "ReleaseChannels", "", true};

std::optional<std::string> present(std::optional<std::string> value) {
  return value && !value->empty() ? std::move(value) : std::nullopt;
}

std::size_t last_separator(std::string_view path) { return path.find_last_of("\\/"); }

std::string_view last_component(std::string_view path) {
  const auto at = last_separator(path);
  return at == std::string_view::npos ? path : path.substr(at + 1);
}

// Each setting on its own, from the first source that has it: the variable, the
// machine's policy, the user's policy, then the older policy key of the machine and of
// the user; within a policy, the entry for the app's model ID, then for the
// executable's file name, then for every program. An elevated process takes nothing
// the user can write: no variable, no user policy.
std::optional<std::string> resolve(const Override& setting, const RuntimeSystem& system,
                                   const RuntimeProcess& process) {
  std::vector<std::string> programs;
  if (process.app_user_model_id && !process.app_user_model_id->empty()) programs.push_back(*process.app_user_model_id);
  programs.emplace_back(last_component(process.executable));
  if (setting.for_every_program) programs.emplace_back("*");
  std::vector<RegistryRoot> roots{RegistryRoot::machine};
  if (!process.elevated) roots.push_back(RegistryRoot::user);

  if (!process.elevated)
    if (auto value = present(system.variable(setting.variable))) return value;
  const std::string key = std::string(policy_key) + std::string(setting.policy);
  for (const auto root : roots)
    for (const auto& program : programs)
      if (auto value = present(system.registry_text(root, key, program))) return value;
  if (setting.legacy_value.empty()) return std::nullopt;
  for (const auto root : roots)
    for (const auto& program : programs)
      if (auto value = present(system.registry_text(root, std::string(legacy_policy_key) + program, setting.legacy_value)))
        return value;
  return std::nullopt;
}

// Drive-rooted ("C:\..."), rooted ("\...") and network paths stand on their own;
// anything else is relative to the executable's folder, never the current one.
std::string against_program_folder(const std::string& folder, const RuntimeProcess& process) {
  const bool rooted = folder.starts_with('\\') || folder.starts_with('/') || (folder.size() > 1 && folder[1] == ':');
  if (rooted) return folder;
  const auto at = last_separator(process.executable);
  return (at == std::string::npos ? std::string() : process.executable.substr(0, at + 1)) + folder;
}

// Which channels a channel set names ("0,2": stable and dev). Order does not matter;
// an entry that names no channel is passed over, and a set naming none is no set.
std::optional<std::array<bool, 4>> channel_set(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::array<bool, 4> wanted{};
  bool any = false;
  for (const auto entry : std::views::split(std::string_view(*text), ',')) {
    std::string_view number(entry.begin(), entry.end());
    while (number.starts_with(' ')) number.remove_prefix(1);
    while (number.ends_with(' ')) number.remove_suffix(1);
    if (number.size() != 1 || number[0] < '0' || number[0] > '3') continue;
    wanted[number[0] - '0'] = true;
    any = true;
  }
  return any ? std::optional(wanted) : std::nullopt;
}

// The runtime a channel registered in one hive, if it can be used: its version folder
// is named by a version no older than the oldest usable one and holds the client DLL.
std::optional<RuntimeChoice> registered(const RuntimeSystem& system, const ChannelEntry& channel, RegistryRoot root) {
  auto folder = present(system.registry_text(root, std::string(client_state_key) + std::string(channel.application_id),
                                             "EBWebView"));
  if (!folder) return std::nullopt;
  const auto version = parse_runtime_version(last_component(*folder));
  if (!version || *version < oldest_usable_runtime) return std::nullopt;
  std::string client_dll = *folder + std::string(client_dll_in_folder);
  if (!system.file_exists(client_dll)) return std::nullopt;
  return RuntimeChoice{std::move(*folder), std::move(client_dll), channel.channel, version};
}

}  // namespace

std::string RuntimeVersion::text() const {
  return std::to_string(parts[0]) + '.' + std::to_string(parts[1]) + '.' + std::to_string(parts[2]) + '.' +
         std::to_string(parts[3]);
}

std::optional<RuntimeVersion> parse_runtime_version(std::string_view text) {
  RuntimeVersion version;
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < version.parts.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    if (at == end || *at < '0' || *at > '9') return std::nullopt;  // from_chars would take a sign
    const auto [next, error] = std::from_chars(at, end, version.parts[i]);
    if (error != std::errc()) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return version;
}

std::optional<std::string> RuntimeChoice::version_string() const {
  if (!version) return std::nullopt;
  std::string text = version->text();
  for (const auto& entry : channels)
    if (channel == entry.channel && !entry.word.empty()) (text += ' ') += entry.word;
  return text;
}

RuntimeDiscovery discover_runtime(const RuntimeSystem& system, const RuntimeProcess& process) {
  RuntimeDiscovery found;
  found.user_data_folder = resolve(user_data_folder, system, process);

  // A fixed-version folder replaces the search: without its client DLL there is no
  // runtime at all.
  if (const auto fixed = resolve(browser_folder, system, process)) {
    std::string folder = against_program_folder(*fixed, process);
    std::string client_dll = folder + std::string(client_dll_in_folder);
    if (system.file_exists(client_dll)) {
      auto version = system.product_version(client_dll);
      found.runtime = RuntimeChoice{std::move(folder), std::move(client_dll), std::nullopt, version};
    }
    return found;
  }

  // The first usable channel wins, not the newest; in a channel the machine's install
  // comes before the user's.
  auto search_kind = resolve(channel_search_kind, system, process);
  if (!search_kind) search_kind = resolve(release_channel_preference, system, process);
  const bool least_stable_first = search_kind == "1";
  const auto wanted = channel_set(resolve(release_channels, system, process));
  for (std::size_t i = 0; i < std::size(channels); ++i) {
    const std::size_t number = least_stable_first ? std::size(channels) - 1 - i : i;
    if (wanted && !(*wanted)[number]) continue;
    for (const auto root : {RegistryRoot::machine_32, RegistryRoot::user})
      if ((found.runtime = registered(system, channels[number], root))) return found;
  }
  return found;
}

}  // namespace ravelin

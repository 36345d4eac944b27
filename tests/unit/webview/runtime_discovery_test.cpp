/*
 * Runs the search for a WebView2 runtime against a computer that exists only in memory, so the
 * real registry, environment and disk play no part. Small functions called facts write variables,
 * registry values and files into it; check() applies a case's facts to a fresh computer, calls
 * discover_runtime() and compares the one-line summary from describe(). The cases go from
 * installed channels to the overrides of their order, then to fixed folders, the precedence among
 * sources and the user data folder. The last test covers the parsing and ordering of versions, on
 * which the search depends.
 */
#include "webview/runtime_discovery.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace ravelin {
namespace {

// The channels' key names under the updater's ClientState key. The overrides name the same
// channels by number, counted from the most stable: 0 stable, 1 beta, 2 dev, 3 canary.
constexpr std::string_view stable = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::string_view beta = "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
constexpr std::string_view dev = "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
constexpr std::string_view canary = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
// Registered in the same place as the channels, and used to show that such an entry is not
// mistaken for a runtime.
constexpr std::string_view edge_browser = "{56EB18F8-B008-4CBD-B6D2-8C97FE7E9062}";
// Starts with a separator because it is appended directly to a folder, so the folders in the cases
// are written without a trailing one.
constexpr std::string_view client_dll = "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
// Installs per machine are looked up in the 32-bit view, hklm32, while the machine's policies are
// read through hklm. Swapping the two makes a case find nothing.
constexpr auto hklm = RegistryRoot::machine, hklm32 = RegistryRoot::machine_32, hkcu = RegistryRoot::user;

// A computer as the discovery reads it: every variable, registry value and file exactly
// as written, nothing else.
struct Computer final : RuntimeSystem {
  // The transparent comparison lets variable() search by string_view without building a string
  // first.
  std::map<std::string, std::string, std::less<>> variables;
  std::map<std::tuple<RegistryRoot, std::string, std::string>, std::string> registry;
  std::set<std::string, std::less<>> files;
  // Kept apart from the files, so that a client DLL can exist and yet carry no version.
  std::map<std::string, RuntimeVersion, std::less<>> versions;

  std::optional<std::string> variable(std::string_view name) const override {
    const auto found = variables.find(name);
    // A variable that was set to an empty string comes back as an empty string, not as nullopt.
    // Treating it as unset is left to the discovery, and the cases with empty values test exactly
    // that.
    return found == variables.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<std::string> registry_text(RegistryRoot root, std::string_view key,
                                           std::string_view name) const override {
    // The key is a tuple of owned strings, so the views are copied for the lookup. The match is
    // exact, letter case included, which ties the discovery to the spelling used by the facts
    // below.
    const auto found = registry.find({root, std::string(key), std::string(name)});
    return found == registry.end() ? std::nullopt : std::optional(found->second);
  }
  // Paths are compared as plain text, with no normalising of separators or "..", so a case passes
  // only if the discovery builds the very string the fact wrote.
  bool file_exists(const std::string& path) const override { return files.contains(path); }
  std::optional<RuntimeVersion> product_version(const std::string& path) const override {
    const auto found = versions.find(path);
    return found == versions.end() ? std::nullopt : std::optional(found->second);
  }
};

using Fact = std::function<void(Computer&)>;

// A runtime's files in `folder`; `version` is what its client DLL's resource says.
Fact runtime_files(std::string folder, std::optional<RuntimeVersion> version = std::nullopt) {
  // Captures by value, because the fact runs later, in check(), when the arguments of this
  // function are gone.
  return [=](Computer& c) {
    c.files.insert(folder + std::string(client_dll));
    if (version) c.versions[folder + std::string(client_dll)] = *version;
  };
}
// What the updater writes for an installed channel, and the runtime's files unless told.
Fact installed(RegistryRoot root, std::string_view channel, std::string folder, bool with_client = true) {
  return [=](Computer& c) {
    // The registry value holds only the folder; no version is written beside it, since an
    // installed runtime's version is the last name in its folder. Without the client's files this
    // leaves a registration that leads nowhere.
    c.registry[{root, "Software\\Microsoft\\EdgeUpdate\\ClientState\\" + std::string(channel), "EBWebView"}] = folder;
    if (with_client) runtime_files(folder)(c);
  };
}
Fact variable(std::string name, std::string value) {
  return [=](Computer& c) { c.variables[name] = value; };
}
Fact policy(RegistryRoot root, std::string setting, std::string program, std::string value) {
  // The setting is the last part of the key and the program is the value's name. A program of "*"
  // applies to every executable.
  return [=](Computer& c) { c.registry[{root, "Software\\Policies\\Microsoft\\Edge\\WebView2\\" + setting, program}] = value; };
}
Fact legacy_policy(RegistryRoot root, std::string program, std::string name, std::string value) {
  return [=](Computer& c) {
    // The other way round from policy(): here the program is the last part of the key and the
    // setting is the value's name.
    c.registry[{root, "Software\\Policies\\Microsoft\\EmbeddedBrowserWebView\\LoaderOverride\\" + program, name}] = value;
  };
}

// Used in two ways: its file name, ravelin.exe, selects the policies, and its folder is where a
// relative runtime folder starts.
const std::string program = "C:\\Program Files\\Ravelin\\ravelin.exe";

// One line for what was found: the runtime type, the folder and the version string, then
// the user data folder that replaces the program's.
std::string describe(const RuntimeDiscovery& found) {
  // The leading number tells how the runtime was found: 0 for an installed one, 1 for a fixed
  // folder. A beta found in C:\B\121.0.2277.4 reads "0 C:\B\121.0.2277.4 [121.0.2277.4 beta]".
  std::string text = found.runtime ? std::to_string(found.runtime->runtime_type()) + " " + found.runtime->folder + " [" +
                                         found.runtime->version_string().value_or("no version") + "]"
                                   : "none";
  // Added after "none" as well, because the data folder is found independently of the runtime.
  if (found.user_data_folder) text += " data " + *found.user_data_folder;
  return text;
}

struct Case {
  const char* name;
  std::vector<Fact> facts;
  std::string expected;
  // The last two members have defaults, so a case that needs neither an elevated process nor an
  // app model ID leaves them out.
  bool elevated = false;
  std::optional<std::string> app_id = std::nullopt;
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new computer for each case, so that no fact leaks into the next one.
    Computer computer;
    for (const auto& fact : c.facts) fact(computer);
    // The app model ID comes before the elevation here, the reverse of their order in Case.
    EXPECT_EQ(describe(discover_runtime(computer, {program, c.app_id, c.elevated})), c.expected);
  }
}

// Three installed channels, each newer than the one before.
const std::vector<Fact> three_channels{installed(hklm32, stable, "C:\\M\\stable\\120.0.2210.91"),
                                       installed(hklm32, beta, "C:\\M\\beta\\121.0.2277.4"),
                                       installed(hkcu, canary, "C:\\U\\canary\\123.0.2400.1")};
// Takes the first list by value, so shared lists such as three_channels are not changed. The added
// facts run last and would overwrite an earlier one for the same variable or registry value.
std::vector<Fact> with(std::vector<Fact> facts, const std::vector<Fact>& more) {
  facts.insert(facts.end(), more.begin(), more.end());
  return facts;
}

TEST(RuntimeDiscovery, InstalledChannelsInOrderEachHiveAndEveryCandidateChecked) {
  check({
      {"nothing registered", {}, "none"},
      {"the stable runtime, per machine", {installed(hklm32, stable, "C:\\M\\stable\\120.0.2210.91")},
       "0 C:\\M\\stable\\120.0.2210.91 [120.0.2210.91]"},
      {"beta, per user, says so", {installed(hkcu, beta, "C:\\U\\beta\\121.0.2277.4")},
       "0 C:\\U\\beta\\121.0.2277.4 [121.0.2277.4 beta]"},
      {"dev says so", {installed(hklm32, dev, "C:\\M\\dev\\122.0.2348.0")}, "0 C:\\M\\dev\\122.0.2348.0 [122.0.2348.0 dev]"},
      {"canary says so", {installed(hkcu, canary, "C:\\U\\canary\\123.0.2400.1")},
       "0 C:\\U\\canary\\123.0.2400.1 [123.0.2400.1 canary]"},
      {"the most stable channel wins, not the newest", three_channels, "0 C:\\M\\stable\\120.0.2210.91 [120.0.2210.91]"},
      {"per machine before per user in a channel",
       {installed(hkcu, stable, "C:\\U\\stable\\121.0.2277.4"), installed(hklm32, stable, "C:\\M\\stable\\120.0.2210.91")},
       "0 C:\\M\\stable\\120.0.2210.91 [120.0.2210.91]"},
      {"the channel's order before the hive's",
       {installed(hklm32, beta, "C:\\M\\beta\\121.0.2277.4"), installed(hkcu, stable, "C:\\U\\stable\\120.0.2210.91")},
       "0 C:\\U\\stable\\120.0.2210.91 [120.0.2210.91]"},
      {"a runtime without its client DLL is passed over",
       {installed(hklm32, stable, "C:\\M\\stable\\120.0.2210.91", false), installed(hkcu, stable, "C:\\U\\stable\\119.0.1.0", false),
        installed(hklm32, beta, "C:\\M\\beta\\121.0.2277.4")},
       "0 C:\\M\\beta\\121.0.2277.4 [121.0.2277.4 beta]"},
      {"below the oldest usable version is passed over; that version itself is used",
       {installed(hklm32, stable, "C:\\M\\stable\\86.0.615.99"), installed(hkcu, stable, "C:\\U\\stable\\86.0.616.0")},
       "0 C:\\U\\stable\\86.0.616.0 [86.0.616.0]"},
      {"what the updater leaves when it uninstalls is passed over",
       {installed(hklm32, stable, ""), installed(hkcu, stable, "C:\\U\\stable\\0.0.0.0"),
        installed(hklm32, beta, "C:\\M\\beta\\Application"), installed(hkcu, beta, "C:\\U\\beta\\121.0.2277.4")},
       "0 C:\\U\\beta\\121.0.2277.4 [121.0.2277.4 beta]"},
      {"the folder's last name, with either separator, is its version",
       {installed(hklm32, stable, "C:/M/121.0.2277.4/stable"), installed(hkcu, stable, "C:/U/stable/120.0.2210.91")},
       "0 C:/U/stable/120.0.2210.91 [120.0.2210.91]"},
      {"the Edge browser is never the runtime", {installed(hklm32, edge_browser, "C:\\M\\edge\\120.0.2210.91"),
                                                installed(hkcu, edge_browser, "C:\\U\\edge\\120.0.2210.91")},
       "none"},
      {"a registration in the machine's 64-bit view alone is not found",
       {installed(hklm, stable, "C:\\M\\stable\\120.0.2210.91")}, "none"},
  });
}

TEST(RuntimeDiscovery, SearchOrderAndChannelSetFromTheirOverrides) {
  // What each of the three installed channels looks like when it wins; the expected result thus
  // shows which end of the order the search began from.
  const std::string canary_found = "0 C:\\U\\canary\\123.0.2400.1 [123.0.2400.1 canary]";
  const std::string stable_found = "0 C:\\M\\stable\\120.0.2210.91 [120.0.2210.91]";
  const std::string beta_found = "0 C:\\M\\beta\\121.0.2277.4 [121.0.2277.4 beta]";
  // The channel set filters, and the search kind alone gives the direction: "3, 1" still yields
  // beta, since 1 comes before 3 from the stable end. Of "0x1,7,3" only 3 is a channel number,
  // which leaves canary. In "4,-1" nothing is left, so the set is ignored and stable wins, whereas
  // "2" is a valid set whose channel is not installed and finds nothing. A search kind of 0 counts
  // as set and so beats the older preference.
  check({
      {"search kind 1: least stable first", with(three_channels, {variable("WEBVIEW2_CHANNEL_SEARCH_KIND", "1")}),
       canary_found},
      {"any other search kind: most stable first", with(three_channels, {variable("WEBVIEW2_CHANNEL_SEARCH_KIND", "2")}),
       stable_found},
      {"search kind from the machine's policy for every program",
       with(three_channels, {policy(hklm, "ChannelSearchKind", "*", "1")}), canary_found},
      {"the older preference when no search kind is set",
       with(three_channels, {variable("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1")}), canary_found},
      {"the older preference from its old policy key",
       with(three_channels, {legacy_policy(hkcu, "ravelin.exe", "releaseChannelPreference", "1")}), canary_found},
      {"a search kind set anywhere beats the older preference",
       with(three_channels, {variable("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1"),
                             policy(hkcu, "ChannelSearchKind", "ravelin.exe", "0")}),
       stable_found},
      {"only the channels named, in any order", with(three_channels, {variable("WEBVIEW2_RELEASE_CHANNELS", "3, 1")}),
       beta_found},
      {"the channel set and the search kind together",
       with(three_channels, {policy(hklm, "ReleaseChannels", "ravelin.exe", "0,1"),
                             variable("WEBVIEW2_CHANNEL_SEARCH_KIND", "1")}),
       beta_found},
      {"a channel set that leaves out every installed one",
       with(three_channels, {variable("WEBVIEW2_RELEASE_CHANNELS", "2")}), "none"},
      {"an entry that names no channel is passed over",
       with(three_channels, {variable("WEBVIEW2_RELEASE_CHANNELS", "0x1,7,3")}), canary_found},
      {"a set naming no channel is no set", with(three_channels, {variable("WEBVIEW2_RELEASE_CHANNELS", "4,-1")}),
       stable_found},
  });
}

TEST(RuntimeDiscovery, AFixedFolderReplacesTheSearch) {
  // The installed runtime is there to prove that a fixed folder without a client DLL does not fall
  // back to it. The fixed one has its version in the DLL, because a name like "Fixed" gives none.
  const std::vector<Fact> fixed{runtime_files("D:\\Fixed", RuntimeVersion{{119, 0, 2151, 97}}),
                                installed(hklm32, stable, "C:\\M\\stable\\120.0.2210.91")};
  check({
      {"from the variable, its version from the client DLL",
       with(fixed, {variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Fixed")}), "1 D:\\Fixed [119.0.2151.97]"},
      {"without its client DLL there is no runtime, installed ones notwithstanding",
       with(fixed, {variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Elsewhere")}), "none"},
      {"a client DLL without a version", {runtime_files("D:\\Bare"), variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Bare")},
       "1 D:\\Bare [no version]"},
      {"no floor for a fixed folder",
       {runtime_files("D:\\Old", RuntimeVersion{{80, 0, 1, 0}}), variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Old")},
       "1 D:\\Old [80.0.1.0]"},
      {"a relative folder is in the program's folder",
       {runtime_files("C:\\Program Files\\Ravelin\\WebView2"),
        variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "WebView2")},
       "1 C:\\Program Files\\Ravelin\\WebView2 [no version]"},
      {"also one that climbs out of it",
       {runtime_files("C:\\Program Files\\Ravelin\\..\\WebView2"),
        policy(hklm, "BrowserExecutableFolder", "*", "..\\WebView2")},
       "1 C:\\Program Files\\Ravelin\\..\\WebView2 [no version]"},
      {"a rooted folder stays on its own",
       {runtime_files("\\WebView2"), variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "\\WebView2")},
       "1 \\WebView2 [no version]"},
      {"so does one rooted with a forward slash",
       {runtime_files("/WebView2"), variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "/WebView2")},
       "1 /WebView2 [no version]"},
      {"a network folder stays on its own",
       {runtime_files("\\\\server\\share\\WebView2"),
        variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "\\\\server\\share\\WebView2")},
       "1 \\\\server\\share\\WebView2 [no version]"},
  });
}

TEST(RuntimeDiscovery, EachOverrideFromTheFirstSourceThatHasIt) {
  // One folder per source, so that the folder found names the source that won. The installed
  // runtime at the end appears only if no override took effect.
  const std::vector<Fact> folders{runtime_files("D:\\Variable"), runtime_files("D:\\App"),
                                  runtime_files("D:\\Program"), runtime_files("D:\\Any"),
                                  runtime_files("D:\\User"), runtime_files("D:\\Legacy"),
                                  installed(hkcu, stable, "C:\\U\\stable\\120.0.2210.91")};
  const auto folder = [](std::string source) { return "1 D:\\" + source + " [no version]"; };
  const char* setting = "BrowserExecutableFolder";
  // After the variable, the policies rank by key first, then by hive, then by name: the new key
  // before the old one, the machine before the user, and the app model ID before the executable's
  // name before "*". So a machine policy for "*" beats a user policy for ravelin.exe, and a user
  // policy in the new key beats a machine policy in the old one. Elevation removes the variables
  // and the user's policies but not the user's installs: in the last case a channel set of 1 would
  // exclude stable if it were still read.
  check({
      {"the variable beats every policy",
       with(folders, {variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Variable"),
                      policy(hklm, setting, "ravelin.exe", "D:\\Program")}),
       folder("Variable")},
      {"an empty variable counts as unset",
       with(folders, {variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", ""), policy(hklm, setting, "ravelin.exe", "D:\\Program")}),
       folder("Program")},
      {"the executable's name beats every program",
       with(folders, {policy(hklm, setting, "*", "D:\\Any"), policy(hklm, setting, "ravelin.exe", "D:\\Program")}),
       folder("Program")},
      {"an empty value counts as unset",
       with(folders, {policy(hklm, setting, "*", "D:\\Any"), policy(hklm, setting, "ravelin.exe", "")}), folder("Any")},
      {"the app's model ID beats the executable's name",
       with(folders, {policy(hklm, setting, "com.quillmoor.pos", "D:\\App"), policy(hklm, setting, "ravelin.exe", "D:\\Program")}),
       folder("App"), false, "com.quillmoor.pos"},
      {"an app model ID the process has not set is no name",
       with(folders, {policy(hklm, setting, "com.quillmoor.pos", "D:\\App"), policy(hklm, setting, "*", "D:\\Any")}),
       folder("Any")},
      {"the machine's policy beats the user's",
       with(folders, {policy(hkcu, setting, "ravelin.exe", "D:\\User"), policy(hklm, setting, "*", "D:\\Any")}),
       folder("Any")},
      {"the user's policy", with(folders, {policy(hkcu, setting, "*", "D:\\User")}), folder("User")},
      {"the old policy key when the new one has nothing",
       with(folders, {legacy_policy(hkcu, "*", "browserExecutableFolder", "D:\\Legacy")}), folder("Legacy")},
      {"the new policy key beats the old",
       with(folders, {legacy_policy(hklm, "ravelin.exe", "browserExecutableFolder", "D:\\Legacy"),
                      policy(hkcu, setting, "*", "D:\\User")}),
       folder("User")},
      {"elevated: no variable, no user policy, the machine's policy",
       with(folders, {variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Variable"), policy(hkcu, setting, "*", "D:\\User"),
                      legacy_policy(hkcu, "*", "browserExecutableFolder", "D:\\Legacy"),
                      policy(hklm, setting, "ravelin.exe", "D:\\Program")}),
       folder("Program"), true},
      {"elevated: the user's own install is still found",
       with(folders, {variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Variable"), policy(hkcu, setting, "*", "D:\\User"),
                      variable("WEBVIEW2_RELEASE_CHANNELS", "1")}),
       "0 C:\\U\\stable\\120.0.2210.91 [120.0.2210.91]", true},
  });
}

TEST(RuntimeDiscovery, TheUserDataFolderIsTheProgramsOwnUnlessImposed) {
  const std::vector<Fact> runtime{installed(hklm32, stable, "C:\\M\\stable\\120.0.2210.91")};
  const std::string found = "0 C:\\M\\stable\\120.0.2210.91 [120.0.2210.91]";
  // Unlike the other settings, a policy for "*" is ignored here, in the new key and in the old
  // one, while one that names the executable applies. The old-key case sets both and gets D:\Old.
  check({
      {"from the variable", with(runtime, {variable("WEBVIEW2_USER_DATA_FOLDER", "D:\\Data")}), found + " data D:\\Data"},
      {"a policy for every program does not apply to it",
       with(runtime, {policy(hklm, "UserDataFolder", "*", "D:\\Shared")}), found},
      {"a policy for the executable does",
       with(runtime, {policy(hkcu, "UserDataFolder", "ravelin.exe", "D:\\Mine")}), found + " data D:\\Mine"},
      {"and the old policy key",
       with(runtime, {legacy_policy(hklm, "ravelin.exe", "userDataFolder", "D:\\Old"),
                      legacy_policy(hklm, "*", "userDataFolder", "D:\\Shared")}),
       found + " data D:\\Old"},
      {"even when no runtime is found", {variable("WEBVIEW2_USER_DATA_FOLDER", "D:\\Data")}, "none data D:\\Data"},
      {"elevated: not from the variable", with(runtime, {variable("WEBVIEW2_USER_DATA_FOLDER", "D:\\Data")}), found, true},
  });
}

TEST(RuntimeDiscovery, TheClientDllOfTheChosenRuntimeIsTheX64One) {
  Computer computer;
  // The fact is applied by hand instead of through check(), because describe() leaves out the path
  // of the client DLL.
  installed(hklm32, stable, "C:\\M\\stable\\120.0.2210.91")(computer);
  const auto found = discover_runtime(computer, {program, std::nullopt, false});
  // Stops the test here if nothing was found, since the next line dereferences the result.
  ASSERT_TRUE(found.runtime);
  EXPECT_EQ(found.runtime->client_dll, "C:\\M\\stable\\120.0.2210.91\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

TEST(RuntimeVersion, FourDecimalNumbersAndNothingElse) {
  // Leading zeros are dropped, so "086" is 86. The largest number taken is 4294967295, the maximum
  // of 32 unsigned bits, and one more is refused rather than wrapped round to 0. Signs, blanks,
  // empty parts and a count other than four are refused too.
  const std::pair<std::string_view, std::optional<RuntimeVersion>> cases[] = {
      {"120.0.2210.91", RuntimeVersion{{120, 0, 2210, 91}}},
      {"086.0.0616.00", RuntimeVersion{{86, 0, 616, 0}}},
      {"4294967295.0.0.0", RuntimeVersion{{4294967295u, 0, 0, 0}}},
      {"4294967296.0.0.0", std::nullopt},
      {"120.0.2210", std::nullopt},
      {"120.0.2210.91.1", std::nullopt},
      {"120.0.2210.", std::nullopt},
      {"120..2210.91", std::nullopt},
      {"+120.0.2210.91", std::nullopt},
      {"120.0.2210.91 ", std::nullopt},
      {"120.0.-1.91", std::nullopt},
      {"Application", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_runtime_version(text), expected) << text;
  // Numbers are compared from the left and the first difference decides: 615 is below the floor's
  // 616, whatever the last number says.
  EXPECT_LT(RuntimeVersion({86, 0, 615, 999}), oldest_usable_runtime);
  // Here the second number decides, so the smaller third one does not matter.
  EXPECT_LT(oldest_usable_runtime, RuntimeVersion({86, 1, 0, 0}));
  EXPECT_EQ(RuntimeVersion({120, 0, 2210, 91}).text(), "120.0.2210.91");
}

}  // namespace
}  // namespace ravelin

// The path area: the system's well-known folders and path texts by the system's rules.

#include <filesystem>
#include <system_error>

#include "areas/areas.hpp"
#include "areas/operation_support.hpp"
#include "shell/path_rules.hpp"

namespace ravelin {
namespace {

// Where a named folder is: a folder the port knows, optionally with parts below it (the
// application's own folders lie under its identifier).
struct DirectoryRow {
  // The defaults let a plain folder be written as a name and a base; the application's own folders
  // add `true` and, for logs, a part below.
  constexpr DirectoryRow(std::string_view n, KnownFolder b, bool app = false, std::string_view sub = {})
      : name(n), base(b), under_identifier(app), below(sub) {}
  std::string_view name;  // as pages name it
  KnownFolder base;
  // When set, the application's identifier is put between the base folder and `below`.
  bool under_identifier;
  // Empty when the row names no further part.
  std::string_view below;
};

// Linux keeps an application's data with its local data ($XDG_DATA_HOME); Windows keeps
// it in the roaming folder, its local data beside it.
constexpr KnownFolder data_folder =
    native_path_style == PathStyle::windows ? KnownFolder::roaming_data : KnownFolder::local_data;

// Names are matched exactly, capitals included. On Windows `config` and `data` lead to the same
// roaming folder; elsewhere `data` and `localData` are the same one.
constexpr DirectoryRow directories[] = {
    {"audio", KnownFolder::music},
    {"cache", KnownFolder::cache},
    {"config", KnownFolder::roaming_data},
    {"data", data_folder},
    {"localData", KnownFolder::local_data},
    {"document", KnownFolder::documents},
    {"download", KnownFolder::downloads},
    {"picture", KnownFolder::pictures},
    {"public", KnownFolder::public_share},
    {"video", KnownFolder::videos},
    {"resource", KnownFolder::program},
    {"temp", KnownFolder::temp},
    {"appConfig", KnownFolder::roaming_data, true},
    {"appData", data_folder, true},
    {"appLocalData", KnownFolder::local_data, true},
    {"appCache", KnownFolder::cache, true},
    {"appLog", KnownFolder::local_data, true, "logs"},
    {"desktop", KnownFolder::desktop},
    {"executable", KnownFolder::executables},
    {"font", KnownFolder::fonts},
    {"home", KnownFolder::home},
    {"runtime", KnownFolder::runtime},
    {"template", KnownFolder::templates},
};

// In C++20 u8string gives char8_t text, which does not convert to std::string by itself. The bytes
// are copied one by one, so the result is UTF-8 whatever the system's own encoding is.
std::string text_of(const std::filesystem::path& p) {
  const auto text = p.u8string();
  return {text.begin(), text.end()};
}

// Gathers the parts from the outermost in, then joins them by the system's rules. For `appLog`
// with path "a.txt" they are the local data folder, the identifier, "logs" and "a.txt"; for `home`
// without a path there is the home folder alone.
Result<json> resolve_directory(App& app, const Command& c) {
  RAVELIN_TRY_SET(auto name, required_text(c.operation, c.args, "directory"));
  RAVELIN_TRY_SET(auto below, optional_text(c.operation, c.args, "path"));
  const auto row = std::ranges::find(directories, name, &DirectoryRow::name);
  if (row == std::ranges::end(directories)) return fail("unknown directory " + name);
  auto base = app.port().known_folder(row->base);
  // A known name can still have no folder on this system. That is a different failure from a name
  // the table lacks, and the message says which.
  if (!base) return fail("unknown path: this system has no " + name + " directory");
  std::vector<std::string> parts{text_of(*base)};
  if (row->under_identifier) parts.push_back(app.config().identifier);
  if (!row->below.empty()) parts.emplace_back(row->below);
  if (below) parts.push_back(*below);
  return join_paths(native_path_style, parts);
}

// One entry that is not a string fails the whole list; numbers are not turned into text. An empty
// array passes and gives an empty list.
Result<std::vector<std::string>> text_list(const Command& c, const char* key) {
  RAVELIN_TRY_SET(auto list, required_arg<json::array_t>(c.operation, c.args, key));
  std::vector<std::string> texts;
  for (const auto& item : list) {
    if (!item.is_string())
      return fail(argument_error(c.operation, std::string("invalid type for key ") + key +
                                                             ": expected an array of strings"));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

Result<json> resolve(App&, const Command& c) {
  RAVELIN_TRY_SET(auto parts, text_list(c, "paths"));
  std::error_code error;
  // The form with an error code does not throw when the folder cannot be read, for instance
  // because it was deleted, so the page gets an ordinary failure.
  const auto here = std::filesystem::current_path(error);
  if (error) return fail(os_error(error).context("cannot read the current folder"));
  // The current folder is the base for the parts, which makes this depend on the process's state;
  // `join` works on the texts alone.
  return resolve_path(native_path_style, text_of(here), parts);
}

Result<json> join(App&, const Command& c) {
  RAVELIN_TRY_SET(auto parts, text_list(c, "paths"));
  return join_paths(native_path_style, parts);
}

// An operation on one path text.
template <std::string (*rule)(PathStyle, std::string_view)>
Result<json> on_path(App&, const Command& c) {
  // The rule is a template argument, so each table row gets a plain function of its own with the
  // signature an operation needs. A rule must take the style and one text and return a string;
  // basename takes a second text and is_absolute answers true or false, so they are written out.
  RAVELIN_TRY_SET(auto path, required_text(c.operation, c.args, "path"));
  return rule(native_path_style, path);
}

Result<json> basename(App&, const Command& c) {
  RAVELIN_TRY_SET(auto path, required_text(c.operation, c.args, "path"));
  RAVELIN_TRY_SET(auto ext, optional_text(c.operation, c.args, "ext"));
  // Without `ext` an empty text is passed on as the ending.
  return path_basename(native_path_style, path, ext.value_or(""));
}

Result<json> is_absolute(App&, const Command& c) {
  RAVELIN_TRY_SET(auto path, required_text(c.operation, c.args, "path"));
  return path_is_absolute(native_path_style, path);
}

// A rule with the usual shape needs just a row here with on_path, as normalize, dirname and
// extname have.
constexpr Operation path_table[] = {
    {"resolve_directory", "resolveDirectory", loop, resolve_directory},
    {"resolve", "resolve", loop, resolve},
    {"normalize", "normalize", loop, on_path<normalize_path>},
    {"join", "join", loop, join},
    {"dirname", "dirname", loop, on_path<path_dirname>},
    {"extname", "extname", loop, on_path<path_extname>},
    {"basename", "basename", loop, basename},
    {"is_absolute", "isAbsolute", loop, is_absolute},
};

}  // namespace

Area path_area() { return {"path", path_table}; }

}  // namespace ravelin

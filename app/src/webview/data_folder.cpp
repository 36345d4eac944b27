/*
 * Creates the web view's folders and moves entries between them. move_entries picks which names
 * can move and hands each to move_entry, which renames where it can and copies where it must.
 */
#include "webview/data_folder.hpp"

#include <string>
#include <system_error>

namespace ravelin {

Result<std::filesystem::path> prepare_webview_folder(const std::filesystem::path& root,
                                                     std::string_view folder) {
  auto path = root / std::string(folder);
  std::error_code error;
  // A folder that already exists is no error.
  std::filesystem::create_directories(path, error);
  if (error) return fail(os_error(error).context("cannot create the web view folder " + path.string()));
  return path;
}

namespace {

namespace fs = std::filesystem;

Status move_entry(const fs::path& source, const fs::path& target) {
  std::error_code error;
  fs::rename(source, target, error);
  if (!error) return {};
  if (error != std::errc::cross_device_link)
    return fail(os_error(error).context("cannot move " + source.string() + " to " + target.string()));
  // Another file system: a copy under a name of its own, put in place when whole.
  fs::path partial = target;
  partial += ".moving";
  // Clears what an interrupted copy may have left, as the copy below fails on files that already
  // exist.
  fs::remove_all(partial, error);
  fs::copy(source, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (!error) fs::rename(partial, target, error);
  if (error) {
    // A code of its own, so that the clean-up does not replace the error to report.
    std::error_code ignored;
    fs::remove_all(partial, ignored);
    return fail(os_error(error).context("cannot copy " + source.string() + " to " + target.string()));
  }
  fs::remove_all(source, error);  // a source left behind is a copy too many, not a loss
  return {};
}

}  // namespace

Status move_entries(const fs::path& from, const fs::path& to, std::span<const std::string_view> names) {
  Status outcome;
  for (auto name : names) {
    const fs::path source = from / name, target = to / name;
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link still counts as an entry, in the
    // source and in the target. A missing source is skipped without an error.
    if (!fs::exists(fs::symlink_status(source, error)) || fs::exists(fs::symlink_status(target, error))) continue;
    auto moved = move_entry(source, target);
    if (!moved && outcome) outcome = moved;
  }
  return outcome;
}

}  // namespace ravelin

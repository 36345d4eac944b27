// Where a download is saved: its name, and a place that never replaces what is there;
// what a killed run left behind; and the list of downloads, which keeps a bounded number.

#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/gtk/downloads.hpp"
#include "support/temp_dir.hpp"
#include "unit/gtk/desktop.hpp"

namespace ravelin::testing {
namespace {

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DownloadFileName, IsALastPartThatNamesNoOtherFolderAndNoHiddenFile) {
  const std::string long_stem(300, 'x');
  struct Case {
    std::string suggested, name;
  };
  // Both kinds of slash separate folders, leading dots and spaces go, control characters are
  // dropped, and a name with nothing left becomes "download". In the last case 300 + 4 characters
  // are cut to 196 + 4 = 200, taken from the stem so that the extension survives.
  const Case cases[] = {
      {"report.pdf", "report.pdf"},
      {"../../.config/autostart/evil.desktop", "evil.desktop"},
      {"folder\\inner.txt", "inner.txt"},
      {".bashrc", "bashrc"},
      {" . .profile", "profile"},
      {"line\nbreak\x7f.txt", "linebreak.txt"},
      {"", "download"},
      {"..", "download"},
      {long_stem + ".tar", std::string(196, 'x') + ".tar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(download_file_name(c.suggested), c.name);
  }
  // Number 0 stands for the plain name; later numbers go before the extension, or at the end when
  // there is none.
  EXPECT_EQ(numbered_name("attach.bin", 0), "attach.bin");
  EXPECT_EQ(numbered_name("attach.bin", 2), "attach (2).bin");
  EXPECT_EQ(numbered_name("README", 1), "README (1)");
}

TEST(MoveToFreeName, TakesTheFirstNameThatNothingHoldsAndReplacesNothing) {
  TempDir dir;
  const auto folder = dir.path() / "Downloads";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "attach.bin") << "the user's own";
  // The link's target does not exist, so a check that follows links would call this name free, and
  // writing through it would create "elsewhere".
  std::filesystem::create_symlink(dir.path() / "elsewhere", folder / "attach (1).bin");
  std::filesystem::create_directory(folder / "attach (2).bin");

  const auto staged = dir.path() / "staged";
  std::ofstream(staged) << "downloaded";
  const auto saved = move_to_free_name(staged, folder, "attach.bin");
  ASSERT_TRUE(saved) << saved.error().message;
  // The file, the dangling link and the folder hold numbers 0, 1 and 2, which leaves 3 as the
  // first free one.
  EXPECT_EQ(*saved, folder / "attach (3).bin");
  EXPECT_EQ(text_of(*saved), "downloaded");
  EXPECT_FALSE(std::filesystem::exists(staged));
  EXPECT_EQ(text_of(folder / "attach.bin"), "the user's own");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "elsewhere"));
  // A folder under the wanted name must not receive the file inside it either.
  EXPECT_TRUE(std::filesystem::is_empty(folder / "attach (2).bin"));
}

// Only `left` meets every condition for removal. The others each miss one: a lock is held, the
// mode lets the group in, there is a folder inside, the entry is a link or a plain file, or the
// name does not fit the pattern.
TEST(StaleStaging, OnlyTheProgramsOwnFoldersThatNobodyHoldsAreRemoved) {
  TempDir dir;
  const auto folder = dir.path();
  const auto staging = [&](const std::string& tail) { return folder / (std::string(staging_prefix) + tail); };
  auto make = [&](const std::string& tail, std::filesystem::perms mode) {
    const auto made = staging(tail);
    std::filesystem::create_directory(made);
    // Set explicitly because the mode of a newly created folder depends on the umask.
    std::filesystem::permissions(made, mode);
    std::ofstream(made / "partial.bin") << "part of a download";
    return made;
  };
  using std::filesystem::perms;
  const auto left = make("killed", perms::owner_all);
  const auto held = make("runs00", perms::owner_all);
  const auto users_mode = make("mode00", perms::owner_all | perms::group_read | perms::group_exec);
  const auto users_tree = make("tree00", perms::owner_all);
  std::filesystem::create_directory(users_tree / "inner");
  const auto users_link = staging("link00");
  std::filesystem::create_directory_symlink(left, users_link);
  std::ofstream(staging("file00")) << "the user's own";
  std::ofstream(folder / "report.pdf") << "the user's own";
  const auto other_name = folder / ".ravelin-download-longer-name";
  std::filesystem::create_directory(other_name);
  std::filesystem::permissions(other_name, perms::owner_all);

  // A running program holds its staging folder locked.
  const int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
  // A flock belongs to the open file description, so it also conflicts with a second open in the
  // same process; the test can therefore play the other running program itself.
  ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
  remove_stale_staging(folder);
  ::close(lock);

  // symlink_status() looks at the entry itself. The kept link points to `left`, which is gone by
  // now, so following it would report the link as missing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(left)));
  for (const auto& kept : {held, users_mode, users_tree, users_link, staging("file00"), folder / "report.pdf", other_name})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept))) << kept;
  // A folder that is kept must keep its contents too, so deletion may not begin before the checks
  // are through.
  EXPECT_TRUE(std::filesystem::exists(held / "partial.bin"));
  EXPECT_TRUE(std::filesystem::exists(users_tree / "partial.bin"));
}

// Downloads from a page's own data (a program-started one needs no question), one after
// another, into a list in a window of the test desktop.
TEST(DownloadListBound, KeepsTheLastFinishedDownloadsAndReleasesTheRest) {
  TempDir dir;
  const auto source = dir.path() / "source.bin";
  std::ofstream(source) << "downloaded";
  const auto folder = dir.path() / "Downloads";
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  {
    // The inner scope ends the list and then the prompt before the window and the context they
    // were given are released.
    PermissionPrompt prompt(WEBKIT_WEB_VIEW(view), {});
    DownloadList list(context, WEBKIT_WEB_VIEW(view), prompt, folder);
    gchar* uri = g_filename_to_uri(source.c_str(), nullptr, nullptr);
    // Twenty more than the bound, so the list has to let go of entries repeatedly.
    const std::size_t total = most_finished_downloads + 20;
    auto saved = [&] {
      std::error_code error;
      std::size_t count = 0;
      // Until the folder exists the iterator reports an error through `error` instead of throwing,
      // and the count is 0.
      for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        ++count;
      return count;
    };
    for (std::size_t started = 0; started < total; ++started) {
      WebKitDownload* download = webkit_web_context_download_uri(context, uri);
      // Waiting for each file keeps the downloads strictly one after another: the one started at 0
      // has to bring the count to 1 before the next begins.
      ASSERT_TRUE(spin_until([&] { return saved() == started + 1; })) << "download " << started << " not saved";
      g_object_unref(download);
    }
    g_free(uri);
    // A file in place does not show that the list has already dropped its surplus entry, so this
    // is awaited separately.
    ASSERT_TRUE(spin_until([&] { return list.size() == most_finished_downloads; }))
        << list.size() << " downloads held";
    EXPECT_EQ(list.rows(), most_finished_downloads);
    EXPECT_EQ(saved(), total) << "releasing a row touches no file";
  }
  gtk_widget_destroy(window);
  g_object_unref(context);
}

}  // namespace
}  // namespace ravelin::testing

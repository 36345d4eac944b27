// The user's answers to pages, kept per origin across runs, and the file that keeps them.

#include "webview/permission_answers.hpp"

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace ravelin::testing {
namespace {

using Kinds = std::vector<PermissionKind>;
// Requests in the form record() and decision() take them: a list of kinds, so a page that wants
// camera and microphone together makes a single request.
const Kinds notifications{PermissionKind::notifications};
const Kinds camera{PermissionKind::camera};
const Kinds microphone{PermissionKind::microphone};
const Kinds camera_and_microphone{PermissionKind::camera, PermissionKind::microphone};
const Kinds screen{PermissionKind::display_capture};
const Kinds downloads{PermissionKind::automatic_downloads};

// The answers as a later run finds them.
PermissionAnswers next_run(const PermissionAnswers& answers) {
  // Formatting and parsing stand in for a save and a load without a file. A text that is refused
  // fails the test here, and the empty answers returned instead let the caller run on rather than
  // read a missing value.
  auto parsed = PermissionAnswers::parse(answers.format());
  EXPECT_TRUE(parsed) << answers.format();
  return parsed.value_or(PermissionAnswers{});
}

std::string text_of(const std::filesystem::path& file) {
  // Binary, so that line breaks arrive unchanged and the size of the string is the size of the
  // file, which the truncation and padding below rely on.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PermissionAnswers, AnAnswerHoldsAtTheNextRunForItsOwnOriginAlone) {
  PermissionAnswers answers;
  answers.record("https://shop.example", notifications, true);
  answers.record("https://shop.example", downloads, false);
  // One record for two kinds stores an answer for each of them: the cases below look up camera and
  // microphone singly and find both.
  answers.record("http://127.0.0.1:47801", camera_and_microphone, true);
  answers.record("https://shop.example", screen, true);
  const auto later = next_run(answers);

  struct Case {
    std::string origin;
    Kinds kinds;
    // Three outcomes: allowed, refused, and nullopt for no answer held. A refusal must stay
    // distinct from nullopt, as the downloads case shows by expecting false.
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {"https://shop.example", notifications, true},
      {"https://shop.example", downloads, false},
      {"http://127.0.0.1:47801", camera, true},
      {"http://127.0.0.1:47801", microphone, true},
      // Never another origin's: another scheme, port, or a host that merely starts alike.
      {"http://shop.example", notifications, std::nullopt},
      {"https://shop.example:8443", notifications, std::nullopt},
      {"https://shop.example.evil", notifications, std::nullopt},
      {"https://evil.example", downloads, std::nullopt},
      {"http://127.0.0.1:47802", camera, std::nullopt},
      {"https://shop.example", camera, std::nullopt},
      // Sharing the screen is asked again at every run.
      {"https://shop.example", screen, std::nullopt},
  };
  for (const auto& c : cases) {
    // Naming the case by its first kind requires a list that is not empty; the cases here hold one
    // kind apiece.
    SCOPED_TRACE(c.origin + " " + std::string(permission_name(c.kinds.front())));
    EXPECT_EQ(later.decision(c.origin, c.kinds), c.expected);
  }
  // Asked of the original object, not of the parsed one: the screen answer is held in memory and
  // is lost only on the way through the text.
  EXPECT_EQ(answers.decision("https://shop.example", screen), true) << "within the run it holds";
}

TEST(PermissionAnswers, ARequestForSeveralKindsIsAllowedWhenEachIsAndRefusedWhenAnyIs) {
  PermissionAnswers answers;
  answers.record("https://a.example", camera, true);
  // Camera is allowed but microphone has no answer yet, so the pair as a whole is undecided.
  // Returning true here would grant the microphone unasked.
  EXPECT_EQ(answers.decision("https://a.example", camera_and_microphone), std::nullopt);
  answers.record("https://a.example", microphone, false);
  // One refusal decides the pair, even with camera still allowed.
  EXPECT_EQ(answers.decision("https://a.example", camera_and_microphone), false);
  // A later answer replaces the earlier one kind by kind: the microphone's refusal from above is
  // gone after this.
  answers.record("https://a.example", camera_and_microphone, true);
  EXPECT_EQ(answers.decision("https://a.example", camera_and_microphone), true);
  answers.record("https://a.example", camera, false);  // changed mind
  EXPECT_EQ(next_run(answers).decision("https://a.example", camera), false);
}

TEST(PermissionAnswers, TheOriginAnsweredLongestAgoGoesBeyondTheBound) {
  PermissionAnswers answers;
  // The loop includes its upper bound, so it records one origin more than may be kept and site0
  // drops out. With a bound of 3, sites 0 to 3 are recorded and 1, 2, 3 remain.
  for (std::size_t i = 0; i <= most_origins; ++i)
    answers.record("https://site" + std::to_string(i) + ".example", notifications, true);
  answers.record("https://site1.example", notifications, true);  // answered again: now the newest
  // Site1 has just moved to the newest place, so site2 is now the oldest and makes room. With a
  // bound of 3 the order goes from 1, 2, 3 to 2, 3, 1 and then to 3, 1, one-more.
  answers.record("https://one-more.example", notifications, true);
  const auto later = next_run(answers);
  EXPECT_EQ(later.decision("https://site0.example", notifications), std::nullopt);
  EXPECT_EQ(later.decision("https://site2.example", notifications), std::nullopt);
  EXPECT_EQ(later.decision("https://site1.example", notifications), true);
  EXPECT_EQ(later.decision("https://site3.example", notifications), true);
  EXPECT_EQ(later.decision("https://one-more.example", notifications), true);
  // A full set has to fit the size limit, because load() takes nothing from a file beyond it and
  // the program would lose its own answers.
  EXPECT_LE(answers.format().size(), permission_file_limit);
}

TEST(PermissionAnswers, ATextThatIsNotTheProgramsOwnIsRejectedWhole) {
  // Shown to be accepted first, so that the refusals below which reuse this entry come from what
  // surrounds it and not from the entry itself.
  const std::string good_entry = R"({"origin": "https://a.example", "notifications": "allow"})";
  ASSERT_TRUE(PermissionAnswers::parse(R"({"version": 1, "origins": [)" + good_entry + "]}"));
  // One flaw condemns the whole text, not just the entry that has it: an unknown member, a wrong
  // type, another version, a repeated origin or an entry lacking its origin or its answers. The
  // display-capture entry is refused although record() accepts that kind, since its answer is not
  // carried over to a later run.
  const std::string texts[] = {
      "",
      "not json",
      "[]",
      R"({"version": 1, "origins": [)" + good_entry + "]} trailing",
      R"({"version": 2, "origins": []})",
      R"({"version": "1", "origins": []})",
      R"({"origins": []})",
      R"({"version": 1, "origins": [], "extra": true})",
      R"({"version": 1, "origins": {}})",
      R"({"version": 1, "origins": [)" + good_entry + ", " + good_entry + "]}",  // twice
      R"({"version": 1, "origins": [{"origin": "https://a.example"}]})",
      R"({"version": 1, "origins": [{"notifications": "allow"}]})",
      R"({"version": 1, "origins": [{"origin": "https://a.example", "notifications": true}]})",
      R"({"version": 1, "origins": [{"origin": "https://a.example", "notifications": "yes"}]})",
      R"({"version": 1, "origins": [{"origin": "https://a.example", "everything": "allow"}]})",
      R"({"version": 1, "origins": [{"origin": "https://a.example", "display-capture": "allow"}]})",
      R"({"version": 1, "origins": [{"origin": "https://a.example/path", "notifications": "allow"}]})",
      R"({"version": 1, "origins": [{"origin": "*", "notifications": "allow"}]})",
      R"({"version": 1, "origins": [{"origin": "https://", "notifications": "allow"}]})",
      R"({"version": 1, "origins": [{"origin": "https://user@a.example", "notifications": "allow"}]})",
      R"({"version": 1, "origins": [{"origin": "HTTPS://a.example", "notifications": "allow"}]})",
      R"({"version": 1, "origins": [{"origin": "https://a.example:", "notifications": "allow"}]})",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(PermissionAnswers::parse(text));
  }
}

TEST(PermissionAnswers, OriginsAreWholeSchemeHostAndPort) {
  for (const char* origin : {"https://a.example", "http://127.0.0.1:47801", "http://[::1]:8080", "http://[::1]",
                             "app+x://start"})
    EXPECT_TRUE(is_origin(origin)) << origin;
  // A trailing slash already makes it a URL rather than an origin. The port must be numeric and
  // 123456 is too long for one; blanks and line breaks are refused as well.
  for (const char* origin : {"", "null", "a.example", "://a.example", "https://a.example/", "https://a b",
                             "https://a.example:123456", "https://a.example:x", "https://a\n.example"})
    EXPECT_FALSE(is_origin(origin)) << origin;
  EXPECT_FALSE(is_origin("https://" + std::string(most_origin_bytes, 'a')));
}

TEST(PermissionFile, IsWrittenWholeAndAnythingElseThereIsIgnoredThenReplaced) {
  TempDir dir;
  const auto file = dir.path() / std::string(permission_file_name);
  // A missing file is no error for the caller: load() returns answers that can be used at once and
  // hold nothing.
  EXPECT_EQ(PermissionAnswers::load(file).decision("https://a.example", notifications), std::nullopt) << "missing";

  PermissionAnswers answers;
  answers.record("https://a.example", notifications, true);
  ASSERT_TRUE(answers.save(file));
  EXPECT_EQ(PermissionAnswers::load(file).decision("https://a.example", notifications), true);

  // Damaged (cut short), and too large: nothing of it is taken.
  const auto whole = text_of(file);
  // Half of the text leaves its JSON unclosed, so the parser refuses it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  EXPECT_EQ(PermissionAnswers::load(file).decision("https://a.example", notifications), std::nullopt);
  // The answers in front are intact, and JSON allows blanks after its end. The padding alone
  // equals the limit, so the file exceeds it by the length of the answers.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      << whole << std::string(permission_file_limit, ' ');
  EXPECT_EQ(PermissionAnswers::load(file).decision("https://a.example", notifications), std::nullopt);

#ifndef _WIN32  // (links on Windows are the file seam's own tests')
  // A link to a file of answers is not followed, and saving replaces the link, not what
  // it leads to.
  const auto planted = dir.path() / "planted.json";
  ASSERT_TRUE(answers.save(planted));
  // The name must be free first, since create_symlink fails where a file already exists.
  std::filesystem::remove(file);
  std::filesystem::create_symlink(planted, file);
  EXPECT_EQ(PermissionAnswers::load(file).decision("https://a.example", notifications), std::nullopt);
  // Another origin with the opposite answer, so that the checks below can tell the new file from
  // the one the link led to.
  PermissionAnswers fresh;
  fresh.record("https://b.example", notifications, false);
  ASSERT_TRUE(fresh.save(file));
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(PermissionAnswers::load(file).decision("https://b.example", notifications), false);
  EXPECT_EQ(PermissionAnswers::load(planted).decision("https://a.example", notifications), true);
#endif
}

TEST(AutomaticDownloads, APressLetsThePageStartOneDownloadAndEveryFurtherOneIsAsked) {
  // The object remembers what it was asked: is_automatic() uses up the page's one free download,
  // so the same call gives different results and the order of the lines matters.
  AutomaticDownloads pace;
  EXPECT_FALSE(pace.is_automatic("https://a.example")) << "the first of a page";
  EXPECT_TRUE(pace.is_automatic("https://a.example"));
  EXPECT_TRUE(pace.is_automatic("https://a.example"));
  // A press names no origin. It renews the allowance for one download, and the next call after
  // that is automatic again.
  pace.user_pressed();
  EXPECT_FALSE(pace.is_automatic("https://a.example"));
  EXPECT_TRUE(pace.is_automatic("https://a.example"));
  // No press came in between; the change of origin alone renews the allowance, again for a single
  // download.
  EXPECT_FALSE(pace.is_automatic("https://b.example")) << "another origin's page starts afresh";
  EXPECT_TRUE(pace.is_automatic("https://b.example"));
}

}  // namespace
}  // namespace ravelin::testing

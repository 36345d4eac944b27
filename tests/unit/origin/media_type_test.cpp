/*
 * Checks the media type chosen for a path and the first bytes of its body, in one table of cases.
 * The cases fix an order: an SVG path decides at once, then a signature or markup in the body,
 * then the extension, and "text/html" when nothing fits.
 */
#include <gtest/gtest.h>

#include <string>

#include "origin/media_type.hpp"

namespace ravelin {
namespace {

using namespace std::string_literals;

// The bodies are std::string and written with the s suffix, so that NUL bytes inside and at the
// end of a signature count; a plain literal would be cut at the first one.
struct TypeCase {
  std::string path;
  std::string body;
  std::string_view type;
};

TEST(MediaType, FromSignatureThenExtension) {
  // Some literals are split because a hex escape takes in every hex digit that follows: "\x18ftyp"
  // written in one piece would read the f as part of the number. The extension is what follows the
  // last ".", slashes included: "dir.d/css" gives "d/css", which is unknown and ends as
  // "text/html", while "css" without a dot gives "text/css". "a.tar.gz" is looked up as "gz".
  const TypeCase cases[] = {
      // Signatures win over the extension.
      {"wordmark.png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "image/png"},
      {"photo.txt", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
      {"a.bin", "GIF89a\x01\0"s, "image/gif"},
      {"a", "GIF87a"s, "image/gif"},
      {"a", "RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"a", "RIFF\x24\0\0\0WAVEfmt "s, "audio/wav"},
      {"a.css", "\0\0\x01\0\x01\0\x10\x10"s, "image/vnd.microsoft.icon"},
      {"a", "%PDF-1.7\n"s, "application/pdf"},
      {"a", "PK\x03\x04\x14\0"s, "application/zip"},
      {"a.json", "\x1F\x8B\x08\0"s, "application/gzip"},
      {"a", "wOFF\0\x01\0\0"s, "font/woff"},
      {"a", "wOF2\0\x01\0\0"s, "font/woff2"},
      {"a", "\0\0\0\x18" "ftypmp42"s, "video/mp4"},
      {"a.js", "#!/bin/sh\necho hi\n"s, "text/x-shellscript"},
      // Markup: after white space and a byte order mark, tag names in any case.
      {"missing.css", "<!DOCTYPE html>\n<html>"s, "text/html"},
      {"a.js", "<!DOCTYPE HTML>"s, "text/html"},
      {"a.txt", " \t\r\n<HTML lang=en>"s, "text/html"},
      {"a.json", "\xEF\xBB\xBF<html>"s, "text/html"},
      {"a.json", "\xEF\xBB\xBF \n<Head>"s, "text/html"},
      {"a.css", "<script>x()</script>"s, "text/html"},
      {"a.css", "<body>"s, "text/html"},
      {"a.css", "<p\n>"s, "text/html"},
      {"a.css", "<!-- note -->"s, "text/html"},
      {"a.json", "<?xml version=\"1.0\"?><root/>"s, "text/xml"},
      // Not markup: the tag must end after its name.
      {"a.css", "<bodyx>"s, "text/css"},
      {"a.css", "<pre>"s, "text/css"},
      {"a.css", "<html"s, "text/css"},
      {"a.json", "x<html>"s, "application/json"},
      // SVG paths skip detection.
      {"logo.svg", "<?xml version=\"1.0\"?><svg/>"s, "image/svg+xml"},
      {"logo.svg", "\x89PNG\r\n\x1A\n"s, "image/svg+xml"},
      // Plain text detected (a bare byte order mark) falls through to the extension.
      {"style.css", "\xEF\xBB\xBF" "body{}"s, "text/css"},
      {"data.json", "\xFF\xFE{\0}\0"s, "application/json"},
      {"a", "\xEF\xBB\xBF" "text"s, "text/html"},
      // Nothing detected: the extension table, case-sensitively.
      {"a.bin", "\x01\x02"s, "application/octet-stream"},
      {"a.css", "body{}"s, "text/css"},
      {"a.less", ""s, "text/css"},
      {"a.sass", ""s, "text/css"},
      {"a.styl", ""s, "text/css"},
      {"a.csv", "a,b"s, "text/csv"},
      {"a.html", "hello"s, "text/html"},
      {"favicon.ico", ""s, "image/vnd.microsoft.icon"},
      {"a.js", "x()"s, "text/javascript"},
      {"a.mjs", ""s, "text/javascript"},
      {"a.json", "{}"s, "application/json"},
      {"a.jsonld", "{}"s, "application/ld+json"},
      {"clip.mp4", ""s, "video/mp4"},
      {"a.rtf", ""s, "application/rtf"},
      {"a.svg", ""s, "image/svg+xml"},
      {"a.txt", "hello"s, "text/plain"},
      {"a.CSS", "body{}"s, "text/html"},
      {"a.Txt", ""s, "text/html"},
      {"a.png", "not an image"s, "text/html"},
      {"css", ""s, "text/css"},  // no ".": the whole path is the extension
      {"dir.d/css", ""s, "text/html"},
      {"a.tar.gz", ""s, "text/html"},
      {"a.", ""s, "text/html"},
      {"", ""s, "text/html"},
  };
  // A failing row does not stop the loop, so one run shows every case that a change has broken.
  // PrintToString writes the unprintable bytes of the body as escapes.
  for (const TypeCase& c : cases) {
    EXPECT_EQ(media_type(c.path, c.body), c.type)
        << "path: " << c.path << ", body: " << ::testing::PrintToString(c.body);
  }
}

}  // namespace
}  // namespace ravelin

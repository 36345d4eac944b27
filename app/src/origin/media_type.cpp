/*
 * Chooses a Content-Type from the bytes first and the name second. media_type() hands the body to
 * detect(), which tries binary signatures, then markup, then byte order marks; extension_type()
 * decides when that yields nothing or only plain text. Within each table the first matching row
 * wins. The types are views of string literals, so a result stays valid after path and body are
 * gone.
 */
#include "origin/media_type.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace ravelin {

namespace {

// Bytes at a fixed offset; "?" in `bytes` matches any byte (there is no signature in
// which a literal "?" matters).
struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view type;
};

using namespace std::string_view_literals;

// A longer signature must stand before a shorter one that it starts with: "ftypavif" comes before
// "ftyp", which would otherwise claim AVIF files as video/mp4. The sv suffix keeps embedded zero
// bytes in the length. Literals such as "\xFD" "7zXZ\x00" are split because a hexadecimal escape
// would swallow the hexadecimal digit after it.
constexpr auto signatures = std::to_array<Signature>({
    // images
    {0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    {0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    {0, "GIF87a"sv, "image/gif"},
    {0, "GIF89a"sv, "image/gif"},
    {0, "RIFF????WEBPVP"sv, "image/webp"},
    {0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    {0, "\x00\x00\x02\x00"sv, "image/vnd.microsoft.icon"},
    {0, "BM????\x00\x00\x00\x00"sv, "image/bmp"},
    // audio and video
    {0, "ID3"sv, "audio/mpeg"},
    {0, "OggS\x00"sv, "audio/ogg"},
    {0, "fLaC"sv, "audio/flac"},
    {0, "RIFF????WAVE"sv, "audio/wav"},
    {0, "RIFF????AVI "sv, "video/x-msvideo"},
    {4, "ftypavif"sv, "image/avif"},
    {4, "ftyp"sv, "video/mp4"},
    {0, "\x1A\x45\xDF\xA3"sv, "video/webm"},
    // archives and compressed streams
    {0, "PK\x03\x04"sv, "application/zip"},
    {0, "\x1F\x8B\x08"sv, "application/gzip"},
    {0, "BZh"sv, "application/x-bzip2"},
    {0, "\xFD" "7zXZ\x00"sv, "application/x-xz"},
    {0, "7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"},
    {0, "Rar!\x1A\x07"sv, "application/vnd.rar"},
    {0, "\x28\xB5\x2F\xFD"sv, "application/zstd"},
    // documents
    {0, "%PDF-"sv, "application/pdf"},
    {0, "%!PS-Adobe-"sv, "application/postscript"},
    {0, "{\\rtf"sv, "application/rtf"},
    {0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, "application/x-ole-storage"},
    // fonts
    {0, "wOFF"sv, "font/woff"},
    {0, "wOF2"sv, "font/woff2"},
    {0, "\x00\x01\x00\x00\x00"sv, "font/ttf"},
    {0, "OTTO"sv, "font/otf"},
    // executables
    {0, "\x7F" "ELF"sv, "application/x-executable"},
    {0, "MZ"sv, "application/vnd.microsoft.portable-executable"},
    {0, "\x00" "asm"sv, "application/wasm"},
    // text
    {0, "#!"sv, "text/x-shellscript"},
});

// Markup is recognised after leading white space and a UTF-8 byte order mark, with the
// tag's name in any case. A tag must end there (white space or ">"); "<?xml" need not.
struct MarkupStart {
  std::string_view text;
  bool needs_tag_end;
  std::string_view type;
};

// The texts must be lower case, since matches() lowers only the body's characters. The required
// tag end keeps "<b" from claiming "<bdi>", and lets "<b" stand before "<body" and "<br" without
// hiding them.
constexpr auto markup_starts = std::to_array<MarkupStart>({
    {"<!doctype html", true, "text/html"}, {"<html", true, "text/html"},
    {"<head", true, "text/html"},          {"<script", true, "text/html"},
    {"<iframe", true, "text/html"},        {"<h1", true, "text/html"},
    {"<div", true, "text/html"},           {"<font", true, "text/html"},
    {"<table", true, "text/html"},         {"<a", true, "text/html"},
    {"<style", true, "text/html"},         {"<title", true, "text/html"},
    {"<b", true, "text/html"},             {"<body", true, "text/html"},
    {"<br", true, "text/html"},            {"<p", true, "text/html"},
    {"<!--", true, "text/html"},           {"<?xml", false, "text/xml"},
});

// Text marked only by its byte order mark: plain text, which leaves the choice to the
// extension.
constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";
constexpr auto text_marks = std::to_array<std::string_view>({
    utf8_byte_order_mark,
    "\xFE\xFF"sv,
    "\xFF\xFE"sv,
});

struct Extension {
  std::string_view extension;
  std::string_view type;
};

constexpr auto extensions = std::to_array<Extension>({
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
});
// Names without a known extension end up here, such as a page requested as "settings".
constexpr std::string_view other_extension_type = "text/html";

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool matches(const Signature& signature, std::string_view body) {
  // Checked first because substr() throws when the offset lies past the end. "ftyp" at offset 4
  // needs a body of at least 8 bytes.
  if (body.size() < signature.offset + signature.bytes.size()) return false;
  const std::string_view at = body.substr(signature.offset, signature.bytes.size());
  return std::ranges::equal(signature.bytes, at, [](char want, char got) { return want == '?' || want == got; });
}

bool matches(const MarkupStart& start, std::string_view text) {
  if (text.size() < start.text.size()) return false;
  if (!std::ranges::equal(start.text, text.substr(0, start.text.size()),
                          [](char want, char got) { return want == lower(got); })) {
    return false;
  }
  if (!start.needs_tag_end) return true;
  // A body that stops right after the name, such as a bare "<p", does not count as markup.
  return text.size() > start.text.size() &&
         (text[start.text.size()] == '>' || is_white_space(text[start.text.size()]));
}

std::optional<std::string_view> detect(std::string_view body) {
  for (const Signature& signature : signatures) {
    if (matches(signature, body)) return signature.type;
  }
  std::string_view text = body;
  if (text.starts_with(utf8_byte_order_mark)) text.remove_prefix(utf8_byte_order_mark.size());
  // In a text of nothing but white space the search returns npos; min() turns that into removing
  // everything.
  text.remove_prefix(std::min(text.find_first_not_of(" \t\n\r\f"), text.size()));
  for (const MarkupStart& start : markup_starts) {
    if (matches(start, text)) return start.type;
  }
  // This looks at body again, because text has already lost its mark.
  for (std::string_view mark : text_marks) {
    if (body.starts_with(mark)) return "text/plain";
  }
  return std::nullopt;
}

std::string_view extension_type(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // Without a dot the whole path is compared, so "css" gives text/css. The last dot may also sit
  // in a folder name: "v1.2/readme" yields "2/readme", which matches no row.
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  const auto row = std::ranges::find(extensions, extension, &Extension::extension);
  return row == extensions.end() ? other_extension_type : row->type;
}

}  // namespace

std::string_view media_type(std::string_view path, std::string_view body) {
  // SVG files often start with "<?xml", which detect() would report as text/xml, so here the name
  // decides.
  if (!path.ends_with(".svg")) {
    const std::optional<std::string_view> detected = detect(body);
    // A style sheet "app.css" that starts with a byte order mark is detected as text/plain and
    // still gets text/css from its extension.
    if (detected && *detected != "text/plain") return *detected;
  }
  return extension_type(path);
}

}  // namespace ravelin

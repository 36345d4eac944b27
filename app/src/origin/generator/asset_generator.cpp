// Turns a content folder into the C++ source of an AssetTable:
//
//   ravelin_asset_generator --content DIR --output FILE.cpp --symbol [NS::]NAME
//       --primary-origin URL --fallback-origin URL [--served DIR]
//
// Every regular file becomes the key "/" + its path relative to DIR ("/" between
// segments). Pages (".html") get the service origins written in for their placeholders.
// Each body is stored as one Brotli stream (quality 11) and the keys are placed by the
// perfect hash in origin/perfect_hash.hpp. With --served, every file is also written as
// served (after substitution, uncompressed) under DIR/<key>, for tests to read.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "origin/perfect_hash.hpp"

namespace fs = std::filesystem;

namespace {

struct Options {
  fs::path content;
  fs::path output;
  std::string symbol;
  std::string primary_origin;
  std::string fallback_origin;
  std::optional<fs::path> served;
};

struct Asset {
  std::string key;
  fs::path relative;
  std::string body;  // as served
  std::string compressed;
};

Options parse_options(int argc, char** argv) {
  std::map<std::string, std::string, std::less<>> values;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view name = argv[i];
    if (!name.starts_with("--") || i + 1 >= argc) throw std::runtime_error("bad argument: " + std::string(name));
    values[std::string(name.substr(2))] = argv[i + 1];
  }
  auto required = [&](std::string_view name) {
    const auto it = values.find(name);
    if (it == values.end()) throw std::runtime_error("missing --" + std::string(name));
    return it->second;
  };
  Options options{required("content"), required("output"), required("symbol"),
                  required("primary-origin"), required("fallback-origin"), std::nullopt};
  if (const auto it = values.find("served"); it != values.end()) options.served = it->second;
  if (values.size() != (options.served ? 6U : 5U)) throw std::runtime_error("unknown option");
  return options;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

std::string compress(std::string_view body) {
  std::string out(BrotliEncoderMaxCompressedSize(body.size()), '\0');
  std::size_t size = out.size();
  if (out.empty() ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                             reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::vector<Asset> collect(const Options& options) {
  if (!fs::is_directory(options.content)) throw std::runtime_error("no folder " + options.content.string());
  std::vector<Asset> assets;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(options.content)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(options.content);
    Asset asset{"/" + relative.generic_string(), relative, read_file(entry.path()), {}};
    if (asset.key.ends_with(".html")) {
      replace_all(asset.body, "@RAVELIN_PRIMARY_ORIGIN@", options.primary_origin);
      replace_all(asset.body, "@RAVELIN_FALLBACK_ORIGIN@", options.fallback_origin);
    }
    asset.compressed = compress(asset.body);
    assets.push_back(std::move(asset));
  }
  std::ranges::sort(assets, {}, &Asset::key);
  return assets;
}

// A C++ string literal of any bytes; octal escapes are at most three digits, so no
// following character can extend them.
std::string string_literal(std::string_view bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                       std::string_view("/._-@+~ ").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", b);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string byte_array(std::string_view name, std::string_view bytes) {
  std::string out = "constexpr std::uint8_t " + std::string(name) + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x,", static_cast<unsigned char>(bytes[i]));
    out += (i % 16 == 0 ? "\n    " : " ");
    out += hex;
  }
  return out + "\n};\n";
}

std::string table_source(const Options& options, const std::vector<Asset>& assets) {
  std::vector<std::string_view> keys;
  for (const Asset& asset : assets) keys.push_back(asset.key);
  const std::optional<ravelin::perfect_hash::Placement> placement = ravelin::perfect_hash::place_keys(keys);
  if (!placement) throw std::runtime_error("no perfect hash for these keys");

  std::ostringstream out;
  out << "// Generated by ravelin_asset_generator from " << options.content.generic_string()
      << ". Do not edit.\n\n#include <cstdint>\n\n#include \"origin/asset_table_data.hpp\"\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < assets.size(); ++i) out << byte_array("body_" + std::to_string(i), assets[i].compressed);
  if (assets.empty()) {
    out << "\nconstinit const ravelin::AssetTable table{};\n";
  } else {
    out << "\nconstexpr ravelin::AssetEntry slots[] = {\n";
    for (std::size_t key_index : placement->key_at_slot) {
      out << "    {" << string_literal(assets[key_index].key) << ", body_" << key_index << "},\n";
    }
    out << "};\n\nconstexpr std::uint32_t seeds[] = {";
    for (std::uint32_t seed : placement->seeds) out << seed << ",";
    out << "};\n\nconstinit const ravelin::AssetTable table{slots, seeds};\n";
  }
  out << "\n}  // namespace\n\n";

  const std::size_t split = options.symbol.rfind("::");
  const std::string name = split == std::string::npos ? options.symbol : options.symbol.substr(split + 2);
  const std::string declaration = "const ravelin::AssetTable& " + name + "()";
  const std::string definition = declaration + ";\n" + declaration + " { return table; }\n";
  if (split == std::string::npos) {
    out << definition;
  } else {
    const std::string space = options.symbol.substr(0, split);
    out << "namespace " << space << " {\n\n" << definition << "\n}  // namespace " << space << "\n";
  }
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse_options(argc, argv);
    const std::vector<Asset> assets = collect(options);
    if (options.served) {
      for (const Asset& asset : assets) write_file(*options.served / asset.relative, asset.body);
    }
    write_file(options.output, table_source(options, assets));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "ravelin_asset_generator: " << error.what() << "\n";
    return 1;
  }
}

#pragma once
// The fixture content folder, its generated table, and what the generator serves from it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "origin/asset_table_data.hpp"

namespace ravelin::testing {

const AssetTable& fixture_assets();

inline const std::filesystem::path fixture_dir{RAVELIN_ORIGIN_FIXTURE_DIR};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A content file as the origin serves it: pages with the service origins written in.
inline std::string served_text(const std::filesystem::path& file) {
  std::string text = read_file(file);
  if (file.extension() != ".html") return text;
  for (const auto& [placeholder, value] :
       {std::pair<std::string_view, std::string_view>{"@RAVELIN_PRIMARY_ORIGIN@", RAVELIN_PRIMARY_ORIGIN},
        {"@RAVELIN_FALLBACK_ORIGIN@", RAVELIN_FALLBACK_ORIGIN}}) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

// The compressed body the fixture table stores under `key`.
inline std::span<const std::uint8_t> stored_body(std::string_view key) {
  const AssetEntry* entry = fixture_assets().find(key);
  return entry != nullptr ? entry->body : std::span<const std::uint8_t>{};
}

}  // namespace ravelin::testing

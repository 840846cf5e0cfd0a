// A verified offer as the client protocol carries it.
//
//   {"version":"6.2.0.0","releaseDate":"2025-03-01",
//    "releaseNotes":{"kind":"markdown","value":"..."},"releaseNotesUrl":null,
//    "downloadUrl":"https://updates.example.com/Setup.exe","fileName":"Setup.exe",
//    "fileSize":1048576,"checksum":"<64 lower-case hexadecimal digits>"}
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quillstone::update {

struct UpdateInfo {
  std::string version;                      // four parts
  std::string release_date;                 // YYYY-MM-DD
  std::optional<std::string> release_notes; // Markdown
  std::optional<std::string> release_notes_url;
  std::string download_url;
  std::string file_name;
  uint64_t file_size = 0;
  std::string checksum; // 64 lower-case hexadecimal digits

  /// The members above in this order, absent values as null, the notes as markup
  /// content of kind "markdown".
  nlohmann::ordered_json to_json() const;

  friend bool operator==(const UpdateInfo &, const UpdateInfo &) = default;
};

} // namespace quillstone::update

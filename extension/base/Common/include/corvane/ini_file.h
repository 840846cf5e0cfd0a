// INI files in the Windows profile format: the extension's settings, its update schedule
// and the places of its windows.
//
//   [Update]
//   AutoCheck=1
//
//   TMemIniFile ini(GetLocalAppDataPath() + "Quillstone/Settings.ini");
//   ini.ReadInteger("update", "autocheck", 1);   // 1: names are compared without case
//   ini.WriteString("Log", "Level", "Debug");
//   ini.UpdateFile();                            // written whole, then renamed in place
//
// The whole file is held in memory. Lines this class does not own (comments, text without
// "=", sections and keys nobody reads) are kept in their order and written back as they
// were; only written keys change. Text is UTF-8; lines end with CR LF when written and
// with CR LF or LF when read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ini {

class TMemIniFile {
public:
  /// The content of `path`; empty when the file does not exist. `EInOutError` when it
  /// exists but cannot be read.
  explicit TMemIniFile(std::string path);

  const std::string &FileName() const { return path_; }

  /// Whether a section of that name (without case) is present.
  bool SectionExists(std::string_view section) const;
  /// The value of the first such key in the first such section, spaces around it
  /// trimmed; `default_value` when either is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const;
  /// `ReadString` as a decimal integer; `default_value` when missing or not a 32-bit
  /// integer.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t default_value) const;

  /// Sets the key in memory: its line is replaced in place, or added after the section's
  /// last key, or in a new section at the end. `EArgumentException` for a name or value
  /// with a line break, a key with "=" or starting with "[", or an empty key.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);

  /// Writes the content to a temporary file beside the file and renames it over the file,
  /// so the file is never half-written; the new file keeps the permissions of the file it
  /// replaces (a first file gets the default ones). The folder must exist. `EInOutError`
  /// on failure, the file then as it was.
  void UpdateFile() const;

  /// The file's text as `UpdateFile` writes it.
  std::string ToText() const;

private:
  struct Line {
    enum Kind { Other, Header, Entry };
    std::string text; // as read or written, without its line break
    Kind kind = Other;
  };
  // Index of the header of the first section named `section`, or npos.
  size_t FindHeader(std::string_view section) const;
  // Index of the first entry `key` below the header at `header`, or npos.
  size_t FindEntry(size_t header, std::string_view key) const;

  std::string path_;
  bool has_bom_ = false;
  std::vector<Line> lines_;
};

} // namespace corvane::ini

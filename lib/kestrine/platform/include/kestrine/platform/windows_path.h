// Paths with Windows syntax, parsed by Windows rules on every platform.
//
// Paths that users write in project files have drive letters, "\" and UNC shares. Both
// "\" and "/" separate components; a prefix ("C:", "\\server\share", "\\?\...", "\\.\...")
// and a root separator may come first:
//
//   join_windows_path("C:\\Work\\App", "..\\Lib\\A.pas") -> "C:\\Work\\App\\..\\Lib\\A.pas"
//   join_windows_path("C:\\Work", "D:\\X")                -> "D:\\X"
//   join_windows_path("C:\\Work", "\\X")                  -> "C:\\X"
//   windows_parent("C:\\Work\\App.dproj")                 -> "C:\\Work"
//
// All functions work on text and never touch the file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine::platform {

enum class PathPrefixKind : unsigned char {
  None,
  Disk,     // "C:"
  Unc,      // "\\server\share"
  Verbatim, // "\\?\..."
  Device,   // "\\.\..."
};

/// A path split into its parts; the views point into the parsed text.
struct WindowsPathParts {
  PathPrefixKind prefix_kind = PathPrefixKind::None;
  std::string_view prefix; // the prefix text, empty when none
  bool has_root = false;   // a separator follows the prefix (or starts the path)
  size_t root_end = 0;     // offset just after prefix and root separator
  /// Components in order; "." components are dropped, ".." kept.
  std::vector<std::string_view> components;
};

inline bool is_windows_separator(char c) { return c == '\\' || c == '/'; }

WindowsPathParts parse_windows_path(std::string_view path);

/// A path is absolute when it names a drive and root, a share or a device.
bool is_absolute_windows_path(std::string_view path);

/// `rel` taken relative to `base`: an absolute `rel` or one with a prefix replaces `base`;
/// one with only a root keeps the prefix of `base`; otherwise it is appended after one "\".
std::string join_windows_path(std::string_view base, std::string_view rel);

/// The path without its last component; none for an empty path, a bare root or prefix.
std::optional<std::string_view> windows_parent(std::string_view path);

/// The last component; none when there is none or it is "..".
std::optional<std::string_view> windows_file_name(std::string_view path);

/// Text after the last "." of the file name; none when the file name has no "." or its
/// only "." is the first character (".dproj").
std::optional<std::string_view> windows_extension(std::string_view path);

/// The file name without its extension; none when there is no file name.
std::optional<std::string_view> windows_file_stem(std::string_view path);

/// `path` with every "\" turned into "/".
std::string to_forward_slashes(std::string_view path);

} // namespace kestrine::platform

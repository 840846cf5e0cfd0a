// How property evaluation reaches files: imports and `Exists()` tests.
//
// Paths have Windows syntax. The host implementation opens them on this machine with
// the platform layer (components matched ignoring case where needed) and refuses files
// over `kMaxProjectFileBytes`:
//
//   HostProjectFileSystem fs;
//   fs.join("C:\\Work\\App", "..\\Common.targets")  -> "C:\\Work\\App\\..\\Common.targets"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/error.h"

namespace kestrine::msbuild {

class ProjectFileSystem {
public:
  virtual ~ProjectFileSystem() = default;
  /// Whether a file or directory exists at `path`.
  virtual bool exists(std::string_view path) const = 0;
  /// `text` taken relative to `directory` by Windows path rules.
  virtual std::string join(std::string_view directory, std::string_view text) const = 0;
  /// The whole text of the file (UTF-8, byte-order mark removed).
  virtual Result<std::string> read_text(std::string_view path) const = 0;
};

/// MSBuild files larger than this are not read.
inline constexpr size_t kMaxProjectFileBytes = 16u << 20;

/// The files of this machine.
class HostProjectFileSystem final : public ProjectFileSystem {
public:
  bool exists(std::string_view path) const override;
  std::string join(std::string_view directory, std::string_view text) const override;
  /// Fails for a directory, a file over the limit and text that is not UTF-8 (or UTF-16
  /// with a byte-order mark) with "Failed to convert text to utf8".
  Result<std::string> read_text(std::string_view path) const override;
};

} // namespace kestrine::msbuild

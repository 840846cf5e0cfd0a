/*
 * Gives project evaluation its view of the host's files: existence checks, Windows-style path
 * joining, and text reading that strips a byte order mark and hands back UTF-8.
 */
#include "kestrine/msbuild/project_file_system.h"

#include "kestrine/platform/host_files.h"
#include "support/unicode.h"
#include "kestrine/platform/windows_path.h"

namespace kestrine::msbuild {

bool HostProjectFileSystem::exists(std::string_view path) const {
  return platform::host_path_exists(path);
}

std::string HostProjectFileSystem::join(std::string_view directory, std::string_view text) const {
  return platform::join_windows_path(directory, text);
}

Result<std::string> HostProjectFileSystem::read_text(std::string_view path) const {
  auto bytes = platform::read_host_file(path, kMaxProjectFileBytes);
  if (!bytes)
    return bytes;
  std::string_view data = *bytes;
  // Only this mark selects UTF-16; its two bytes are skipped so that they do not become a
  // character in the result.
  if (data.starts_with("\xFF\xFE")) {
    auto text = platform::utf16le_to_utf8(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t *>(data.data()) + 2, data.size() - 2));
    if (!text)
      return fail("Failed to convert text to utf8");
    return text;
  }
  if (data.starts_with("\xEF\xBB\xBF"))
    data.remove_prefix(3);
  // Text in another encoding is refused, not guessed at.
  if (!platform::is_valid_utf8(data))
    return fail("Failed to convert text to utf8");
  return std::string(data);
}

} // namespace kestrine::msbuild

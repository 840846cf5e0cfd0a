/*
 * Hands an existing HTML or CHM file to the desktop's default application. Existence, file type
 * and extension are checked in that order, so the first check to fail decides the message.
 */
#include "quillstone/cli/viewer.h"

#include <sys/stat.h>

#include <string>

#include "kestrine/platform/default_application.h"

namespace quillstone::cli {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    // Only ASCII letters are folded, whatever the locale; other bytes must match exactly.
    if (x >= 'A' && x <= 'Z')
      x = x - 'A' + 'a';
    if (y >= 'A' && y <= 'Z')
      y = y - 'A' + 'a';
    if (x != y)
      return false;
  }
  return true;
}

bool is_shown_kind(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // A leading dot starts no extension: "a.HTML" passes, ".html" does not.
  if (dot == std::string_view::npos || dot == 0)
    return false;
  std::string_view extension = name.substr(dot + 1);
  return equals_ignoring_case(extension, "html") || equals_ignoring_case(extension, "chm");
}

} // namespace

kestrine::Result<void> show_output_file(std::string_view path) {
  // stat needs a terminating NUL, which a string_view does not promise.
  std::string text(path);
  struct stat info {};
  if (::stat(text.c_str(), &info) != 0)
    return kestrine::fail("File not found: {}", path);
  // stat follows symbolic links, so a link to a regular file passes.
  if (!S_ISREG(info.st_mode))
    return kestrine::fail("Not a file: {}", path);
  if (!is_shown_kind(path))
    return kestrine::fail("Not an HTML or CHM file: {}", path);
  auto opened = kestrine::platform::open_with_default_application(path);
  if (!opened)
    return std::unexpected(
        kestrine::Error::format("Failed to open {}", path).caused_by(opened.error()));
  return {};
}

} // namespace quillstone::cli

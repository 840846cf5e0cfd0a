/*
 * Writes and reads whole text files. Saving creates the folder, then writes a temporary file and
 * renames it over the target; reading decodes the bytes and splits them into lines. Failures of
 * either are raised as EInOutError.
 */
#include "docgen/models/text_file.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/platform/path_text.h"
#include "kestrine/platform/text_decoding.h"
#include "support/write_all.h"

namespace docgen::models {

void SaveTextFile(const std::string &path, std::string_view text, bool preamble) {
  if (auto folder = kestrine::platform::parent_path_text(path))
    corvane::utils::ForceDirectoriesOrRaise(*folder);
  std::string bytes = preamble ? std::string("\xEF\xBB\xBF") : std::string();
  bytes += text;
  static std::atomic<unsigned> counter{0};
  // The temporary file sits beside the target, because a rename cannot cross file systems. The
  // process id separates running programs, and the counter separates calls within one.
  std::string temp = fmt::format("{}.{}-{}.tmp", path, ::getpid(), counter.fetch_add(1));
  if (int error = kestrine::write_then_rename(temp, path, bytes); error != 0)
    throw corvane::EInOutError(fmt::format("Cannot write \"{}\": {}", path, std::strerror(error)));
}

std::vector<std::string> ReadTextLines(std::string_view path) {
  kestrine::Result<std::string> bytes = kestrine::platform::read_host_file(path);
  if (!bytes)
    throw corvane::EInOutError(
        fmt::format("Cannot read \"{}\": {}", path, bytes.error().display()));
  std::string text = kestrine::platform::decode_source_text(
      std::move(*bytes), kestrine::platform::source_ansi_encoding());
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break, so "a\r\n\r\nb" gives "a", "" and "b". A break at the very end
    // adds no empty line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

} // namespace docgen::models

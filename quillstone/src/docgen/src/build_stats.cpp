/*
 * Reads the outcome of a build and prints it as text. Each output, HTML or CHM, is an optional
 * around a result, so every function here tells apart absent, failed and made.
 */
#include "quillstone/docgen/build_stats.h"

#include <chrono>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace quillstone::docgen {
namespace {

std::string millis(Duration d) {
  // Cuts toward zero: 1999 microseconds print as "1ms".
  return fmt::format("{}ms", std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

std::string describe_stat(const HtmlStat &s) {
  return fmt::format("HtmlStat {{ index_path: {:?}, elapsed: {}, files: {} }}", s.index_path,
                     millis(s.elapsed), s.files);
}

std::string describe_stat(const ChmStat &s) {
  return fmt::format("ChmStat {{ output_file_path: {:?}, output_file_size: {}, elapsed: {} }}",
                     s.output_file_path, s.output_file_size, millis(s.elapsed));
}

// `**member` unwraps both layers, so it may be reached only after the two tests above it have
// ruled out None and Err.
template <class T> std::string describe_member(const std::optional<kestrine::Result<T>> &member) {
  if (!member)
    return "None";
  if (!*member)
    return fmt::format("Some(Err({:?}))", member->error().display());
  return fmt::format("Some(Ok({}))", describe_stat(**member));
}

} // namespace

// A CHM that is absent or failed gives none, even when the HTML was made.
std::optional<std::string> BuildStats::output_path(bool chm_file) const {
  if (chm_file) {
    if (chm && *chm)
      return (*chm)->output_file_path;
  } else if (html && *html) {
    return (*html)->index_path;
  }
  return std::nullopt;
}

// The HTML error wins when both failed; the pointer refers into this record.
const kestrine::Error *BuildStats::failure() const {
  if (html && !*html)
    return &html->error();
  if (chm && !*chm)
    return &chm->error();
  return nullptr;
}

std::string describe(const BuildStats &stats) {
  return fmt::format("BuildStats {{ html: {}, chm: {} }}", describe_member(stats.html),
                     describe_member(stats.chm));
}

} // namespace quillstone::docgen

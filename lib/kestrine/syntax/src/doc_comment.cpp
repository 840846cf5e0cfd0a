/*
 * Turns a run of comment lines into plain text in two passes. The first checks the marker on every
 * line and settles whether a common space can go too; the second strips the chosen prefix and
 * joins the lines. The lines are views into the caller's text, so one bad line ends the work
 * before any output is built.
 */
#include "kestrine/syntax/doc_comment.h"

#include <vector>

#include <fmt/format.h>

#include "support/debug_quoted.h"
#include "support/log.h"

namespace kestrine {
namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    // The "\r" goes only as part of "\r\n"; a lone one stays in the line.
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos)
      break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

} // namespace

std::optional<std::string> doc_comment_text(std::string_view text) {
  std::vector<std::string_view> lines = split_lines(text);
  bool spaced = true;
  for (std::string_view line : lines) {
    if (!line.starts_with("///")) {
      log::error(kDocCommentLogTarget, "Each line of doc comment must start with `///`. text: {}",
                 debug_quoted(text));
      return std::nullopt;
    }
    if (line.size() > 3 && line[3] != ' ')
      spaced = false;
  }
  std::string_view prefix = spaced ? "/// " : "///";
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i)
      out += '\n';
    // A bare "///" does not match the prefix "/// ", so it adds nothing and leaves an empty line.
    if (lines[i].starts_with(prefix))
      out += lines[i].substr(prefix.size());
  }
  return out;
}

} // namespace kestrine

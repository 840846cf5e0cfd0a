/*
 * Formats an error and its chain of causes as text: the top message first, then the causes from
 * outermost to innermost.
 */
#include "quillstone/cli/error_report.h"

#include <vector>

#include <fmt/format.h>

namespace quillstone::cli {
namespace {

// `text` with every line after the first indented by `indent` spaces.
std::string indent_following_lines(const std::string &text, size_t indent) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '\n')
      out.append(indent, ' ');
  }
  return out;
}

} // namespace

std::string format_error_report(const kestrine::Error &error) {
  std::string out = error.display();
  std::vector<const kestrine::Error *> causes;
  for (const kestrine::Error *c = error.cause(); c; c = c->cause())
    causes.push_back(c);
  if (causes.empty())
    return out;
  out += "\n\nCaused by:";
  // A single cause gets no number.
  if (causes.size() == 1) {
    out += "\n    " + indent_following_lines(causes[0]->display(), 4);
    return out;
  }
  // The number takes five columns and ": " two more, hence the indent of 7 for following lines.
  for (size_t i = 0; i < causes.size(); ++i)
    out += fmt::format("\n{:>5}: {}", i, indent_following_lines(causes[i]->display(), 7));
  return out;
}

} // namespace quillstone::cli

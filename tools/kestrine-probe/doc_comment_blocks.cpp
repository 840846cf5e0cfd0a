/*
 * Scans source text line by line, gathers each run of adjacent documentation lines into a block
 * and joins what follows their markers. The line splitter and the marker test hand out views into
 * the caller's text, and only the joined text and the indentation are copied, so the blocks
 * outlive the source. Stripping markers from formatted lines goes through the same join, so both
 * entry points treat the leading space alike.
 */
#include "doc_comment_blocks.h"

namespace kestrine::probe {

namespace {

/// Splits at "\n", dropping a "\r" before it; a last line without "\n" counts when not
/// empty.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

/// The part after "///" when `line` is a documentation line, with its indentation.
bool doc_line(std::string_view line, std::string_view &indent, std::string_view &rest) {
  size_t i = line.find_first_not_of(" \t");
  // A line with fewer than three characters left compares unequal here, so it needs no length
  // check.
  if (i == std::string_view::npos || line.compare(i, 3, "///") != 0)
    return false;
  if (line.size() > i + 3 && line[i + 3] == '/')
    return false;
  indent = line.substr(0, i);
  rest = line.substr(i + 3);
  return true;
}

// The space goes from all lines or from none, which keeps their relative indentation. A bare "///"
// has no space, so it makes the whole block keep its own: " a" and "" give " a\n".
std::string join_stripped(const std::vector<std::string_view> &rests) {
  bool all_spaced = true;
  for (std::string_view r : rests)
    if (!r.starts_with(' '))
      all_spaced = false;
  std::string text;
  for (size_t k = 0; k < rests.size(); ++k) {
    if (k)
      text += '\n';
    text += all_spaced ? rests[k].substr(1) : rests[k];
  }
  return text;
}

} // namespace

std::vector<DocBlock> doc_comment_blocks(std::string_view source) {
  // A byte order mark would stand before the first line's "///" and hide it from doc_line.
  if (source.starts_with("\xEF\xBB\xBF"))
    source.remove_prefix(3);
  std::vector<DocBlock> blocks;
  auto lines = lines_of(source);
  for (size_t i = 0; i < lines.size();) {
    std::string_view indent, rest;
    if (!doc_line(lines[i], indent, rest)) {
      ++i;
      continue;
    }
    DocBlock block;
    block.first_line = i + 1;
    // Copied now because the loop below overwrites `indent` with that of each later line.
    block.indent = std::string(indent);
    std::vector<std::string_view> rests;
    while (i < lines.size() && doc_line(lines[i], indent, rest)) {
      rests.push_back(rest);
      ++i;
    }
    block.text = join_stripped(rests);
    blocks.push_back(std::move(block));
  }
  return blocks;
}

std::string strip_doc_markers(std::string_view lines) {
  std::vector<std::string_view> rests;
  for (std::string_view line : lines_of(lines)) {
    std::string_view indent, rest;
    rests.push_back(doc_line(line, indent, rest) ? rest : line);
  }
  return join_stripped(rests);
}

} // namespace kestrine::probe

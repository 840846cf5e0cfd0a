// Finding the "///" documentation comment blocks of a Delphi unit by a line scan.
//
//   ///   <summary>
//   ///     Adds an item.
//   ///   </summary>
//   procedure Add;
//
// is one block starting on line 1 (1-based) with indentation "  " and the text
// "<summary>\n  Adds an item.\n</summary>": the "///" markers are taken off with their
// space when every line has one. Lines of "////" and more are ordinary comments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrine::probe {

struct DocBlock {
  size_t first_line = 0; // 1-based
  std::string indent;    // what precedes the first line's "///"
  std::string text;      // the comment's XML
};

std::vector<DocBlock> doc_comment_blocks(std::string_view source);

/// The comment text of formatted lines: each line's leading whitespace and "///" taken
/// off, with the following space when every line has one, joined by "\n".
std::string strip_doc_markers(std::string_view lines);

} // namespace kestrine::probe

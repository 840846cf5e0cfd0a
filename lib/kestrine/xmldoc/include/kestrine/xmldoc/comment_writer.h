// The line-oriented sink that documentation comments are formatted into.
//
// Every line starts with an optional prefix and the current indentation, written lazily
// at the first write of the line, and ends with the chosen line ending:
//
//   CommentWriter w(std::nullopt, "/// ", {1, Indent::space(2)}, LineEnding::Lf);
//   w.write_str("<c>x</c>");  // "///   <c>x</c>", column 14
//   w.new_line();             // "///   <c>x</c>\n", column 0
//
// Columns count bytes, prefix and indentation included.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kestrine/xmldoc/layout.h"

namespace kestrine::xmldoc::writer {

class CommentWriter {
public:
  CommentWriter(std::optional<size_t> max_line_length, std::optional<std::string> line_prefix,
                Indentation indentation, LineEnding line_ending)
      : max_line_length_(max_line_length), line_prefix_(std::move(line_prefix)),
        indentation_(indentation), line_ending_(line_ending) {}

  /// On a fresh line only: writes the prefix and the indentation.
  void line_start();
  void put_char(char c);
  void write_str(std::string_view s);
  /// Ends the line; a line that is still empty gets its prefix and indentation first.
  void new_line();

  /// Whether the line holds anything beyond its prefix.
  bool has_content() const;
  /// Whether writing `n` more bytes would pass the maximum line length. Writing exactly
  /// up to it is allowed; on a fresh line the prefix and indentation are not counted.
  bool exceeds(size_t n) const;

  size_t column() const { return column_; }
  uint16_t level() const { return indentation_.level; }
  void set_level(uint16_t level) { indentation_.level = level; }
  const std::string &out() const { return out_; }
  std::string take() && { return std::move(out_); }

private:
  std::optional<size_t> max_line_length_;
  std::string out_;
  std::optional<std::string> line_prefix_;
  size_t column_ = 0; // 0: nothing, not even the prefix, written on this line
  Indentation indentation_;
  LineEnding line_ending_;
};

} // namespace kestrine::xmldoc::writer

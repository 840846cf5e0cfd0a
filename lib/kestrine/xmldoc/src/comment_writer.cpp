/*
 * Builds comment text in one growing string and tracks the current line's width in bytes, adding
 * the prefix and indentation only when something is written to that line.
 */
#include "kestrine/xmldoc/comment_writer.h"

namespace kestrine::xmldoc::writer {

void CommentWriter::line_start() {
  if (column_ != 0)
    return;
  if (line_prefix_) {
    out_ += *line_prefix_;
    column_ = line_prefix_->size();
  }
  if (indentation_.level > 0) {
    std::string indent = indentation_.text();
    out_ += indent;
    column_ += indent.size();
  }
}

void CommentWriter::put_char(char c) {
  line_start();
  out_ += c;
  ++column_;
}

void CommentWriter::write_str(std::string_view s) {
  line_start();
  out_ += s;
  column_ += s.size();
}

void CommentWriter::new_line() {
  line_start();
  out_ += line_ending_text(line_ending_);
  column_ = 0;
}

bool CommentWriter::has_content() const {
  return column_ != 0 && (!line_prefix_ || column_ != line_prefix_->size());
}

// The limit itself still fits: at column 75 of 80, 5 bytes pass and 6 exceed.
bool CommentWriter::exceeds(size_t n) const {
  return max_line_length_ && column_ + n > *max_line_length_;
}

} // namespace kestrine::xmldoc::writer

// The text edits that rewrite or insert one documentation comment, collected in the
// order they are made and handed over whole.
//
//   TextEditBuilder edits;
//   edits.insert(5, 0, "/// <summary>Text</summary>\r\n");   // {5,0}-{5,0}
//   edits.replace({{9, 2}, {11, 0}}, "");                    // stays after the insertion
//   std::vector<TextEdit> list = std::move(edits).take();
//
// Positions are the file's zero-based lines and byte columns, as the database holds the
// text; nothing here converts them to another unit or checks them against a text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kestrine/server/lsp_records.h"

namespace quillstone::transform {

using kestrine::server::Range;
using kestrine::server::TextEdit;

class TextEditBuilder {
public:
  /// An empty list of edits.
  TextEditBuilder() = default;

  /// Appends an insertion of `text` at {line, character}: an edit with an empty range.
  void insert(uint32_t line, uint32_t character, std::string text) {
    edits_.push_back(TextEdit{Range{{line, character}, {line, character}}, std::move(text)});
  }
  /// Appends a replacement of the text in `range` by `text`.
  void replace(Range range, std::string text) {
    edits_.push_back(TextEdit{range, std::move(text)});
  }

  /// The edits so far, in call order. Order and overlaps are the caller's business.
  const std::vector<TextEdit> &edits() const { return edits_; }
  bool empty() const { return edits_.empty(); }
  /// Hands the whole list over; the builder is left empty.
  std::vector<TextEdit> take() && { return std::exchange(edits_, {}); }

private:
  std::vector<TextEdit> edits_;
};

} // namespace quillstone::transform

// Splitting the raw attribute text of a tag into key and value pairs.
//
// The text is the part of a start or empty-element tag after its name, as the reader
// gives it:
//
//   AttributeReader a(R"( cref="TFoo" x='1')", offset);
//   a.next()  // {key "cref", raw_value "TFoo"}
//   a.next()  // {key "x", raw_value "1"}
//   a.next()  // none
//
// Values must be quoted with ' or "; they come back raw, references not resolved (see
// `unescape`). Duplicate names are not checked here.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "xml_tree/xml_error.h"

namespace xml_tree {

struct RawAttribute {
  std::string_view key;
  std::string_view raw_value; // between the quotes
  size_t offset = 0;          // of the key in the input
};

class AttributeReader {
public:
  /// `offset` is the position of `text` in the input, used in error offsets.
  AttributeReader(std::string_view text, size_t offset) : text_(text), base_(offset) {}

  /// The next attribute, none at the end, or an error for malformed syntax. After an
  /// error the reader stays at the end.
  std::expected<std::optional<RawAttribute>, XmlError> next();

private:
  std::string_view text_;
  size_t base_;
  size_t pos_ = 0;
};

} // namespace xml_tree

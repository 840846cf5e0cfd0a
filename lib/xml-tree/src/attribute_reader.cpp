/*
 * Cuts the text after a tag's name into attributes, one per call, from a position kept between
 * calls. Key and value come back as pieces of that text with references still encoded, and offsets
 * are shifted by a base so that they count from the start of the whole input. After a failure the
 * position is at the end, so a further call would report no more attributes; callers must stop at
 * the first error.
 */
#include "xml_tree/attribute_reader.h"

#include <fmt/format.h>

#include "xml_tree/xml_reader.h"

namespace xml_tree {

std::expected<std::optional<RawAttribute>, XmlError> AttributeReader::next() {
  auto fail = [&](size_t at, std::string message) {
    pos_ = text_.size();
    return std::unexpected(XmlError{base_ + at, std::move(message)});
  };
  size_t p = pos_;
  size_t before = p;
  while (p < text_.size() && is_xml_space(text_[p]))
    ++p;
  if (p == text_.size()) {
    pos_ = p;
    return std::nullopt;
  }
  // The name must follow whitespace: after the tag name, and after each value.
  if (p == before)
    return fail(p, "Expected whitespace before an attribute");
  size_t key_begin = p;
  if (!is_name_start_byte(static_cast<unsigned char>(text_[p])))
    return fail(p, fmt::format("Invalid character '{}' in a tag", text_[p]));
  while (p < text_.size() && is_name_byte(static_cast<unsigned char>(text_[p])))
    ++p;
  std::string_view key = text_.substr(key_begin, p - key_begin);
  while (p < text_.size() && is_xml_space(text_[p]))
    ++p;
  if (p == text_.size() || text_[p] != '=')
    return fail(key_begin, fmt::format("Attribute '{}' has no value", key));
  ++p;
  while (p < text_.size() && is_xml_space(text_[p]))
    ++p;
  if (p == text_.size() || (text_[p] != '"' && text_[p] != '\''))
    return fail(p, fmt::format("The value of attribute '{}' must be quoted", key));
  char quote = text_[p];
  size_t value_begin = ++p;
  size_t close = text_.find(quote, p);
  if (close == std::string_view::npos)
    return fail(value_begin - 1, fmt::format("Unclosed value of attribute '{}'", key));
  std::string_view value = text_.substr(value_begin, close - value_begin);
  if (value.find('<') != std::string_view::npos)
    return fail(value_begin, fmt::format("'<' in the value of attribute '{}'", key));
  // Resuming right after the closing quote is what makes `a="1"b="2"` fail: the next call finds no
  // whitespace before b.
  pos_ = close + 1;
  return RawAttribute{key, value, base_ + key_begin};
}

} // namespace xml_tree

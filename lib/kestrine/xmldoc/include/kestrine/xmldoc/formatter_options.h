// How the documentation-comment formatter lays out each element, and its other options.
//
//   FormatterOptions o = FormatterOptions::default_options();
//   o.tag_format("summary")  // Block { style: Expanded { indent: true } }
//   o.tag_format("c")        // Inline
//   o.tag_format("SEE")      // none: names are looked up exactly as written
//
// Copies are cheap: the tag table is shared by reference count and read-only.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "compact_text/compact_text.h"
#include "kestrine/xmldoc/layout.h"

namespace kestrine::xmldoc {

struct BlockStyle {
  enum class Kind : uint8_t { Compact, Expanded, Preformatted } kind = Kind::Expanded;
  bool indent = true; // Expanded only
  friend bool operator==(const BlockStyle &, const BlockStyle &) = default;
};

/// `Block { style }` or `Inline`.
struct TagFormat {
  enum class Kind : uint8_t { Block, Inline } kind = Kind::Block;
  BlockStyle style; // Block only

  static TagFormat inline_format() { return {Kind::Inline, {}}; }
  static TagFormat compact() { return {Kind::Block, {BlockStyle::Kind::Compact, false}}; }
  static TagFormat expanded(bool indent) {
    return {Kind::Block, {BlockStyle::Kind::Expanded, indent}};
  }
  static TagFormat preformatted() { return {Kind::Block, {BlockStyle::Kind::Preformatted, false}}; }

  bool is_inline() const { return kind == Kind::Inline; }
  bool is(BlockStyle::Kind k) const { return kind == Kind::Block && style.kind == k; }
  friend bool operator==(const TagFormat &, const TagFormat &) = default;
};

using TagFormatTable = std::map<compact_text::CompactText, TagFormat, std::less<>>;

struct FormatterOptions {
  std::shared_ptr<const TagFormatTable> tag_formats;
  Indent indent = Indent::space(2);
  LineEnding line_ending = LineEnding::CrLf;
  std::optional<size_t> max_line_length; // bytes; none: no wrapping
  /// Carried for callers; output that is not empty always ends with a line ending.
  bool insert_final_newline = true;

  /// The table of the 36 known documentation tags and the defaults above.
  static FormatterOptions default_options();

  /// The format of `name` by its exact bytes (prefix included, case-sensitive), or none.
  std::optional<TagFormat> tag_format(std::string_view name) const;
};

/// "Inline", "Block { style: Compact }", "Block { style: Expanded { indent: true } }", ...
std::string display(const TagFormat &format);
/// The options on one line, for the debug log.
std::string display(const FormatterOptions &options);

} // namespace kestrine::xmldoc

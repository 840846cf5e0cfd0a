// A rendered documentation comment as Markdown, for hover texts.
//
// The comment is parsed as the children of a `doc` root, split into its sections and
// each section written under a level-four heading; inline elements become emphasis,
// code spans, fenced code, lists, tables, images and links. A cref whose target has a
// declaration becomes a link that runs the client command "voltrane.goToLocations":
//
//   to_markdown("<summary>Hello</summary><remarks>B</remarks>", {})
//       == "Hello\n\n#### Remarks\nB"
//   escape_markdown("a_b") == "a\\_b"
//
// Whatever the comment holds, the Markdown means what the comment said: texts, link
// targets, image sources, code languages and code texts are escaped or fenced so that
// no character of theirs turns into markup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrine/analysis/doc_render.h"
#include "support/error.h"
#include "xml_tree/dom.h"

namespace kestrine::analysis::doc::markdown {

/// The Markdown of a comment text (an XML fragment without root). Fails with the XML
/// parser's message when the text is not well-formed inside a `doc` element.
Result<std::string> to_markdown(std::string_view comment, const CrefMap &crefs);

/// The children of `element` (not its own tag).
void write_content(std::string &out, const CrefMap &crefs, const xml_tree::Node &element);
/// A `see` or `seealso` reference: by cref, else href, else langword; else nothing.
void write_see(std::string &out, const CrefMap &crefs, const xml_tree::Node &element);
/// The reference to one cref key: a command link when `crefs` knows a location for it,
/// else a code span of the label (the key when there is none).
void write_cref_link(std::string &out, const CrefMap &crefs, std::string_view key,
                     std::optional<std::string_view> label);
/// A `list` element: bullets, numbers (type "number") or a table (type "table").
void write_list(std::string &out, const CrefMap &crefs, const xml_tree::Node &list);

/// `text` with a backslash before every character that Markdown would read as markup
/// (ASCII punctuation of inline syntax, and a "." that would start an ordered list).
/// Does not allocate when nothing needs escaping: the result then views `text`.
struct Escaped {
  std::string_view view;
  std::string owned;
  std::string_view text() const { return owned.empty() ? view : std::string_view(owned); }
};
Escaped escape_markdown(std::string_view text);

} // namespace kestrine::analysis::doc::markdown

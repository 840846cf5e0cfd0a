// The content of one documentation-comment section as rich text: paragraphs, code,
// lists, tables and notes made of the section element's children, with inline marks,
// code, references, links and images inside them.
//
//   <summary>Draws <b>the</b> shape.<para>See <see cref="TCanvas"/>.</para></summary>
//   -> [paragraph [text "Draws ", text "the" {bold}, text " shape."],
//       paragraph [text "See ", link {cref "TCanvas"}, text "."]]
//
// Elements outside the vocabulary are unwrapped: their content takes their place, except
// for elements that hold no prose (script, style, iframe, object, ...), which are
// dropped with their content. Nothing a comment holds can run in a page: attributes pass
// an allow-list (no event handlers, no style), and link and image addresses keep only
// safe schemes (safe_url.h); a link to any other address has no target, an image from
// one is left out. Only a malformed list fails, and then the whole section is empty.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "support/error.h"
#include "quillstone/content/rich_content.h"
#include "xml_tree/element.h"

namespace quillstone::transform::xmldoc {

/// The blocks of `element`'s children; its own name and attributes are not looked at.
/// Never fails: an error inside gives an empty list.
render::Blocks transform(const xml_tree::Element &element);

/// The block conversion of `nodes`. Fails with "Expect attribute 'type' for list node"
/// or "Unknown list type '<type>'" for a malformed list, wherever it is nested.
kestrine::Result<render::Blocks> blocks(std::span<const xml_tree::XmlNode> nodes);

/// The inline conversion of `element`'s children under `marks`. Block elements are
/// unwrapped here, so this cannot fail.
render::Inlines inlines(const xml_tree::Element &element, render::MarkSet marks);

/// The target of a `see` (and of `seealso` and `exception`), by the first attribute
/// present: cref (with data-cref: cref is the written text, resolved the cref value),
/// href (a safe address only, else the next), xref, langword; none without any.
std::optional<render::LinkTarget> see_target(const xml_tree::Element &element);

/// The only text or CDATA child's text; else the direct text and CDATA children joined.
std::string element_text(const xml_tree::Element &element);

/// The element's allowed attributes without `names`.
render::AttrMap attrs_except(const xml_tree::Element &element,
                             std::initializer_list<std::string_view> names);

/// Whether attribute `name` may reach a page: a short allow-list of presentational and
/// identifying attributes ("class", "id", "title", "width", "data-cref", ...).
bool is_allowed_attribute(std::string_view name);

} // namespace quillstone::transform::xmldoc

// Reading XML text into the element tree of element.h.
//
//   parse_elements("<summary>  Hi  </summary>\n<returns/>")
//     -> [summary: [Text("Hi")], returns: []]
//
// Whitespace touching the start or end tag of the enclosing element is trimmed (except
// in "pre" and "code"), text split by comments or references is merged into one node,
// the references lt, gt, amp, apos and quot and numeric character references stand for
// their characters, and only whitespace may stand outside every element. Elements nest
// at most 1024 deep. Errors are one-line messages; no partial tree is returned.
#pragma once

#include <string_view>
#include <vector>

#include "support/error.h"
#include "xml_tree/element.h"

namespace xml_tree {

/// The top-level elements of `xml` in document order (possibly none).
kestrine::Result<std::vector<Element>> parse_elements(std::string_view xml);

/// The only top-level element of `xml`; fails when there is none or more than one.
kestrine::Result<Element> parse_root_element(std::string_view xml);

/// The attributes of a tag's raw attribute text (`offset`: its position in the input),
/// values resolved; fails on malformed syntax, bad references and duplicate names.
kestrine::Result<AttributeMap> parse_attributes(std::string_view attributes_text, size_t offset);

} // namespace xml_tree

// Writing edited documentation back over an existing comment so that what the edit did
// not touch keeps its lines. Each top-level element of the new XML that says what an
// element of the old comment says (same markup, same words; line breaks and runs of
// spaces in prose do not count) is written as that element's old lines, byte for byte;
// the others are formatted, and one that stood on a single line stays on one when it
// fits. A comment that says the same as before comes back as its old text.
//
//   old lines:  "  /// <summary>Old.</summary>\n  /// <param name=\"X\">An\n  ///   x.</param>\n"
//   new XML:    "<summary>New.</summary><param name=\"X\">An x.</param>"
//   ->          "  /// <summary>New.</summary>\n  /// <param name=\"X\">An\n  ///   x.</param>\n"
//
// An old comment of plain text (no tags around it) says what a summary of that text says.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"
#include "kestrine/xmldoc/format_xml_doc.h"

namespace kestrine::xmldoc {

/// The comment that the new text replaces.
struct OldComment {
  std::string_view lines; ///< its whole source lines, indentation and line ends included
  std::string_view text;  ///< the same lines without indentation and markers, joined by "\n"
};

/// The comment text of `xml` over `old`: `old.lines` unchanged when nothing differs. New
/// lines get the prefix of `context`; every line, kept ones too, ends with the options'
/// line ending.
/// When the old text does not read as XML, or its lines and text do not correspond, this
/// is `format_xml_doc` of `xml`. Fails as `format_xml_doc` does.
Result<std::string> format_keeping_layout(std::string_view xml, const OldComment &old,
                                          const FormatContext &context,
                                          const FormatterOptions &options);

} // namespace kestrine::xmldoc

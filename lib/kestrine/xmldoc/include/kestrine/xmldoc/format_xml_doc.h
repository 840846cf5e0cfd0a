// Writing the XML of one documentation comment back as finished comment lines.
//
// With prefix "/// " and the default options,
//
//   <summary>Gets the value of <c>Name</c>.</summary>
//
// becomes (each line ended by "\r\n")
//
//   /// <summary>
//   ///   Gets the value of <c>Name</c>.
//   /// </summary>
//
// Block elements get their own lines and an indented body, running text is refilled to
// the maximum line length, inline elements stay in the flow, and "code" is copied line
// by line. A tag is never split: one that does not fit moves to the next line with all
// its attributes. Widths count bytes, prefix and indentation included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "kestrine/xmldoc/formatter_options.h"

namespace kestrine::xmldoc {

struct FormatContext {
  std::optional<std::string> line_prefix; // written at the start of every line
  std::optional<std::string> image_base;  // directory that img sources are made relative to
};

/// The formatted text, or the first fault of the XML as a one-line message. Pure; no
/// partial output on failure. Empty or blank input gives the empty text. Elements may
/// nest 1024 deep.
Result<std::string> format_xml_doc(std::string_view xml, const FormatContext &context,
                                   const FormatterOptions &options);

} // namespace kestrine::xmldoc

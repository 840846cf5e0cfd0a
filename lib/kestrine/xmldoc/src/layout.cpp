/*
 * Turns line ending and indentation settings into the text they write and into names for display.
 */
#include "kestrine/xmldoc/layout.h"

#include <fmt/format.h>

namespace kestrine::xmldoc {

std::string_view line_ending_text(LineEnding ending) {
  switch (ending) {
  case LineEnding::Lf: return "\n";
  case LineEnding::CrLf: return "\r\n";
  case LineEnding::Cr: return "\r";
  }
  // Reached only with a value outside the three enumerators, which then counts as Lf.
  return "\n";
}

std::string Indentation::text() const {
  if (unit.kind == Indent::Kind::Tab)
    return std::string(level, '\t');
  // Level 2 at width 4 gives 8 spaces; level 0 gives an empty string.
  return std::string(size_t(level) * unit.width, ' ');
}

std::string display(const Indent &indent) {
  return indent.kind == Indent::Kind::Tab ? std::string("Tab")
                                          : fmt::format("Space({})", indent.width);
}

std::string_view display(LineEnding ending) {
  switch (ending) {
  case LineEnding::Lf: return "Lf";
  case LineEnding::CrLf: return "CrLf";
  case LineEnding::Cr: return "Cr";
  }
  return "Lf";
}

} // namespace kestrine::xmldoc

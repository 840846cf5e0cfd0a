/*
 * Replaces markup characters with references, using one routine for four public functions that
 * differ only in the byte table they pass. The table decides whether a byte is replaced, and
 * `replacement` decides by what. Input with no byte in the table comes back as a borrowed view.
 */
#include "support/xml_escape.h"

#include <array>
#include <cstdint>

namespace kestrine::xml_writer {

namespace {

// The character classes, [<>&], [<>&"\t\n\r], [<>&"] and [<>&"'], as byte tables built
// at compile time: shared by every thread, nothing to initialise.
using ByteClass = std::array<bool, 256>;

constexpr ByteClass make_class(std::string_view chars) {
  ByteClass c{};
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (char ch : chars)
    c[static_cast<unsigned char>(ch)] = true;
  return c;
}

constexpr ByteClass kTextClass = make_class("<>&");
constexpr ByteClass kAttrClass = make_class("<>&\"\t\n\r");
constexpr ByteClass kMarkupClass = make_class("<>&\"");
constexpr ByteClass kXmlClass = make_class("<>&\"'");

// Every character put in a class needs a case here; the empty default would drop it from the
// output.
std::string_view replacement(char c) {
  switch (c) {
  case '<': return "&lt;";
  case '>': return "&gt;";
  case '&': return "&amp;";
  case '"': return "&quot;";
  case '\'': return "&apos;";
  case '\t': return "&#x9;";
  case '\n': return "&#xA;";
  case '\r': return "&#xD;";
  default: return {};
  }
}

EscapedText escape(std::string_view text, const ByteClass &cls) {
  size_t i = 0;
  while (i < text.size() && !cls[static_cast<unsigned char>(text[i])])
    ++i;
  if (i == text.size())
    return EscapedText::borrowed(text);
  std::string out;
  // Room for the input only; replacements may make the string grow.
  out.reserve(text.size());
  out.append(text.substr(0, i));
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (cls[static_cast<unsigned char>(c)])
      out.append(replacement(c));
    else
      out += c;
  }
  return EscapedText::owned(std::move(out));
}

} // namespace

EscapedText escape_text(std::string_view text) { return escape(text, kTextClass); }
EscapedText escape_attr_value(std::string_view value) { return escape(value, kAttrClass); }
EscapedText escape_markup(std::string_view text) { return escape(text, kMarkupClass); }
EscapedText escape_xml(std::string_view text) { return escape(text, kXmlClass); }

} // namespace kestrine::xml_writer

// Escaping text for XML character data and for double-quoted attribute values.
//
//   escape_text("a < b && c")       -> "a &lt; b &amp;&amp; c"
//   escape_attr_value("say \"hi\"\n") -> "say &quot;hi&quot;&#xA;"
//   escape_markup("\"it's\"")       -> "&quot;it's&quot;"
//   escape_xml("\"it's\"")          -> "&quot;it&apos;s&quot;"
//
// Only ASCII characters are replaced; other bytes pass through. Existing references are
// not decoded: "&amp;" becomes "&amp;amp;". When nothing needs replacing the result is a
// view of the input, so the common case neither copies nor allocates.
#pragma once

#include <string>
#include <string_view>

namespace kestrine::xml_writer {

/// The input itself, or an owned escaped copy.
class EscapedText {
public:
  static EscapedText borrowed(std::string_view text) { return EscapedText(text); }
  static EscapedText owned(std::string text) {
    EscapedText e({});
    e.owned_ = std::move(text);
    e.is_owned_ = true;
    return e;
  }

  std::string_view view() const { return is_owned_ ? std::string_view(owned_) : view_; }
  operator std::string_view() const { return view(); }
  /// True when the result is the input itself.
  bool is_borrowed() const { return !is_owned_; }
  std::string str() && { return is_owned_ ? std::move(owned_) : std::string(view_); }

private:
  explicit EscapedText(std::string_view v) : view_(v) {}
  std::string_view view_;
  std::string owned_;
  bool is_owned_ = false;
};

/// "<" -> "&lt;", ">" -> "&gt;", "&" -> "&amp;"; nothing else changes. The view
/// borrows `text`.
EscapedText escape_text(std::string_view text);

/// As `escape_text`, and also '"' -> "&quot;", TAB -> "&#x9;", LF -> "&#xA;",
/// CR -> "&#xD;"; the apostrophe stays (values are written between double quotes).
EscapedText escape_attr_value(std::string_view value);

/// As `escape_text`, and also '"' -> "&quot;"; white space and the apostrophe stay. For
/// HTML text and double-quoted attribute values alike.
EscapedText escape_markup(std::string_view text);

/// The five predefined entities: as `escape_markup`, and also "'" -> "&apos;".
EscapedText escape_xml(std::string_view text);

} // namespace kestrine::xml_writer

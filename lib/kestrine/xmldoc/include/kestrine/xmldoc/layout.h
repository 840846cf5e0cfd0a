// The indentation unit and the line ending of formatted documentation comments.
//
//   Indent::space(2) writes "  " per level, Indent::tab() one tab;
//   LineEnding::CrLf ends every line with "\r\n".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrine::xmldoc {

/// `Tab`, or `Space(n)` with n from 1 to 255.
struct Indent {
  enum class Kind : uint8_t { Tab, Space } kind = Kind::Space;
  uint8_t width = 2; // Space only

  static Indent tab() { return {Kind::Tab, 1}; }
  /// `n` must be from 1 to 255.
  static Indent space(uint8_t n) { return {Kind::Space, n}; }
  friend bool operator==(const Indent &, const Indent &) = default;
};

enum class LineEnding : uint8_t { Lf, CrLf, Cr };

/// "\n", "\r\n" or "\r".
std::string_view line_ending_text(LineEnding ending);

/// Nesting depth and its unit.
struct Indentation {
  uint16_t level = 0;
  Indent unit;

  /// `level` copies of the unit.
  std::string text() const;
};

/// Debug forms: "Tab", "Space(2)"; "Lf", "CrLf", "Cr".
std::string display(const Indent &indent);
std::string_view display(LineEnding ending);

} // namespace kestrine::xmldoc

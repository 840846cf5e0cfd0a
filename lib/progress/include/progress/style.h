// Text styles for the terminal: a foreground colour and the bold attribute.
//
//   Style::basic(Color::Cyan).bold().paint("Checking", true)  -> "\x1b[1m\x1b[36mChecking\x1b[0m"
//   Style::palette(242).paint("(a.dpk)", true)                 -> "\x1b[38;5;242m(a.dpk)\x1b[0m"
//   Style::basic(Color::Cyan).paint("Checking", false)         -> "Checking"
//
// Whether colours are on is the caller's decision (terminal and environment); painting
// with colours off gives the text unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace progress {

/// The eight basic terminal colours.
enum class Color : uint8_t { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

class Style {
public:
  /// No colour, not bold: painting returns the text.
  Style() = default;
  static Style basic(Color color) { return Style(Kind::Basic, static_cast<uint8_t>(color)); }
  /// A colour of the 256-colour palette.
  static Style palette(uint8_t index) { return Style(Kind::Palette, index); }
  Style bold() const {
    Style s = *this;
    s.bold_ = true;
    return s;
  }

  /// `text` between this style's escape sequences and a reset; `text` alone when
  /// `enabled` is false or the style is empty.
  std::string paint(std::string_view text, bool enabled) const;

  friend bool operator==(const Style &, const Style &) = default;

private:
  enum class Kind : uint8_t { None, Basic, Palette };
  Style(Kind kind, uint8_t value) : kind_(kind), value_(value) {}
  Kind kind_ = Kind::None;
  uint8_t value_ = 0;
  bool bold_ = false;
};

} // namespace progress

/*
 * Turns a style into terminal escape sequences around a text, writing palette colours by hand and
 * leaving basic colours and lone bold to {fmt}.
 */
#include "progress/style.h"

#include <fmt/color.h>

namespace progress {
namespace {

fmt::terminal_color to_fmt(Color color) {
  switch (color) {
  case Color::Black: return fmt::terminal_color::black;
  case Color::Red: return fmt::terminal_color::red;
  case Color::Green: return fmt::terminal_color::green;
  case Color::Yellow: return fmt::terminal_color::yellow;
  case Color::Blue: return fmt::terminal_color::blue;
  case Color::Magenta: return fmt::terminal_color::magenta;
  case Color::Cyan: return fmt::terminal_color::cyan;
  case Color::White: return fmt::terminal_color::white;
  }
  // Reached only by a value outside the enumerators, which the cast in paint would let through.
  return fmt::terminal_color::white;
}

} // namespace

std::string Style::paint(std::string_view text, bool enabled) const {
  // Bold without a colour is not plain: it goes on to the {fmt} branch, which then adds the
  // emphasis alone.
  if (!enabled || (kind_ == Kind::None && !bold_))
    return std::string(text);
  if (kind_ == Kind::Palette) {
    // {fmt} knows the basic colours and RGB, not the 256-colour palette.
    return fmt::format("{}\x1b[38;5;{}m{}\x1b[0m", bold_ ? "\x1b[1m" : "", value_, text);
  }
  fmt::text_style style;
  if (bold_)
    style |= fmt::emphasis::bold;
  if (kind_ == Kind::Basic)
    style |= fmt::fg(to_fmt(static_cast<Color>(value_)));
  return fmt::format(style, "{}", text);
}

} // namespace progress

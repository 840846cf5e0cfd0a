/*
 * Compares the exact bytes of painted text for basic, palette and default styles, with colours on
 * and off.
 */
#include "progress/style.h"

#include <gtest/gtest.h>

namespace progress {
namespace {

TEST(Style, PaintsOnlyWhenEnabled) {
  // The default style gives bare text even when enabled, without so much as a reset sequence.
  struct Case {
    Style style;
    bool enabled;
    std::string_view painted;
  } cases[] = {
      {Style::basic(Color::Cyan).bold(), true, "\x1b[1m\x1b[36mok\x1b[0m"},
      {Style::basic(Color::Red), true, "\x1b[31mok\x1b[0m"},
      {Style::palette(242), true, "\x1b[38;5;242mok\x1b[0m"},
      {Style::basic(Color::Cyan).bold(), false, "ok"},
      {Style::palette(242), false, "ok"},
      {Style(), true, "ok"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.style.paint("ok", c.enabled), c.painted);
}

} // namespace
} // namespace progress

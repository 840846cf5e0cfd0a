/*
 * Checks a table of addresses against expected answers; a mismatch prints its address and the loop
 * goes on, so one run shows every failing row.
 */
#include "quillstone/markup/safe_url.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char *url;
  bool safe;
};

// In "img/a:b.png" the slash comes before the colon, and in "a b:c" the space ends the scan, so
// neither has a scheme.
const Case kCases[] = {
    {"http://example.com", true},
    {"HTTPS://example.com/a?b#c", true},
    {"mailto:a@b.c", true},
    {"#remarks", true},
    {"../img/a.png", true},
    {"img/a:b.png", true},
    {"//example.com/x", true},
    {"?q=1", true},
    {"", true},
    {"a b:c", true},
    {"1x:y", true},
    {"javascript:alert(1)", false},
    {" JaVaScRiPt:alert(1)", false},
    {"java\tscript:x", false},
    {"java\nscript:x", false},
    {"\x01javascript:x", false},
    {"vbscript:x", false},
    {"data:text/html,x", false},
    {"file:///etc/passwd", false},
    {"ftp://x", false},
};

TEST(SafeUrl, KeepsOnlySafeSchemes) {
  for (const Case &c : kCases)
    EXPECT_EQ(quillstone::markup::is_safe_url(c.url), c.safe) << c.url;
}

} // namespace

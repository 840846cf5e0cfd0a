// Text that goes into the page's scripts.
#include "corvane/components/page_scripts.h"

#include <gtest/gtest.h>

#include "browser_fixture.h"

namespace corvane::components::testing {
namespace {

TEST(PageScripts, ScriptStringIsAJsonLiteralSafeInsideAScriptElement) {
  struct {
    QString text;
    QString literal;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"</script><b>&amp;", "\"\\u003c/script\\u003e\\u003cb\\u003e\\u0026amp;\""},
      {"line\nbreak\ttab", "\"line\\nbreak\\ttab\""},
      {QString::fromUtf8("\xE2\x80\xA8-\xE2\x80\xA9"), "\"\\u2028-\\u2029\""},
      {QString::fromUtf8("caf\xC3\xA9"), QString::fromUtf8("\"caf\xC3\xA9\"")},
      {"", "\"\""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ScriptString(c.text), c.literal) << c.text.toStdString();
}

// The page reads the literal back as the same text, a script element in it included.
TEST(PageScripts, ThePageReadsTheTextBack) {
  BrowserWindow window;
  ASSERT_TRUE(window.Show("<p>x</p>"));
  QString text = QString::fromUtf8("'\"</script>\\\xE2\x80\xA8\xF0\x9F\x98\x80&<!--");
  EXPECT_EQ(Eval(*window.browser, ScriptString(text)).toString(), text);
}

} // namespace
} // namespace corvane::components::testing

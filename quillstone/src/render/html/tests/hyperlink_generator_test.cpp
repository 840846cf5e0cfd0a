// The classic theme's links: which name is shown, a link or a span, and escaping.
#include "quillstone/render/html/hyperlink_generator.h"

#include <gtest/gtest.h>

namespace {

using namespace quillstone::render::html;

TEST(HtmlHyperlinkGenerator, Table) {
  auto urls = std::make_shared<quillstone::docgen::SymUrls>();
  urls->urls["T:Unit.TFoo"] = "Unit.TFoo.html";
  urls->urls["T:Unit.TList{T}"] = "Unit.TList-1.html";
  urls->urls["T:Unit.A&B"] = "a.html?x=1&y=2";
  HtmlHyperlinkGenerator links(urls);
  struct Case {
    const char *cref;
    const char *display_name;
    const char *title;
    const char *expected;
  };
  const Case cases[] = {
      {"T:Unit.TFoo", "", "", R"(<a href="Unit.TFoo.html" title="">Unit.TFoo</a>)"},
      {"T:Unit.TList{T}", "", "",
       R"(<a href="Unit.TList-1.html" title="">Unit.TList&lt;T&gt;</a>)"},
      // The map is asked with the cref as received: without its prefix it is another key.
      {"Unit.TFoo", "", "", R"(<span title="">Unit.TFoo</span>)"},
      {"T:Other", "", "Tip", R"(<span title="Tip">Tip</span>)"},
      // A blank display name gives way to the title, a blank title to the cref.
      {"T:Unit.TFoo", "  \t", "Unit.TFoo",
       R"(<a href="Unit.TFoo.html" title="Unit.TFoo">Unit.TFoo</a>)"},
      {"T:Unit.TFoo", "\xE2\x80\x83", "", R"(<a href="Unit.TFoo.html" title="">Unit.TFoo</a>)"},
      // A title whose display form is blank.
      {"T:Unit.TFoo", "", "X:", R"(<a href="Unit.TFoo.html" title="X:">Unit.TFoo</a>)"},
      {"T:Unit.TFoo", "Foo", "x", R"(<a href="Unit.TFoo.html" title="x">Foo</a>)"},
      {"T:Unit.TFoo", "a:b:c", "", R"(<a href="Unit.TFoo.html" title="">b:c</a>)"},
      {"T:Unit.TFoo", "Sys|TArray{T}", "",
       R"(<a href="Unit.TFoo.html" title="">Sys.TArray&lt;T&gt;</a>)"},
      // Escaped once, never twice.
      {"T:Other", "TList&lt;T&gt;", "", R"(<span title="">TList&lt;T&gt;</span>)"},
      {"T:Other", "A & \"B\" 'C'", "it's",
       R"(<span title="it&apos;s">A &amp; &quot;B&quot; &apos;C&apos;</span>)"},
      {"T:Unit.A&B", "", "", R"(<a href="a.html?x=1&amp;y=2" title="">Unit.A&amp;B</a>)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cref + std::string(" / ") + c.display_name + " / " + c.title);
    auto link = links.generate_hyperlink("0", c.cref, c.display_name, c.title);
    ASSERT_TRUE(link);
    EXPECT_EQ(*link, c.expected);
  }
}

TEST(HtmlHyperlinkGenerator, EmptyMapGivesSpans) {
  HtmlHyperlinkGenerator links(std::make_shared<quillstone::docgen::SymUrls>());
  EXPECT_EQ(*links.generate_hyperlink("1", "T:Unit.TFoo", "", ""),
            R"(<span title="">Unit.TFoo</span>)");
  EXPECT_NE(links.debug_text().find("HtmlHyperlinkGenerator"), std::string::npos);
  EXPECT_NE(links.debug_text().find("urls"), std::string::npos);
}

} // namespace

// The writer's rules: where line feeds and indentation go, escaping, raw markup, and
// the assertion on an attribute without an open start tag.
#include "quillstone/render/html/xml_writer.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

using quillstone::render::html::XmlWriter;

// Pins down the exact text the XML writer produces for short sequences of calls. Each table entry
// runs its calls on a new writer, and finish() closes whatever elements are still open, which is
// why several entries never end theirs. The expected strings show how layout depends on the
// previous call: a child after an end tag gets an empty line, a child after text only a line feed.
TEST(XmlWriter, Rules) {
  struct Case {
    const char *name;
    std::function<void(XmlWriter &)> write;
    const char *expected;
  };
  const Case cases[] = {
      {"children after an end tag get an empty line",
       [](XmlWriter &w) {
         w.start_element("topic");
         w.element_with_text("a", "1");
         w.element_with_text("b", "2");
       },
       "<topic>\n    <a>1</a>\n\n    <b>2</b>\n</topic>\n"},
      {"text then a child, no empty line",
       [](XmlWriter &w) {
         w.start_element("a");
         w.text("x");
         w.start_element("b");
         w.end_element();
         w.end_element();
       },
       "<a>x\n    <b></b>\n</a>\n"},
      {"an empty element has both tags", [](XmlWriter &w) { w.start_element("doc"); },
       "<doc></doc>\n"},
      {"attributes are escaped, text keeps quotes",
       [](XmlWriter &w) {
         w.start_element("e");
         // Line feed and tab become character references because an XML parser would otherwise
         // normalise them to spaces in an attribute value. The apostrophe can stay, as values are
         // delimited by double quotes.
         w.attribute("v", "a\"b\n<&>\tc");
         w.attribute("w", "it's");
         w.text("say \"hi\" <&>");
       },
       "<e v=\"a&quot;b&#xA;&lt;&amp;&gt;&#x9;c\" w=\"it's\">say \"hi\" &lt;&amp;&gt;</e>\n"},
      {"raw closes the start tag and is copied",
       [](XmlWriter &w) {
         w.start_element("title");
         w.raw("A<wbr />.B");
       },
       "<title>A<wbr />.B</title>\n"},
      {"raw after an end tag keeps the state End: the end tag is indented",
       [](XmlWriter &w) {
         w.start_element("a");
         w.start_element("b");
         w.start_element("c");
         w.end_element();
         // The raw text gets no line feed or indentation and does not change the state, so the end
         // tag of b still writes its four spaces, right behind <x/>.
         w.raw("<x/>");
         w.end_element();
       },
       "<a>\n    <b>\n        <c></c>\n<x/>    </b>\n</a>\n"},
      {"nesting indents each level",
       [](XmlWriter &w) {
         w.start_element("a");
         w.start_element("b");
         w.element_with_text("c", "t");
       },
       "<a>\n    <b>\n        <c>t</c>\n    </b>\n</a>\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    XmlWriter w;
    c.write(w);
    EXPECT_EQ(w.finish(), c.expected);
  }
}

TEST(XmlWriter, IndentKinds) {
  struct Case {
    XmlWriter::Indent indent;
    const char *expected;
  };
  // Line feeds stay in all three kinds. The width matters only for Spaces: None ignores the 4, and
  // Tabs writes one tab per level.
  const Case cases[] = {
      {{XmlWriter::IndentKind::None, 4, 0}, "<a>\n<b></b>\n</a>\n"},
      {{XmlWriter::IndentKind::Tabs, 4, 0}, "<a>\n\t<b></b>\n</a>\n"},
      {{XmlWriter::IndentKind::Spaces, 2, 0}, "<a>\n  <b></b>\n</a>\n"},
  };
  for (const Case &c : cases) {
    XmlWriter w(c.indent);
    w.start_element("a");
    w.start_element("b");
    EXPECT_EQ(w.finish(), c.expected);
  }
}

TEST(XmlWriter, ClearStartsAgainAtLevelZero) {
  XmlWriter w;
  w.start_element("a");
  w.start_element("b");
  w.finish();
  // After clear() the second result holds nothing of the first document, and d is indented by four
  // spaces, so the level was reset as well.
  w.clear();
  EXPECT_EQ(w.state(), XmlWriter::State::Start);
  w.start_element("c");
  w.element_with_text("d", "x");
  EXPECT_EQ(w.finish(), "<c>\n    <d>x</d>\n</c>\n");
}

// The statement runs in a child process and its error output is matched against the pattern.
// Writing text closes the start tag of a, so an attribute can no longer be added to it.
TEST(XmlWriterDeathTest, AttributeWithoutStartTag) {
  EXPECT_DEATH(
      {
        XmlWriter w;
        w.start_element("a");
        w.text("x");
        w.attribute("n", "v");
      },
      "expected the state Element or Attribute");
  // A new writer has no open element, so an unmatched end_element() must stop the program too.
  EXPECT_DEATH(
      {
        XmlWriter w;
        w.end_element();
      },
      "no element is open");
}

} // namespace

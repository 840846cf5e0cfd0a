/*
 * Checks the writer by copying a reader's events back into text and by building markup call by
 * call. In both tests the output collects in a string that the test owns.
 */
#include "xml_tree/xml_writer.h"

#include <gtest/gtest.h>

namespace xml_tree {
namespace {

TEST(XmlWriter, CopyingEveryEventReproducesTheInput) {
  std::string_view xml =
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e 'x'>]>\n<d a='1' b=\"&lt;\">t &amp; "
      "&#65;<e/><![CDATA[<c>]]><!-- n --><?pi x?></d >";
  XmlReader reader(xml);
  std::string out;
  XmlWriter writer(out);
  for (;;) {
    auto ev = reader.next();
    ASSERT_TRUE(ev) << ev.error().message;
    if (ev->kind == EventKind::Eof)
      break;
    writer.write_event(*ev);
  }
  // End tags are written in their plain form.
  EXPECT_EQ(out, std::string(xml.substr(0, xml.size() - 5)) + "</d>");
}

TEST(XmlWriter, BuildsEscapedMarkup) {
  std::string out;
  XmlWriter w(out);
  w.start_tag("see");
  w.attribute("cref", "TList<T> \"x\"\n");
  // The raw form is written as given; escaping it again would yield `&amp;amp;`.
  w.raw_attribute("data", "&amp;");
  w.close_start();
  // Quotes stay as they are in text but are escaped in attribute values.
  w.text("a < b & c > d \"e\"");
  w.end_tag("see");
  w.start_tag("br");
  w.close_empty();
  EXPECT_EQ(out, "<see cref=\"TList&lt;T&gt; &quot;x&quot;&#xA;\" data=\"&amp;\">a &lt; b &amp; c "
                 "&gt; d \"e\"</see><br/>");
}

} // namespace
} // namespace xml_tree

/*
 * Parses literal documents with Document::parse() and checks the resulting nodes, or the exact
 * error text with its position. One large document covers names, namespaces, text merging and
 * value normalization; a table covers the failures, and the last checks cover the parse options.
 */
#include "xml_tree/dom.h"

#include <gtest/gtest.h>

namespace xml_tree {
namespace {

TEST(Dom, NamesNamespacesAndText) {
  auto doc = Document::parse(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- lead -->\n"
      "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\" x:a=\"1\" "
      "xmlns:x=\"urn:x\">\r\n"
      "  <PropertyGroup Condition=\"'$(Config)'=='Debug'\">"
      "<Config>De&amp;bug&#x21;<![CDATA[<c>]]></Config><Empty/><Mixed><!--c-->t</Mixed>"
      "</PropertyGroup>\n  <?pi  data?><x:Item v=\"a&#10;b\tc\r\nd\"/>\n</Project>\n");
  ASSERT_TRUE(doc) << doc.error().display();
  Node project = doc->root_element();
  EXPECT_EQ(project.tag_name(), "Project");
  EXPECT_EQ(project.namespace_uri(), "http://schemas.microsoft.com/developer/msbuild/2003");
  // A lookup by plain name doesn't find the prefixed x:a.
  EXPECT_EQ(project.attribute("a"), std::nullopt); // prefixed
  // Namespace declarations are listed too: xmlns, x:a and xmlns:x, in source order. The prefix of
  // x:a resolves although its declaration comes later in the same tag.
  ASSERT_EQ(project.attributes().size(), 3u);
  EXPECT_EQ(project.attributes()[1].namespace_uri, "urn:x");

  auto elements = project.element_children();
  ASSERT_EQ(elements.size(), 2u);
  Node group = elements[0];
  EXPECT_EQ(group.attribute("Condition"), "'$(Config)'=='Debug'");
  auto props = group.element_children();
  ASSERT_EQ(props.size(), 3u);
  // Plain text, an entity, a character reference and a CDATA section come out as one text.
  EXPECT_EQ(props[0].text(), "De&bug!<c>");
  EXPECT_EQ(props[1].text(), std::nullopt);
  EXPECT_EQ(props[2].text(), std::nullopt); // first child is a comment
  EXPECT_EQ(*props[0].parent(), group);

  Node item = elements[1];
  EXPECT_EQ(item.tag_name(), "Item");
  EXPECT_EQ(item.prefix(), "x");
  EXPECT_EQ(item.qualified_name(), "x:Item");
  EXPECT_EQ(item.namespace_uri(), "urn:x");
  // Literal whitespace is normalized and referenced whitespace is not: "&#10;" stays a newline,
  // the tab becomes a space, and the "\r\n" pair becomes a single space.
  EXPECT_EQ(item.attribute("v"), "a\nb c d");

  auto all = project.children();
  ASSERT_EQ(all.size(), 6u); // text, group, text, PI, item, text
  // The source has "\r\n" here; line ends are reduced to "\n".
  EXPECT_EQ(all[0].text(), "\n  ");
  EXPECT_EQ(all[3].type(), NodeType::PI);
  EXPECT_EQ(all[3].tag_name(), "pi");
  EXPECT_EQ(all[3].text(), "data");
  EXPECT_EQ(doc->root().children()[0].type(), NodeType::Comment);
}

TEST(Dom, Errors) {
  // Messages end in line and column, both counted from 1. In the third case the end tag follows
  // the three bytes of <b> on the second line, hence 2:4.
  struct Case {
    std::string_view xml, message;
  } cases[] = {
      {"", "No root element at 1:1"},
      {"<a/><b/>", "Multiple root elements at 1:5"},
      {"<a>\n<b></a>", "Mismatched end tag: expected </b>, found </a> at 2:4"},
      {"<a>", "Unclosed element 'a' at 1:4"},
      {"<!DOCTYPE a><a/>", "A document type declaration is not allowed at 1:1"},
      {"<a>&nbsp;</a>", "Unknown entity reference '&nbsp;' at 1:4"},
      {"<a x='1' x='2'/>", "Duplicate attribute 'x' at 1:10"},
      {"<p:a/>", "Unknown namespace prefix 'p' at 1:1"},
      {"<a p:x='1'/>", "Unknown namespace prefix 'p' at 1:1"},
      {"x<a/>", "Unexpected text outside the root element at 1:1"},
      {"<a/><?xml version='1.0'?>", "The XML declaration must stand at the start at 1:5"},
      {"<a>\xC3</a>", "Invalid UTF-8 at 1:4"},
  };
  for (const auto &c : cases) {
    auto doc = Document::parse(c.xml);
    ASSERT_FALSE(doc) << c.xml;
    EXPECT_EQ(doc.error().display(), c.message) << c.xml;
  }
  // The same kind of declaration fails in the table above, where the default options apply.
  EXPECT_TRUE(Document::parse("<!DOCTYPE a [<!ENTITY e 'x'>]><a/>", {.allow_dtd = true}));
  // Column 8 is where <c/> starts, so a limit of 3 leaves room for only two elements here.
  EXPECT_EQ(Document::parse("<a><b/><c/></a>", {.nodes_limit = 3}).error().display(),
            "Nodes limit reached at 1:8");
}

} // namespace
} // namespace xml_tree

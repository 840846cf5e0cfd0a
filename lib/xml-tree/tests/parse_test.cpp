/*
 * Checks the element tree parser by printing its result and comparing it with the expected text,
 * so a table row covers names, attributes, order and node kinds at once. shown() makes the actual
 * text and el() the expected one. Further tests cover the nesting limit, when text is copied, the
 * single-root entry point and the attribute map.
 */
#include "xml_tree/parse.h"

#include <gtest/gtest.h>

namespace xml_tree {
namespace {

/// The top-level elements shown one per line, or "error: <message>".
std::string shown(std::string_view xml) {
  auto elements = parse_elements(xml);
  if (!elements)
    return "error: " + elements.error().display();
  std::string out;
  for (const Element &e : *elements) {
    if (!out.empty())
      out += '\n';
    out += display(e);
  }
  return out;
}

// Must match the output of display() exactly. Children and attributes are passed in already
// printed, so a nested element has to be wrapped in "Element(...)" by the caller.
std::string el(std::string_view name, std::string_view children = "", std::string_view attrs = "") {
  return "Element { name: \"" + std::string(name) + "\", attributes: {" + std::string(attrs) +
         "}, children: [" + std::string(children) + "] }";
}

// Whitespace is trimmed at an element's edges but kept next to child elements: in the list case
// the break between the two items survives as a text node, while those before the first and after
// the last are dropped. pre and code keep theirs. Text on both sides of a comment is merged, but
// CDATA stays a node of its own, even when empty. A tab in an attribute value stays a tab, unlike
// in the DOM.
TEST(ParseElements, TrimmingMergingAndReferences) {
  // One expected string is split after \x94 because the b that follows would otherwise be read as
  // another hex digit.
  struct Case {
    std::string_view xml;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<!-- c -->\f<a/> <!-- d -->\n", el("a")},
      {"<p>  Hello  </p>", el("p", "Text(\"Hello\")")},
      {"<pre>  Hello  </pre>", el("pre", "Text(\"  Hello  \")")},
      {"<code>  Hello  </code>", el("code", "Text(\"  Hello  \")")},
      {"<p>   </p>", el("p")},
      {"<p>a <b>x</b> c</p>",
       el("p", "Text(\"a \"), Element(" + el("b", "Text(\"x\")") + "), Text(\" c\")")},
      {"<list>\n  <item>1</item>\n  <item>2</item>\n</list>",
       el("list", "Element(" + el("item", "Text(\"1\")") + "), Text(\"\\n  \"), Element(" +
                      el("item", "Text(\"2\")") + ")")},
      {"<p>x<!-- note -->y</p>", el("p", "Text(\"xy\")")},
      {"<p>a &amp; b</p>", el("p", "Text(\"a & b\")")},
      {"<p>&lt;tag&gt;</p>", el("p", "Text(\"<tag>\")")},
      {"<p> &lt; </p>", el("p", "Text(\"<\")")},
      // Character references stand for their characters.
      {"<p>&#65;&#x2014;b</p>", el("p", "Text(\"A\xE2\x80\x94"
                                        "b\")")},
      {"<p a=\"&#65;&amp;\tb\"/>", el("p", "", "\"a\": \"A&\\tb\"")},
      {"<p><![CDATA[ x ]]>y</p>", el("p", "CData(\" x \"), Text(\"y\")")},
      {"<p><![CDATA[]]></p>", el("p", "CData(\"\")")},
      {"<a z=\"1\" b='2'/>", el("a", "", "\"z\": \"1\", \"b\": \"2\"")},
      {"<p>\x01</p>", el("p", "Text(\"\\u{1}\")")},
      {"<x:a x:b=\"1\"/>", el("x:a", "", "\"x:b\": \"1\"")},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shown(c.xml), c.expected) << c.xml;
}

// The wording depends on where a reference stands: in text it is named, in an attribute value it
// comes with a range inside the value, where 1..5 covers "nbsp" without '&' and ';'. A missing end
// tag is reported for the innermost open element. Byte positions count from 0, so the bad byte
// after "<a>" is at 3.
TEST(ParseElements, Errors) {
  struct Case {
    std::string_view xml, expected;
  } cases[] = {
      {"<p>&nbsp;</p>", "error: Unknown entity reference 'nbsp'."},
      {"<p>&#0;</p>", "error: Unknown entity reference '#0'."},
      {"<a x=\"1\" x=\"2\"/>", "error: Duplicate 'x' attribute"},
      {"hello<a/>", "error: Unexpected text"},
      {"<a/>hello", "error: Unexpected text"},
      {"<![CDATA[x]]>", "error: Unexpected CData"},
      {"&amp;", "error: Unexpected entity reference"},
      {"<a><b></b>", "error: Expected an end tag for element 'a'"},
      {"<a><b>", "error: Expected an end tag for element 'b'"},
      {"<a></b>", "error: Mismatched end tag: expected </a>, found </b>"},
      {"<a>x & y</a>", "error: Unescaped '&': a reference must have the form &name; or &#number;"},
      {"<a x=\"&nbsp;\"/>", "error: at 1..5: unrecognized entity `nbsp`"},
      {"<a>\xC3</a>", "error: Invalid UTF-8 in text at byte 3"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(shown(c.xml), c.expected) << c.xml;
}

// Tests both sides of the limit: 1024 nested elements parse, and one more around them fails.
TEST(ParseElements, NestingIsLimited) {
  std::string deep;
  for (int i = 0; i < 1024; ++i)
    deep += "<a>";
  for (int i = 0; i < 1024; ++i)
    deep += "</a>";
  EXPECT_TRUE(parse_elements(deep));
  EXPECT_EQ(parse_elements("<a>" + deep + "</a>").error().display(),
            "Elements nested deeper than 1024 levels");
}

TEST(ParseElements, TextNodesAreViewsUntilMerged) {
  // Kept in a named string because the parsed text points into it and must not outlive it.
  std::string xml = "<p>plain</p><q>a&amp;b</q>";
  auto elements = parse_elements(xml);
  ASSERT_TRUE(elements);
  const auto &plain = std::get<XmlNode::Text>((*elements)[0].children[0].value).text;
  EXPECT_FALSE(plain.is_owned());
  // The view starts right after the three bytes of <p>, which shows that nothing was copied.
  EXPECT_EQ(plain.view().data(), xml.data() + 3);
  const auto &merged = std::get<XmlNode::Text>((*elements)[1].children[0].value).text;
  // The decoded "a&b" doesn't occur in the source as such, so this node needs storage of its own.
  EXPECT_TRUE(merged.is_owned());
  EXPECT_EQ(merged.view(), "a&b");
}

TEST(ParseRootElement, OneRootOnly) {
  EXPECT_EQ(parse_root_element("").error().display(), "No root element found");
  // The message shows the first two roots only; the third is not listed.
  EXPECT_EQ(parse_root_element("<a/><b/><c/>").error().display(),
            "Multiple root elements found:\n" + el("a") + "\n" + el("b"));
  auto root = parse_root_element(" <doc x=\"1\"/> ");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name.view(), "doc");
  EXPECT_EQ(root->attr("x"), "1");
  // Attribute names are compared with case.
  EXPECT_EQ(root->attr("X"), std::nullopt);
}

TEST(AttributeMap, InsertReplacesInPlace) {
  AttributeMap m;
  EXPECT_EQ(m.insert("a", "1"), std::nullopt);
  EXPECT_EQ(m.insert("b", "2"), std::nullopt);
  // Replacing returns the old value and keeps the key's first position, so the order of pairs()
  // stays that of first insertion; a new key returns nullopt.
  EXPECT_EQ(m.insert("a", "3"), "1");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m.pairs()[0].first.view(), "a");
  EXPECT_EQ(m.pairs()[0].second, "3");
}

} // namespace
} // namespace xml_tree

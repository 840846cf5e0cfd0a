/*
 * Checks the escape functions by fixed examples and by a round trip through libxml2. The examples
 * pin which characters each function replaces and when the result still points into the caller's
 * string. The round trip builds random documents with escape_text and escape_attr_value, and
 * read_back must return the strings they were built from.
 */
#include "support/xml_escape.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <random>

namespace kestrine::xml_writer {
namespace {

TEST(XmlEscape, ReplacesOnlyItsCharacters) {
  EXPECT_EQ(escape_text("a<b && c>d \"q\" 'a'\t\n").view(),
            "a&lt;b &amp;&amp; c&gt;d \"q\" 'a'\t\n");
  // Tab, newline and CR become references because a parser turns them into spaces when they stand
  // raw in an attribute value.
  EXPECT_EQ(escape_attr_value("\"x\"\t\n\r'<&>").view(),
            "&quot;x&quot;&#x9;&#xA;&#xD;'&lt;&amp;&gt;");
  // An ampersand is replaced even where it starts a reference, so escaping twice differs from
  // escaping once.
  EXPECT_EQ(escape_text("&amp;").view(), "&amp;amp;");
  EXPECT_EQ(escape_text("").view(), "");
  EXPECT_EQ(escape_attr_value("").view(), "");
  EXPECT_EQ(escape_text("\xC3\xA4<").view(), "\xC3\xA4&lt;");
}

TEST(XmlEscape, MarkupAndPredefinedSets) {
  struct Case {
    // The two expected results differ only in the apostrophe, which escape_xml replaces and
    // escape_markup keeps.
    std::string_view input, markup, xml;
  };
  const Case cases[] = {
      {"\"x\"\t\n\r'<&>", "&quot;x&quot;\t\n\r'&lt;&amp;&gt;",
       "&quot;x&quot;\t\n\r&apos;&lt;&amp;&gt;"},
      {"it's", "it's", "it&apos;s"},
      {"&amp;", "&amp;amp;", "&amp;amp;"},
      {"\xC3\xA4\"", "\xC3\xA4&quot;", "\xC3\xA4&quot;"},
      {"", "", ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(escape_markup(c.input).view(), c.markup) << c.input;
    EXPECT_EQ(escape_xml(c.input).view(), c.xml) << c.input;
  }
  EXPECT_TRUE(escape_markup("it's").is_borrowed());
  EXPECT_FALSE(escape_xml("it's").is_borrowed());
}

TEST(XmlEscape, UnchangedInputIsNotCopied) {
  std::string text = "plain text with \"quotes\" and 'apostrophes'";
  auto t = escape_text(text);
  EXPECT_TRUE(t.is_borrowed());
  // The view shares the buffer of text, so text must outlive t.
  EXPECT_EQ(t.view().data(), text.data());
  EXPECT_FALSE(escape_attr_value(text).is_borrowed());
  EXPECT_TRUE(escape_attr_value("it's").is_borrowed());
}

/// The text content and attribute "v" of the root of `doc` as libxml2 reads them
/// (no DTD, no network, no entity substitution).
std::pair<std::string, std::string> read_back(const std::string &doc) {
  xmlDocPtr d = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "mem.xml", "UTF-8",
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // The marker has letters outside the round trip's alphabet, so it can never equal a generated
  // text.
  if (!d)
    return {"<not well-formed>", ""};
  xmlNodePtr root = xmlDocGetRootElement(d);
  xmlChar *content = xmlNodeGetContent(root);
  xmlChar *attr = xmlGetProp(root, BAD_CAST "v");
  // Copies both strings before they are freed; a missing attribute reads as empty.
  std::pair<std::string, std::string> out{content ? reinterpret_cast<char *>(content) : "",
                                          attr ? reinterpret_cast<char *>(attr) : ""};
  xmlFree(content);
  xmlFree(attr);
  xmlFreeDoc(d);
  return out;
}

TEST(XmlEscape, RoundTripsThroughLibxml2) {
  // The fixed seed makes each run test the same documents.
  std::mt19937 rng(7);
  const std::string alphabet = "<>&\"' \t\nab;#x\xC3\xA4";
  for (int n = 0; n < 300; ++n) {
    std::string text, value;
    size_t len = rng() % 24;
    for (size_t i = 0; i < len; ++i) {
      char c = alphabet[rng() % alphabet.size()];
      // Drawing either byte of the two-byte letter appends both, which keeps the strings valid
      // UTF-8.
      if (static_cast<unsigned char>(c) >= 0x80) {
        text += "\xC3\xA4";
        value += "\xC3\xA4";
        continue;
      }
      text += c;
      value += c == '\n' ? '\r' : c; // CR survives only in attribute values, as a reference
    }
    std::string doc = "<r v=\"" + std::string(escape_attr_value(value).view()) + "\">" +
                      std::string(escape_text(text).view()) + "</r>";
    auto [content, attr] = read_back(doc);
    EXPECT_EQ(content, text) << doc;
    EXPECT_EQ(attr, value) << doc;
  }
}

} // namespace
} // namespace kestrine::xml_writer

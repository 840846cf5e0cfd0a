/*
 * Turns the results of the event reader, the attribute splitter and the unescaping functions into
 * short strings and compares them with tables of expected text. `events` pulls from one reader
 * until Eof and goes on after errors, so a row also shows where reading resumes. `attributes`
 * stops at its first error instead. The remaining tests call the reader or `unescape` directly,
 * where a single result matters more than the whole sequence.
 */
#include "xml_tree/xml_reader.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"

namespace xml_tree {
namespace {

const char *kind_name(EventKind k) {
  // The enumerator's value is the index, so this order must follow `EventKind`; a kind added there
  // needs its name at the same position.
  static const char *names[] = {"Start", "End", "Empty",   "Text", "CData", "Comment",
                                "Decl",  "PI",  "DocType", "Ref",  "Eof"};
  return names[static_cast<int>(k)];
}

/// Every event as Kind(content)@start-end, or "error@offset: message", up to Eof.
std::string events(std::string_view xml) {
  XmlReader r(xml);
  std::string out;
  // The bound keeps a reader that fails without advancing from hanging the test; the repeated
  // errors then fail the comparison.
  for (int guard = 0; guard < 100; ++guard) {
    auto ev = r.next();
    // Eof adds nothing to the text, so empty input gives an empty string.
    if (ev && ev->kind == EventKind::Eof)
      break;
    if (!out.empty())
      out += ' ';
    if (!ev) {
      out += fmt::format("error@{}: {}", ev.error().offset, ev.error().message);
      continue;
    }
    out += fmt::format("{}({})@{}-{}", kind_name(ev->kind), ev->content, ev->start, ev->end);
  }
  return out;
}

// Offsets count bytes and the end is exclusive: `<p a='1'>` is 0-9 and its text starts at 9. A
// leading byte order mark gives no event but is counted, so the tag after it starts at 3. A '>'
// inside quotes does not end a tag.
TEST(XmlReader, EventsWithOffsets) {
  struct Case {
    std::string_view xml, expected;
  } cases[] = {
      {"<p a='1'>x &amp; y</p>",
       "Start(p a='1')@0-9 Text(x )@9-11 Ref(amp)@11-16 Text( y)@16-18 End(p)@18-22"},
      {"<a/><b x=\"/>\" />", "Empty(a)@0-4 Empty(b x=\"/>\" )@4-16"},
      {"\xEF\xBB\xBF<a></a >", "Start(a)@3-6 End(a)@6-11"},
      {"<?xml version='1.0'?><!DOCTYPE a [<!ENTITY e '>'>]><a/>",
       "Decl(xml version='1.0')@0-21 DocType( a [<!ENTITY e '>'>])@21-51 Empty(a)@51-55"},
      {"<a><!--x--y--><![CDATA[<&]]><?pi d?>&#x41;</a>",
       "Start(a)@0-3 Comment(x--y)@3-14 CData(<&)@14-28 PI(pi d)@28-36 Ref(#x41)@36-42 "
       "End(a)@42-46"},
      {"text only", "Text(text only)@0-9"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(events(c.xml), c.expected) << c.xml;
}

// Where reading resumes depends on the error. A mismatched end tag is skipped whole, so the text
// after `</b>` starts at 7, while a stray '&' at 5 costs one character and text goes on at 6.
TEST(XmlReader, ErrorsAndReadingOn) {
  struct Case {
    std::string_view xml, expected;
  } cases[] = {
      {"<a></b>x",
       "Start(a)@0-3 error@3: Mismatched end tag: expected </a>, found </b> Text(x)@7-8"},
      {"</a>", "error@0: Unexpected end tag </a>: no element is open"},
      {"<a>x & y</a>",
       "Start(a)@0-3 Text(x )@3-5 error@5: Unescaped '&': a reference must have the form "
       "&name; or &#number; Text( y)@6-8 End(a)@8-12"},
      {"a &#; b", "Text(a )@0-2 error@2: Unescaped '&': a reference must have the form &name; "
                  "or &#number; Text(#; b)@3-7"},
      {"<a", "error@0: Unclosed tag"},
      {"<!-- x", "error@0: Unclosed comment"},
      {"<![CDATA[x", "error@0: Unclosed CDATA section"},
      {"<1a/>", "error@0: Invalid tag name '1a'"},
      {"< a/>", "error@0: Invalid tag name ''"},
      {"<a></a b>", "Start(a)@0-3 error@3: Invalid end tag '</a b>'"},
      {"<!ELEMENT x>", "error@0: Unknown markup after '<!' Text(ELEMENT x>)@2-12"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(events(c.xml), c.expected) << c.xml;
}

TEST(XmlReader, EndNamesUnchecked) {
  XmlReader r("<a></b>");
  // Without the check, `</b>` closes the open `a` as an ordinary End event.
  r.set_check_end_names(false);
  ASSERT_TRUE(r.next());
  auto end = r.next();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, EventKind::End);
}

TEST(XmlReader, ReadToEndGivesTheContentRange) {
  std::string_view xml = "<code>a <b>x</b>\n<code>y</code></code>tail";
  XmlReader r(xml);
  ASSERT_TRUE(r.next());
  // The start tag must already have been read. The inner `code` element does not end the range,
  // which stops before the outer end tag, yet the reader moves past that tag, so "tail" comes
  // next.
  auto range = r.read_to_end();
  ASSERT_TRUE(range);
  EXPECT_EQ(xml.substr(range->begin, range->end - range->begin), "a <b>x</b>\n<code>y</code>");
  auto tail = r.next();
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->content, "tail");

  XmlReader open("<code>a");
  ASSERT_TRUE(open.next());
  auto missing = open.read_to_end();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Missing end tag for element 'code'");
}

std::string attributes(std::string_view text) {
  AttributeReader a(text, 0);
  std::string out;
  for (;;) {
    auto attr = a.next();
    // The outer result tells failure, the inner optional tells the end, so failure is tested
    // first. Pairs already read stay in the text before the error.
    if (!attr)
      return out + "error: " + attr.error().message;
    if (!*attr)
      return out;
    out += fmt::format("[{}={}]", (*attr)->key, (*attr)->raw_value);
  }
}

TEST(AttributeReader, SplitsPairsAndRejectsBadSyntax) {
  struct Case {
    std::string_view text, expected;
  } cases[] = {
      {R"( a="1"  b = '2' c="x'y")", "[a=1][b=2][c=x'y]"},
      {"", ""},
      {"   ", ""},
      {R"( a="1"b="2")", "[a=1]error: Expected whitespace before an attribute"},
      {" a", "error: Attribute 'a' has no value"},
      {" a=1", "error: The value of attribute 'a' must be quoted"},
      {R"( a="1)", "error: Unclosed value of attribute 'a'"},
      {R"( a="<")", "error: '<' in the value of attribute 'a'"},
      {R"( <b)", "error: Invalid character '<' in a tag"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(attributes(c.text), c.expected) << c.text;
}

TEST(Unescape, ResolvesPredefinedAndNumericReferences) {
  EXPECT_EQ(unescape("a &lt;&gt;&amp;&apos;&quot; &#65;&#x42;&#x2014;").value(),
            "a <>&'\" AB\xE2\x80\x94");
  struct Case {
    const char *raw;
    const char *message;
  };
  // Ranges are byte offsets with an exclusive end: `nbsp` is 3..7, without '&' and ';', but an
  // unterminated reference counts from its '&', 1..5. `#1F` fails because digits without an 'x'
  // are decimal.
  const Case errors[] = {
      {"a &nbsp;", "at 3..7: unrecognized entity `nbsp`"},
      {"&#xD800;", "invalid character reference: #xD800 is not an XML character"},
      {"&#0;", "invalid character reference: #0 is not an XML character"},
      {"&#1F;", "invalid character reference: '#1F' is not a number"},
      {"&#;", "invalid character reference: '#' is not a number"},
      {"x&amp", "Error while escaping character at range 1..5: Cannot find ';' after '&'"},
  };
  for (const Case &c : errors)
    EXPECT_EQ(unescape(c.raw).error().message, c.message) << c.raw;
  EXPECT_EQ(escape_xml("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&apos;&amp;&apos;&lt;/a&gt;");
}

} // namespace
} // namespace xml_tree

// Comment sections to rich content: each case is the inside of a <summary> element and
// the written form of the blocks it gives.
#include "quillstone/transform/xmldoc_content.h"

#include <cctype>

#include <gtest/gtest.h>

#include "quillstone/content/model_json.h"
#include "xml_tree/parse.h"

namespace {

using nlohmann::ordered_json;
using quillstone::render::json_of;
using quillstone::transform::xmldoc::transform;

// The members point at string literals, so the table owns nothing and its cases can be copied
// freely.
struct Case {
  // Becomes the last part of the test name, with every character other than a letter or digit
  // turned into an underscore. Names must still differ after that: "a b" and "a-b" would clash.
  const char *name;
  const char *xml;
  // Spacing is free, because the text is parsed and dumped again before the comparison, but the
  // order of the members must match the output.
  const char *blocks; // JSON
};

// Loose text and inline elements gather into an implicit paragraph until a block element ends it,
// so "t1<para>p</para>t2" gives three paragraphs. Marks pass down to what they enclose: code
// inside bold is stamped bold. Problems are handled at two scales. A bad list empties the whole
// section, so the "ok" paragraph before it is lost too, while a refused link address costs only
// the target and the link text stays. When adding a case, put the more general behaviour in its
// own entry, since a failure reports one entry by name.
const Case kCases[] = {
    {"plain text", "Hello", R"([{"type":"paragraph","content":[{"type":"text","text":"Hello"}]}])"},
    {"bold between texts", "a <b>b</b> c",
     R"([{"type":"paragraph","content":[{"type":"text","text":"a "},
         {"type":"text","text":"b","marks":{"bold":true}},{"type":"text","text":" c"}]}])"},
    {"marks nest and stamp code", "<b><i>x</i><c>y</c></b><sup>2</sup><del>d</del>",
     R"([{"type":"paragraph","content":[{"type":"text","text":"x","marks":{"bold":true,"italic":true}},
         {"type":"code","code":"y","marks":{"bold":true}},
         {"type":"text","text":"2","marks":{"superscript":true}},
         {"type":"text","text":"d","marks":{"strikethrough":true}}]}])"},
    {"implicit, explicit, implicit paragraphs", "t1<para>p</para>t2",
     R"([{"type":"paragraph","content":[{"type":"text","text":"t1"}]},
         {"type":"paragraph","content":[{"type":"text","text":"p"}]},
         {"type":"paragraph","content":[{"type":"text","text":"t2"}]}])"},
    {"code with language", R"(<code lang="pascal">x := 1;</code>)",
     R"([{"type":"code","language":"pascal","code":"x := 1;"}])"},
    {"code language wins over lang", R"(<code language="delphi" lang="c" class="k">x</code>)",
     R"([{"type":"code","language":"delphi","code":"x","attrs":{"class":"k"}}])"},
    {"code text leaves out child elements", "<code>a<b>b</b>c</code>",
     R"([{"type":"code","language":null,"code":"ac"}])"},
    {"bullet list drops its header", R"(<list type="bullet"><listheader><term>H</term></listheader>
        <item>one</item><item><b>two</b></item></list>)",
     R"([{"type":"unordered_list","items":[{"content":[{"type":"text","text":"one"}]},
         {"content":[{"type":"text","text":"two","marks":{"bold":true}}]}]}])"},
    {"number list", R"(<list type="number"><item>one</item></list>)",
     R"([{"type":"ordered_list","items":[{"content":[{"type":"text","text":"one"}]}]}])"},
    {"table keeps the last header", R"(<list type="table"><listheader><term>A</term></listheader>
        <listheader><term>B</term><description>C</description></listheader>
        <item><term>x</term><description>y</description></item></list>)",
     R"([{"type":"table","header":{"cells":[
           {"content":[{"type":"paragraph","content":[{"type":"text","text":"B"}]}]},
           {"content":[{"type":"paragraph","content":[{"type":"text","text":"C"}]}]}]},
         "rows":[{"cells":[{"content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]},
                           {"content":[{"type":"paragraph","content":[{"type":"text","text":"y"}]}]}]}]}])"},
    {"table without header or rows", R"(<list type="table"/>)",
     R"([{"type":"table","header":null}])"},
    {"list type is case-sensitive and empties the section",
     R"(<para>ok</para><list type="Bullet"><item>x</item></list>)", "[]"},
    {"list without type empties the section", R"(<note><list><item>x</item></list></note>)", "[]"},
    {"warning note", R"(<note type="warning">Careful</note>)",
     R"([{"type":"alert","alert_type":"warning","title":[{"type":"text","text":"Warning"}],
         "content":[{"type":"paragraph","content":[{"type":"text","text":"Careful"}]}]}])"},
    {"note type is case-sensitive", R"(<note type="Warning">x</note>)",
     R"([{"type":"alert","alert_type":"note","title":[{"type":"text","text":"Warning"}],
         "content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}])"},
    {"note without type", "<note>x</note>",
     R"([{"type":"alert","alert_type":"note","title":[{"type":"text","text":"Note"}],
         "content":[{"type":"paragraph","content":[{"type":"text","text":"x"}]}]}])"},
    {"security note is important", R"(<note type="security"/>)",
     R"([{"type":"alert","alert_type":"important","title":[{"type":"text","text":"Security Note"}],"content":[]}])"},
    {"see with resolved cref", R"(<see cref="M:U.TShape.Draw" data-cref="TShape.Draw"/>)",
     R"([{"type":"paragraph","content":[{"type":"link",
         "target":{"type":"cref","cref":"TShape.Draw","resolved":"M:U.TShape.Draw"},
         "attrs":{"data-cref":"TShape.Draw"}}]}])"},
    {"see with cref and text", R"(<see cref="TShape">the <i>shape</i></see>)",
     R"([{"type":"paragraph","content":[{"type":"link","target":{"type":"cref","cref":"TShape"},
         "content":[{"type":"text","text":"the "},{"type":"text","text":"shape","marks":{"italic":true}}]}]}])"},
    {"see by cref before href", R"(<see cref="X" href="https://a.b"/>)",
     R"([{"type":"paragraph","content":[{"type":"link","target":{"type":"cref","cref":"X"}}]}])"},
    {"see langword and xref", R"(<see langword="nil"/><see xref="page-1">p</see>)",
     R"([{"type":"paragraph","content":[{"type":"link","target":{"type":"langword","keyword":"nil"}},
         {"type":"link","target":{"type":"xref","uid":"page-1"},"content":[{"type":"text","text":"p"}]}]}])"},
    {"see without target", "<see>x</see>",
     R"([{"type":"paragraph","content":[{"type":"link","target":null,"content":[{"type":"text","text":"x"}]}]}])"},
    {"param and type param references",
     R"(Uses <paramref name="A"/> of <typeparamref name="T">x</typeparamref><paramref/>)",
     R"([{"type":"paragraph","content":[{"type":"text","text":"Uses "},{"type":"param_ref","name":"A"},
         {"type":"text","text":" of "},{"type":"type_param_ref","name":"T"},{"type":"param_ref","name":""}]}])"},
    {"image", R"(<img src="img/a.png" alt="A" width="10"/>)",
     R"([{"type":"paragraph","content":[{"type":"image","src":"img/a.png","alt":"A","attrs":{"width":"10"}}]}])"},
    {"image without src", "<b><img/></b>",
     R"([{"type":"paragraph","content":[{"type":"image","src":"","marks":{"bold":true}}]}])"},
    {"anchor and break", R"(<a href="https://example.com/x" class="ext">x</a><br/>)",
     R"([{"type":"paragraph","content":[{"type":"link","target":{"type":"href","href":"https://example.com/x"},
         "content":[{"type":"text","text":"x"}],"attrs":{"class":"ext"}},{"type":"hard_break"}]}])"},
    {"unknown elements are unwrapped", "<foo>t</foo><b><para>p</para></b>",
     R"([{"type":"paragraph","content":[{"type":"text","text":"t"},{"type":"text","text":"p","marks":{"bold":true}}]}])"},
    {"cdata is text", "<![CDATA[a<b]]>",
     R"([{"type":"paragraph","content":[{"type":"text","text":"a<b"}]}])"},
    {"inheritdoc inside a section gives nothing", "<inheritdoc/>", "[]"},
    // What a comment holds never runs in a page.
    {"event handlers and style are dropped",
     R"~(<para onclick="x()" OnMouseOver="y()" style="color:red" id="p1">t</para>)~",
     R"([{"type":"paragraph","content":[{"type":"text","text":"t"}],"attrs":{"id":"p1"}}])"},
    {"unknown attributes are dropped", R"(<para foo="1" srcdoc="x">t</para>)",
     R"([{"type":"paragraph","content":[{"type":"text","text":"t"}]}])"},
    {"script link has no target", R"~(<a href=" JaVa&#9;ScRiPt:alert(1)">x</a>)~",
     R"([{"type":"paragraph","content":[{"type":"link","target":null,"content":[{"type":"text","text":"x"}]}]}])"},
    {"unsafe see href falls through", R"(<see href="vbscript:x" langword="nil"/>)",
     R"([{"type":"paragraph","content":[{"type":"link","target":{"type":"langword","keyword":"nil"}}]}])"},
    {"data image is left out", R"(<img src="data:image/svg+xml,&lt;svg onload=alert(1)&gt;"/>)",
     "[]"},
    {"script and style are dropped with their content",
     "a<script>alert(1)</script><style>p{}</style>b",
     R"([{"type":"paragraph","content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]}])"},
    {"safe addresses are kept",
     R"(<a href="mailto:a@b.c">m</a><a href="#remarks">r</a><a href="../a.html">p</a>)",
     R"([{"type":"paragraph","content":[
         {"type":"link","target":{"type":"href","href":"mailto:a@b.c"},"content":[{"type":"text","text":"m"}]},
         {"type":"link","target":{"type":"href","href":"#remarks"},"content":[{"type":"text","text":"r"}]},
         {"type":"link","target":{"type":"href","href":"../a.html"},"content":[{"type":"text","text":"p"}]}]}])"},
};

// The fixture has no state; it exists to tie the parameter type Case to the TEST_P below.
class XmldocContent : public testing::TestWithParam<Case> {};

// Runs once for each entry of kCases and goes the full way from XML text through the parsed tree
// to blocks and their JSON.
TEST_P(XmldocContent, GivesBlocks) {
  const Case &c = GetParam();
  // The wrapper gives the parser its single root element, which a case such as "Hello" or two
  // sibling elements would lack. The string needs a name of its own: a temporary would be gone
  // before transform reads the tree.
  std::string xml = std::string("<summary>") + c.xml + "</summary>"; // the tree views into it
  auto root = xml_tree::parse_root_element(xml);
  // A case with malformed XML stops here with the parser's message, before the result is
  // dereferenced.
  ASSERT_TRUE(root) << root.error().display();
  // Comparing dumped text makes a failure print both forms in full. It also checks member order,
  // which ordered_json keeps on both sides. An expected text that is not valid JSON makes parse
  // throw, which fails that case alone.
  EXPECT_EQ(json_of(transform(*root)).dump(), ordered_json::parse(c.blocks).dump());
}

// The last argument names each test from its case, so "plain text" runs as
// Cases/XmldocContent.GivesBlocks/plain_text and can be picked with a filter. Without it gtest
// would number the cases, and the numbers would shift whenever an entry is inserted.
INSTANTIATE_TEST_SUITE_P(Cases, XmldocContent, testing::ValuesIn(kCases), [](const auto &info) {
  std::string name;
  // gtest accepts only letters, digits and underscores in a parameter name. The cast matters
  // because isalnum is undefined for negative values, which a plain char can hold for bytes
  // outside ASCII.
  for (const char *p = info.param.name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// transform turns a bad list into an empty section, as two entries of kCases show, so the reason
// cannot be seen there. This test calls blocks directly, which returns the error itself.
TEST(XmldocContent, ListErrorsNameTheProblem) {
  // The input is a literal, which lives as long as the program, so the tree can view into it
  // without a named string.
  auto bad_type = xml_tree::parse_root_element(R"(<x><list type="Bullet"/></x>)");
  // The list sits inside a note, so the error has to travel up through the enclosing block to
  // reach the caller.
  auto no_type = xml_tree::parse_root_element(R"(<x><note><list/></note></x>)");
  // Both trees are dereferenced below, so both must have parsed.
  ASSERT_TRUE(bad_type && no_type);
  // blocks takes the children of an element, so the name of the root, x here, plays no part.
  auto a = quillstone::transform::xmldoc::blocks(bad_type->children);
  auto b = quillstone::transform::xmldoc::blocks(no_type->children);
  // ASSERT rather than EXPECT, because error() may be read only once the result is known to have
  // failed.
  ASSERT_FALSE(a);
  ASSERT_FALSE(b);
  // The message quotes the type as it was written. "Bullet" differs from the accepted "bullet"
  // only in case.
  EXPECT_EQ(a.error().display(), "Unknown list type 'Bullet'");
  // A missing type has its own message, distinct from that of an unknown one.
  EXPECT_EQ(b.error().display(), "Expect attribute 'type' for list node");
}

} // namespace

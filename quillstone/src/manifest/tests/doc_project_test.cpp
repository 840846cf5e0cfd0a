#include "quillstone/manifest/doc_project.h"

#include <gtest/gtest.h>

namespace quillstone::manifest {
namespace {

TEST(ExpandPlaceholders, ReplacesInOrder) {
  // Moved in rather than assigned from literals, which trips a false -Wrestrict in g++ 12.
  DocProject p;
  p.summary = std::string("S");
  p.author = std::string("X");
  p.copyright = std::string("(c)");
  p.comment = std::string("C");
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"By <%Author%> (<%Email%>)", "By X ()"},
      {"<%author%> <%Title%> <%TopicTitle%>", "<%author%> <%Title%> <%TopicTitle%>"},
      {"<%Summary%><%Copyright%><%Comment%><%Summary%>", "S(c)CS"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(expand_placeholders(p, c.text), c.expected) << c.text;

  // Later steps see what earlier ones inserted, but a step does not rescan its own output.
  p.author = std::string("<%Email%>|<%Author%>");
  p.email = std::string("e@x");
  EXPECT_EQ(expand_placeholders(p, "<%Author%>"), "e@x|<%Author%>");
}

TEST(ExpandPlaceholders, ValuesAreTextNotMarkup) {
  // The header itself stays markup; what a placeholder brings in is escaped, so it cannot
  // open an element, leave an attribute of either quote or start an entity.
  struct Case {
    std::string_view value, text, expected;
  };
  const Case cases[] = {
      {"<script>alert('A')</script>", "<b><%Author%></b>",
       "<b>&lt;script&gt;alert(&#39;A&#39;)&lt;/script&gt;</b>"},
      {"x\" onmouseover=\"alert(1)", "<a href=\"mailto:<%Author%>\">m</a>",
       "<a href=\"mailto:x&quot; onmouseover=&quot;alert(1)\">m</a>"},
      {"' onfocus='alert(1)", "<span title='<%Author%>'>c</span>",
       "<span title='&#39; onfocus=&#39;alert(1)'>c</span>"},
      {"Tom & Jerry &amp;", "<%Author%>", "Tom &amp; Jerry &amp;amp;"},
      {"<%Title%> <%TopicTitle%>", "<%Author%>", "&lt;%Title%&gt; &lt;%TopicTitle%&gt;"},
  };
  for (const auto &c : cases) {
    DocProject p;
    p.author = std::string(c.value);
    EXPECT_EQ(expand_placeholders(p, c.text), c.expected) << c.value;
  }

  // Every field is escaped, and what an earlier step inserts is escaped by its own step.
  DocProject p;
  p.author = std::string("<i>a</i><%Email%>");
  p.email = std::string("<e>");
  p.summary = std::string("<s>");
  p.copyright = std::string("<c>");
  p.comment = std::string("<m>");
  EXPECT_EQ(expand_placeholders(p, "<%Author%>|<%Summary%>|<%Copyright%>|<%Comment%>"),
            "&lt;i&gt;a&lt;/i&gt;&lt;e&gt;|&lt;s&gt;|&lt;c&gt;|&lt;m&gt;");
}

TEST(DocProjectDescribe, ShowsEveryFieldByName) {
  DocProject p;
  p.title = "A \"quoted\" title";
  p.theme = Theme::Learn;
  p.target_platform = TargetPlatform::Win64x;
  p.sources.source = {"a\\b.dpr"};
  p.outputs.output = {ChmOutput{true, "x.chm"}};
  std::string d = describe(p);
  EXPECT_TRUE(
      d.starts_with("DocProject { manifest_version: \"\", title: \"A \\\"quoted\\\" title\""));
  for (std::string_view part :
       {"theme: Learn", "target_platform: Win64x", "compiler_version: Delphi1",
        "file_name_policy: Auto", "show_property_accessors: false",
        "sources: Sources { source: [\"a\\\\b.dpr\"] }",
        "Chm { active: true, output_file_name: \"x.chm\" }"})
    EXPECT_NE(d.find(part), std::string::npos) << part << " in " << d;
}

} // namespace
} // namespace quillstone::manifest

// The four templates of the CHM output and the classic theme's "toc.js", verbatim,
// render the golden files under fixtures/chm/ from the small fixtures beside them.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "template_handlebars/environment.h"

namespace template_handlebars {
namespace {

std::string read_fixture(const std::string &name) {
  std::ifstream in("tests/fixtures/chm/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Environment chm_environment() {
  Environment env;
  for (const char *name : {"hhp", "hhc", "toc", "tocData"}) {
    auto r = env.add_template(name, read_fixture(std::string(name) + ".hbs"));
    EXPECT_TRUE(r) << (r ? "" : r.error().display());
  }
  return env;
}

TEST(ChmTemplates, FixturesAreTheVerbatimTexts) {
  EXPECT_EQ(read_fixture("hhp.hbs").size(), 659u);
  EXPECT_EQ(read_fixture("hhc.hbs").size(), 384u);
  EXPECT_EQ(read_fixture("toc.hbs").size(), 277u);
  EXPECT_EQ(read_fixture("tocData.hbs").size(), 185u);
}

TEST(ChmTemplates, RenderGoldens) {
  struct Case {
    const char *template_name;
    const char *data;
    const char *golden;
  };
  const Case cases[] = {
      {"hhp", "hhp.json", "hhp.expected"},
      {"hhp", "hhp_no_files.json", "hhp_no_files.expected"},
      {"hhc", "toc.json", "hhc.expected"},
      {"tocData", "toc.json", "tocData.expected"},
  };
  const Environment env = chm_environment();
  for (const Case &c : cases) {
    Json data = Json::parse(read_fixture(c.data));
    // tocData renders the node list itself.
    if (std::string_view(c.template_name) == "tocData")
      data = data["nodes"];
    auto out = env.render(c.template_name, data);
    ASSERT_TRUE(out) << out.error().display();
    EXPECT_EQ(*out, read_fixture(c.golden)) << c.template_name << " over " << c.data;
  }
}

} // namespace
} // namespace template_handlebars

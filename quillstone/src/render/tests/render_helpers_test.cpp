// The Handlebars helpers every registry carries and the page render error.
#include "quillstone/render/render_helpers.h"
#include "quillstone/render/template_helpers.h"

#include <gtest/gtest.h>

namespace {

using namespace quillstone::render;
using template_handlebars::Json;

// Compiles and renders one template in a fresh registry. Failures come back as text with a
// "compile: " or "error: " prefix, so a test can compare or search one string in either case.
std::string render(const char *text, const Json &data) {
  template_handlebars::Environment env;
  add_shared_helpers(env);
  if (auto added = env.add_template("t", text); !added)
    return "compile: " + added.error().display();
  auto out = env.render("t", data);
  return out ? *out : "error: " + out.error().display();
}

TEST(RenderHelpers, Generator) { EXPECT_EQ(render("{{generator}}", Json::object()), "Quillstone"); }

TEST(RenderHelpers, RelativePath) {
  struct Case {
    const char *rel_path;
    const char *target;
    const char *out;
  };
  // The cases cover a page two folders deep, which climbs twice, a page at the root, which climbs
  // not at all, and a target below the page's own folder, where the shared "api" drops out.
  const Case cases[] = {
      {"api/units/Foo.html", "css/site.css", "../../css/site.css"},
      {"index.html", "css/site.css", "css/site.css"},
      {"api/Foo.html", "api/img/a.png", "img/a.png"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(
        render("{{relative_path target}}", Json{{"rel_path", c.rel_path}, {"target", c.target}}),
        c.out)
        << c.rel_path;
}

TEST(RenderHelpers, RelativePathFailures) {
  // Searches for a part of the text, because `render` puts a prefix before the error. The
  // parameter is checked before `rel_path`.
  EXPECT_NE(
      render("{{relative_path}}", Json{{"rel_path", "a.html"}}).find("parameter 'path' not found"),
      std::string::npos);
  EXPECT_NE(render("{{relative_path \"a\"}}", Json::object()).find("variable 'rel_path' not found"),
            std::string::npos);
  // Here `rel_path` exists but is a number, which takes a different branch from the missing one
  // above.
  EXPECT_NE(render("{{relative_path \"a\"}}", Json{{"rel_path", 3}}).find("not a text"),
            std::string::npos);
}

TEST(RenderHelpers, PageRenderError) {
  Page page;
  page.uid = "u";
  page.content = Conceptual{};
  Site site{"S", std::nullopt, std::nullopt};
  kestrine::Error e =
      with_render_page_context(kestrine::Error("boom"), "TShape",
                               PageContext{&page, "toc/a.js", std::nullopt, std::nullopt, &site});
  // Compares the whole text, which pins the member order and the mixed forms: the page is written
  // as JSON without Some(), while optional texts are wrapped in it.
  EXPECT_EQ(e.display(), "Failed to render page 'TShape' to html.\nPageContext { page: Page "
                         "{\"uid\":\"u\",\"slug\":\"\","
                         "\"title\":\"\",\"breadcrumb\":{\"items\":[]},\"outline\":{\"items\":[]},"
                         "\"content\":{\"template\":"
                         "\"Conceptual\",\"content\":[]}}, toc_path: Some(\"toc/a.js\"), toc_key: "
                         "None, search_index_path: None, "
                         "site: Site { title: \"S\", url: None, footer: None } }");
  // The cause is kept apart: "boom" is not part of the outer error's own text.
  ASSERT_TRUE(e.cause());
  EXPECT_EQ(e.cause()->display(), "boom");
}

} // namespace

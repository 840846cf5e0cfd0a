// The learn theme's page environment: its three functions as templates call them, the
// stored templates, and the cipher they are stored with.
#include "quillstone/render/html_new/template_env.h"

#include <gtest/gtest.h>

#include "crypto/aes_cfb.h"
#include "quillstone/render/html_new/stored_templates.h"
#include "quillstone/render/template_values.h"

namespace quillstone::render::html_new {
namespace {

using template_jinja::Value;

// Only these three ids have a page, so any other id a test uses stands for an unresolved
// reference. The one path with a directory, "api/A.TShape.html", lets the cases see how a slash
// inside an href is written.
std::shared_ptr<const docgen::SymUrls> urls() {
  auto u = std::make_shared<docgen::SymUrls>();
  u->urls["T:A.TList`1"] = "A.TList(T).html";
  u->urls["T:A.TShape"] = "api/A.TShape.html";
  u->urls["T:A.TPoint"] = "A.TPoint.html";
  return u;
}

// GoogleTest builds a new fixture for each test, so templates added in one test never reach
// another. A failed load stops in SetUp, before env_ is used.
class TemplateEnv : public ::testing::Test {
protected:
  void SetUp() override {
    auto made = load_template_env(urls(), "6.2.0.1027");
    ASSERT_TRUE(made) << made.error().display_chain();
    env_ = std::move(*made);
  }
  // Renders `source` as an HTML template with `root`; the error text on failure.
  std::string render(std::string_view source, const Value &root = Value::map({})) {
    // Adding under the fixed name "t.html" has to replace the source of an earlier call, because
    // one test renders many sources through the same environment. The prefixes "parse: " and
    // "error: " tell a template that was refused from one that failed while rendering.
    if (auto added = env_->add_template("t.html", source); !added)
      return "parse: " + added.error().display();
    auto out = env_->render("t.html", root);
    return out ? *out : "error: " + out.error().display();
  }
  std::unique_ptr<template_jinja::Environment> env_;
};

api::TypeRef type(std::string name, std::optional<std::string> uid,
                  std::vector<api::TypeRef> args = {}) {
  return api::TypeRef{std::move(name), std::move(uid), std::nullopt, std::move(args)};
}

// The link covers the name up to its "<"; the brackets are escaped outside it and each argument is
// rendered in its own right. So "TList<TPoint>" becomes a link on TList, "&lt;", a link on TPoint,
// then "&gt;". An id without a page, such as "T:Missing", leaves plain escaped text.
TEST_F(TemplateEnv, RenderTypeLinksTheBareNameAndEachArgument) {
  struct Case {
    api::TypeRef type;
    std::string html;
  } cases[] = {
      {type("Integer", std::nullopt), "Integer"},
      {type("TList<T>", "T:A.TList`1", {type("T", std::nullopt)}),
       R"(<a href="A.TList(T).html" data-linktype="relative-path">TList</a>&lt;T&gt;)"},
      {type("TList<T>", "T:Missing", {type("T", std::nullopt)}), "TList&lt;T&gt;"},
      {type("TList<TPoint>", "T:A.TList`1", {type("TPoint", "T:A.TPoint")}),
       R"(<a href="A.TList(T).html" data-linktype="relative-path">TList</a>&lt;)"
       R"(<a href="A.TPoint.html" data-linktype="relative-path">TPoint</a>&gt;)"},
      {type("TShape", "T:A.TShape"),
       R"(<a href="api&#x2f;A.TShape.html" data-linktype="relative-path">TShape</a>)"},
      {type("<script>", std::nullopt), "&lt;script&gt;"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render("{{ render_type(t) }}", Value::map({{"t", to_template_value(c.type)}})),
              c.html)
        << c.type.name;
}

// Content wins over the target's own text unless it is absent or blank: " \t " falls back to
// "a.html". A safe string goes in unescaped, while other text is escaped. A cref is shown with
// "{T}" as "<T>" and "|" as ".", so "X|Y" reads "X.Y".
TEST_F(TemplateEnv, RenderLinkKeepsSafeAddressesAndShowsTheRightText) {
  auto href = [](std::string h) {
    return to_template_value(LinkTarget{LinkTarget::Href{std::move(h)}});
  };
  auto cref = [](std::string c, std::optional<std::string> r) {
    return to_template_value(LinkTarget{LinkTarget::Cref{std::move(c), std::move(r)}});
  };
  struct Case {
    Value target;
    Value content;
    std::string html;
  } cases[] = {
      {href("https://x.org/a"), Value(),
       R"(<a href="https:&#x2f;&#x2f;x.org&#x2f;a" data-linktype="relative-path">https:&#x2f;&#x2f;x.org&#x2f;a</a>)"},
      {href("a.html"), Value(" \t "),
       R"(<a href="a.html" data-linktype="relative-path">a.html</a>)"},
      {href("a.html"), Value::safe_string("<b>A</b>"),
       R"(<a href="a.html" data-linktype="relative-path"><b>A</b></a>)"},
      {href("javascript:alert(1)"), Value(), "javascript:alert(1)"},
      {href(" JaVa\tScRiPt:alert(1)"), Value("click"), "click"},
      {href("data:text/html,<script>"), Value(), "data:text&#x2f;html,&lt;script&gt;"},
      {cref("T:Unit.TList{T}", std::nullopt), Value(), "T:Unit.TList&lt;T&gt;"},
      {cref("T:A.TShape", "T:A.TShape"), Value(),
       R"(<a href="api&#x2f;A.TShape.html" data-linktype="relative-path">T:A.TShape</a>)"},
      {cref("X|Y", "T:Nowhere"), Value(), "X.Y"},
      {to_template_value(LinkTarget{LinkTarget::Xref{"u"}}), Value("shown"), "shown"},
      {to_template_value(LinkTarget{LinkTarget::Langword{"nil"}}), Value(), ""},
      {Value::none(), Value(), ""},
  };
  // The scheme check must see through a leading space, mixed case and an embedded tab, since
  // browsers ignore all three when they read a URL. Such a target loses its link but keeps its
  // text.
  for (const Case &c : cases)
    EXPECT_EQ(
        render("{{ render_link(t, c, none) }}", Value::map({{"t", c.target}, {"c", c.content}})),
        c.html)
        << c.target.to_string();
}

// Ordinary escaping writes "/" as "&#x2f;", which url_attr avoids. An input that already holds the
// characters "&#x2f;" must come out as "&amp;#x2f;" and not turn into a slash, or the address
// would change.
TEST_F(TemplateEnv, UrlAttributesKeepTheirSlashesAndEscapeTheRest) {
  struct Case {
    std::string url;
    std::string html;
  } cases[] = {
      {"toc/Acme.Geometry.Shapes.js", "toc/Acme.Geometry.Shapes.js"},
      {"../a b/c.png", "../a b/c.png"},
      {R"(x" onload="alert('1')/<b>&)", "x&quot; onload=&quot;alert(&#x27;1&#x27;)/&lt;b&gt;&amp;"},
      {"a&#x2f;b", "a&amp;#x2f;b"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render(R"({% import "blocks.html.jinja" as b %}<script src="{{ b.url_attr(u) }}">)",
                     Value::map({{"u", Value(c.url)}})),
              R"(<script src=")" + c.html + R"(">)")
        << c.url;
}

TEST_F(TemplateEnv, FunctionsRefuseWrongArguments) {
  // A missing argument and an explicit none both give none, printed as "None"; an unknown id gives
  // a value that counts as false in a condition.
  EXPECT_EQ(render("{{ resolve_cref() }}|{{ resolve_cref(none) }}|{{ resolve_cref('T:A.TPoint') }}|"
                   "{{ 'yes' if resolve_cref('T:Nope') else 'no' }}"),
            "None|None|A.TPoint.html|no");
  // render_link takes three positional arguments, so two are an error. Looking for "error: " also
  // shows that the template parsed and the call itself failed.
  EXPECT_NE(render("{{ render_link(none, none) }}").find("error: "), std::string::npos);
  EXPECT_NE(render("{{ render_type() }}").find("error: "), std::string::npos);
  EXPECT_NE(render("{{ resolve_cref('a', 'b') }}").find("error: "), std::string::npos);
  EXPECT_NE(render("{{ render_type(x=1) }}").find("cannot deserialize from kwargs"),
            std::string::npos);
  EXPECT_NE(render("{{ render_link(none, none, x=1) }}").find("cannot deserialize from kwargs"),
            std::string::npos);
  EXPECT_EQ(render("{{ quillstone_version }}"), "6.2.0.1027");
}

TEST_F(TemplateEnv, StoredTemplatesDecipherAndRenderAPage) {
  // CFB decryption returns bytes for any key, so success alone proves little; finding a template
  // tag in the text shows that it was really recovered.
  for (std::string_view name : kStoredTemplates) {
    auto text = stored_template_text(name);
    ASSERT_TRUE(text) << text.error().display();
    EXPECT_NE(text->find("{%"), std::string::npos) << name;
  }
  std::string layout = *stored_template_text(kLayoutTemplate);
  for (std::string_view meta : {"name=\"toc-key\"", "name=\"uid\"", "name=\"search-index\"",
                                "static/css/learn.css", "static/js/index-learn.js", "toc_path"})
    EXPECT_NE(layout.find(meta), std::string::npos) << meta;
  EXPECT_FALSE(stored_template_text("toc.js"));
}

// CFB works as a stream and needs no padding, so the ciphertext is as long as the text. The
// lengths are 0, 1 and 1003 bytes, the last ending in a partial 16-byte block (62 * 16 + 11).
TEST(TemplateCipher, RoundTripsAndKeepsTheLength) {
  crypto::AesKey key{};
  crypto::AesIv iv{};
  for (size_t i = 0; i < key.size(); ++i)
    key[i] = uint8_t(i * 7 + 1);
  for (size_t i = 0; i < iv.size(); ++i)
    iv[i] = uint8_t(200 - i);
  for (std::string plain :
       {std::string(), std::string("a"), std::string(1000, 'x') + "\xE2\x80\xA8"}) {
    auto c = crypto::aes256_cfb_encrypt(key, iv, plain);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->size(), plain.size());
    // Empty text enciphers to empty text, so the two can differ only when there is something to
    // encipher.
    if (!plain.empty()) {
      EXPECT_NE(*c, plain);
    }
    EXPECT_EQ(*crypto::aes256_cfb_decrypt(key, iv, *c), plain);
  }
}

} // namespace
} // namespace quillstone::render::html_new

// One environment rendered from eight threads at once: every render must give the output
// of a render on its own. Run under TSan by the CI.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "render_helpers.h"

namespace template_jinja {
namespace {

constexpr int kThreads = 8;
constexpr int kRendersPerThread = 200;

// The outputs to match are rendered on one thread first, with the same environment, and then every
// thread repeats its own page 200 times and counts the renders that differ.
TEST(Concurrency, EightThreadsRenderOneEnvironment) {
  Settings settings = testing::trimmed();
  settings.undefined = UndefinedMode::Chainable;
  Environment env(std::move(settings));
  env.add_global("version", Value("1.0"));
  env.add_function("link", [](std::span<const Value> args) -> Result<Value> {
    if (auto r = expect_arg_count(args, 1, 1); !r)
      return std::unexpected(r.error());
    return Value::safe_string("<a>" + args[0].to_string() + "</a>");
  });
  ASSERT_TRUE(
      env.add_template("blocks.html.jinja",
                       "{% macro tree(nodes) %}<ul>{% for n in nodes %}<li>{{ link(n.title) }}"
                       "{% if n.children %}{{ tree(n.children) }}{% endif %}</li>{% endfor %}</ul>"
                       "{% endmacro %}"));
  ASSERT_TRUE(env.add_template(
      "layout.html",
      "{% import 'blocks.html.jinja' as b %}<title>{{ title }} {{ version }}</title>\n"
      "{{ b.tree(nodes) }}{{ meta|tojson }}{% for k, v in meta|items %}{{ k }}{% endfor %}"));

  // Shared data read by every thread, and one page value per thread.
  const Value shared = from_json(nlohmann::ordered_json::parse(
      R"([{"title": "a<", "children": [{"title": "b", "children": [{"title": "c"}]}]}, {"title": "d"}])"));
  // Titles and the z value differ by thread, so text leaking from another render shows up as a
  // mismatch, while all pages use the same nodes.
  std::vector<Value> pages;
  std::vector<std::string> expected;
  for (int t = 0; t < kThreads; ++t) {
    pages.push_back(Value::map({{"title", Value("page " + std::to_string(t))},
                                {"nodes", shared},
                                {"meta", Value::map({{"z", Value(t)}, {"a", Value::none()}})}}));
    expected.push_back(env.render("layout.html", pages.back()).value());
  }

  // Each thread writes only its own element, and the vector is read after the joins, so no lock is
  // needed.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while threads run; the objects captured
    // by reference live until after the joins.
    threads.emplace_back([&, t] {
      const Template layout = *env.get_template("layout.html");
      std::string out;
      for (int i = 0; i < kRendersPerThread; ++i) {
        out.clear();
        if (!layout.render(pages[t], out) || out != expected[t])
          ++mismatches[t];
      }
    });
  }
  for (auto &th : threads)
    th.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(mismatches[t], 0) << "thread " << t;
  // The matches above only prove agreement with the serial render; this literal text pins what
  // that render must be. The map keys come out sorted, a before z, though z was given first.
  EXPECT_EQ(expected[3],
            "<title>page 3 1.0</title>\n<ul><li><a>a<</a><ul><li><a>b</a><ul><li><a>c</a></li></ul>"
            "</li></ul></li><li><a>d</a></li></ul>{\"a\": null, \"z\": 3}az");
}

} // namespace
} // namespace template_jinja

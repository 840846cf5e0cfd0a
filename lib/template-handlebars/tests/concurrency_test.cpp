// One environment renders from eight threads at once: every thread gets the output of
// a render on one thread. Run under TSan by CI.
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "template_handlebars/environment.h"

namespace template_handlebars {
namespace {

constexpr size_t kThreads = 8;
constexpr size_t kRendersPerThread = 50;

std::string read_fixture(const std::string &name) {
  std::ifstream in("tests/fixtures/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds a tree of depth + 1 levels, so toc(3, 4) has 4 + 16 + 64 + 256 = 340 nodes. Titles such
// as "Node <3.0>" contain characters that HTML escaping must replace, and nodes with an even index
// have an empty url.
Json toc(size_t depth, size_t fan_out) {
  Json nodes = Json::array();
  for (size_t i = 0; i < fan_out; ++i) {
    Json node = {{"title", fmt::format("Node <{}.{}>", depth, i)},
                 {"id", std::to_string(i)},
                 {"url", i % 2 ? "page.html" : ""}};
    // Nodes at depth 0 get no "children" key, which ends the recursion.
    if (depth > 0)
      node["children"] = toc(depth - 1, fan_out);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

TEST(Concurrency, OneEnvironmentManyThreads) {
  Environment env;
  for (const char *name : {"hhc", "toc", "tocData"})
    ASSERT_TRUE(env.add_template(name, read_fixture(std::string("chm/") + name + ".hbs")));
  // "page" is added before the "row" it calls, so a partial need not exist yet when its caller is
  // added.
  ASSERT_TRUE(env.add_template("page", "{{#each nodes}}{{> row}}{{/each}}{{stamp title}}"));
  ASSERT_TRUE(env.add_template("row", "  <li>{{title}} {{@index}}{{#if @last}}.{{/if}}</li>\n"));
  // Reads the title as a parameter and again through the root. Over `chm` it returns "[T & T/T &
  // T]", which the double braces then escape.
  env.add_helper("stamp", [](const HelperCall &call) -> Result<std::string> {
    auto title = call.param(0, "title");
    if (!title)
      return std::unexpected(title.error());
    std::string out = "[";
    out += (*title)->get<std::string>();
    out += '/';
    out += call.root()["title"].get<std::string>();
    out += ']';
    return out;
  });

  const Json tree = toc(3, 4);
  const Json chm = {{"title", "T & T"}, {"nodes", tree}};
  struct Job {
    const char *name;
    const Json *data;
    std::string expected;
  };
  std::vector<Job> jobs = {{"hhc", &chm, {}}, {"tocData", &tree, {}}, {"page", &chm, {}}};
  // The expected texts are fixed here, before a second thread exists. Later the threads only read
  // `jobs`.
  for (Job &job : jobs) {
    auto out = env.render(job.name, *job.data);
    ASSERT_TRUE(out) << out.error().display();
    job.expected = *out;
  }

  std::atomic<size_t> mismatches{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it. The rest is captured by reference and
    // must outlive the joins below.
    threads.emplace_back([&, t] {
      std::string buffer;
      for (size_t i = 0; i < kRendersPerThread; ++i) {
        // Starting at job t % 3 makes threads render different templates at the same time.
        const Job &job = jobs[(t + i) % jobs.size()];
        // render_append adds to the buffer, so the previous output must go first.
        buffer.clear();
        if (!env.render_append(job.name, *job.data, buffer) || buffer != job.expected)
          ++mismatches;
      }
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_EQ(mismatches.load(), 0u);
}

} // namespace
} // namespace template_handlebars

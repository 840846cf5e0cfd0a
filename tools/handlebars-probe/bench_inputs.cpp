/*
 * Builds the inputs for a template benchmark: a documentation page and a table of contents, each
 * paired with templates read from fixture files. The data is computed from loop counters alone, so
 * every run gets the same input. One tree of contents is generated once and serves two of the
 * three inputs. Titles and texts contain angle brackets, ampersands and quotes so that escaping
 * has work to do, and optional keys are left out at fixed intervals so that templates meet both
 * cases.
 */
#include "bench_inputs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace handlebars_probe {
namespace {

using template_handlebars::Json;

std::string fixture(const char *relative) {
  std::string path = fmt::format("{}/{}", HANDLEBARS_FIXTURES_DIR, relative);
  std::ifstream in(path, std::ios::binary);
  // A missing fixture stops the program, because measuring an empty template would give a
  // meaningless figure.
  if (!in) {
    fmt::print(stderr, "missing benchmark fixture {}\n", path);
    std::abort();
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fan-out per level: 10 + 10*9 + 90*10 + 900*10 = 10,000 nodes.
constexpr size_t kFanOut[] = {10, 9, 10, 10};
constexpr size_t kLevels = sizeof(kFanOut) / sizeof(kFanOut[0]);

// Builds one level and calls itself for the next. Ids grow by a dotted part, as in "n3.0.2", and
// `made` counts through the whole tree.
Json toc_nodes(size_t level, const std::string &prefix, size_t &made) {
  Json nodes = Json::array();
  for (size_t i = 0; i < kFanOut[level]; ++i) {
    std::string id = prefix.empty() ? fmt::format("n{}", i) : fmt::format("{}.{}", prefix, i);
    Json node = Json::object();
    node["title"] = level == 2 ? fmt::format("TList<T>.Item{} Class", made)
                               : fmt::format("Unit{} & more", made);
    node["id"] = id;
    // Nodes 3, 10, 17 and so on get no url key at all.
    if (made % 7 != 3)
      node["url"] = fmt::format("api/{}.html", id);
    // Counted before the children are built, so a parent's number comes before theirs: n0 is 0,
    // n0.0 is 1, n0.0.0 is 2.
    ++made;
    if (level + 1 < kLevels)
      node["children"] = toc_nodes(level + 1, id, made);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

Json page_data() {
  Json blocks = Json::array();
  // Block 0 has a heading, code and members with two paragraphs, while block 1 has three
  // paragraphs and none of the others.
  for (size_t i = 0; i < kBenchPageBlocks; ++i) {
    Json block = Json::object();
    block["id"] = fmt::format("b{}", i);
    if (i % 2 == 0)
      block["heading"] = fmt::format("Section {}: TDictionary<K, V>", i);
    Json paragraphs = Json::array();
    for (size_t p = 0; p < 2 + i % 2; ++p)
      paragraphs.push_back(fmt::format(
          "Paragraph {} of block {} explains how a value flows through the <b>pipeline</b> & why "
          "\"quotes\" and 'apostrophes' are escaped when a = b holds.",
          p, i));
    block["paragraphs"] = std::move(paragraphs);
    if (i % 5 == 0)
      block["code"] = "if A < B then\n  Result := A & B;\n";
    if (i % 3 == 0) {
      Json members = Json::array();
      for (size_t m = 0; m < 6; ++m)
        members.push_back({{"name", fmt::format("Member{}", m)},
                           {"url", fmt::format("api/units/Unit{}.Member{}.html", i, m)},
                           {"summary", "Returns the count of items <= the limit."}});
      block["members"] = std::move(members);
    }
    blocks.push_back(std::move(block));
  }
  return Json{{"title", "Unit.TFoo Class"},
              {"rel_path", "api/units/Unit.TFoo.html"},
              {"language", "delphi"},
              {"site",
               {{"title", "Example & Co"},
                {"footer", {{"class", "ft"}, {"html", "<p>&copy; Example</p>"}}}}},
              {"blocks", std::move(blocks)}};
}

} // namespace

std::vector<BenchInput> bench_inputs() {
  size_t made = 0;
  Json toc = toc_nodes(0, "", made);
  std::vector<BenchInput> inputs;
  inputs.push_back(
      BenchInput{"page",
                 {{"page", fixture("bench/page.hbs")}, {"block", fixture("bench/block.hbs")}},
                 "page",
                 page_data()});
  inputs.push_back(BenchInput{"toc_js", {{"tocData", fixture("chm/tocData.hbs")}}, "tocData", toc});
  // The tree is moved only here, at its last use; the entry before it still needs the contents.
  inputs.push_back(BenchInput{"hhc",
                              {{"hhc", fixture("chm/hhc.hbs")}, {"toc", fixture("chm/toc.hbs")}},
                              "hhc",
                              Json{{"title", "Example"}, {"nodes", std::move(toc)}}});
  return inputs;
}

} // namespace handlebars_probe

// `kestrine-probe toc --theme legacy|learn [--check] MANIFEST.qsproj`: loads the
// documentation project, analyses it as a build does and prints its table of contents
// as JSON: the tree, the topic count, the URL table sorted by key and, for the learn
// theme, the anchors and the search index:
//
//   {"toc": {"title": "Table of Contents", "nodes": [...]}, "topic_count": 180,
//    "urls": {"M:Acme.Geometry.Shapes.TShape.Create": "...html#Create", ...},
//    "slugs": {...}, "search_index": [{"title": "AcmeCore", "url": "AcmeCore.html"}, ...]}
//
// With --check it prints one line instead, "topics N, files N, shared files N, urls
// without topic N", and fails when a file is shared by two topics or a URL leads to a
// file no topic has. Exit status 1 when the project cannot be loaded or the check fails,
// 2 on a usage error.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands.h"
#include "kestrine/parser/parse_queries.h"
#include "probe_args.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/toc_builder.h"
#include "quillstone/docgen/toc_builder_new.h"
#include "quillstone/manifest/load.h"
#include "quillstone/workspace/workspace.h"

namespace {

using nlohmann::ordered_json;
namespace docgen = quillstone::docgen;

ordered_json sorted_map(const absl::flat_hash_map<std::string, std::string> &map) {
  std::vector<std::pair<std::string, std::string>> entries(map.begin(), map.end());
  std::sort(entries.begin(), entries.end());
  ordered_json out = ordered_json::object();
  for (auto &[key, value] : entries)
    out[key] = value;
  return out;
}

std::string lower_ascii(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

struct TopicFiles {
  size_t topics = 0;
  absl::flat_hash_map<std::string, size_t> files; // case-folded file -> entries with it
};

void collect(const std::vector<docgen::TocNode> &nodes, TopicFiles &out) {
  for (const docgen::TocNode &node : nodes) {
    if (node.url && node.kind.tag != docgen::TocNodeKind::Tag::Group) {
      ++out.topics;
      ++out.files[lower_ascii(node.url->substr(0, node.url->find('#')))];
    }
    collect(node.children, out);
  }
}

int check(const docgen::TocBuild &toc) {
  TopicFiles files;
  collect(toc.nodes, files);
  size_t shared = 0;
  for (const auto &[file, count] : files.files)
    if (count > 1) {
      ++shared;
      std::fprintf(stderr, "shared file: %s (%zu topics)\n", file.c_str(), count);
    }
  size_t orphans = 0;
  for (const auto &[key, url] : toc.sym_urls.urls)
    if (!files.files.contains(lower_ascii(url.substr(0, url.find('#'))))) {
      ++orphans;
      std::fprintf(stderr, "url without topic: %s -> %s\n", key.c_str(), url.c_str());
    }
  fmt::print("topics {}, files {}, shared files {}, urls without topic {}\n", files.topics,
             files.files.size(), shared, orphans);
  return shared == 0 && orphans == 0 ? 0 : 1;
}

} // namespace

int run_toc_command(int argc, char **argv) {
  std::string theme = "legacy";
  std::string manifest;
  bool check_only = false;
  CLI::App app{"Print the table of contents of a documentation project", "kestrine-probe toc"};
  app.add_option("--theme", theme, "legacy or learn")->check(CLI::IsMember({"legacy", "learn"}));
  app.add_flag("--check", check_only, "check that topics and URLs agree instead of printing them");
  app.add_option("MANIFEST", manifest, "the .qsproj file")->required();
  if (int status = kestrine::probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;

  auto loaded = quillstone::manifest::load_project(manifest);
  if (!loaded) {
    std::fprintf(stderr, "error: %s\n", loaded.error().display_chain().c_str());
    return 1;
  }
  auto workspace =
      quillstone::workspace::Workspace::create(std::move(loaded->project), loaded->path);
  if (!workspace) {
    std::fprintf(stderr, "error: %s\n", workspace.error().display_chain().c_str());
    return 1;
  }
  kestrine::analysis::Analysis snapshot = workspace->analysis();
  auto analysis = docgen::analyze_projects(
      snapshot, *workspace, /*allow_cref_unresolved=*/false, [](docgen::DocgenEvent) {}, nullptr);
  if (!analysis) {
    std::fprintf(stderr, "error: %s\n", analysis.error().display_chain().c_str());
    return 1;
  }
  const bool learn = theme == "learn";
  docgen::TocBuild toc;
  if (learn) {
    analysis->options.set_learn_theme(true);
    toc = docgen::toc_builder_new::build(snapshot, workspace->project(), analysis->options);
  } else {
    toc = docgen::toc_builder::build(snapshot, workspace->project(), analysis->options);
  }
  if (check_only)
    return check(toc);

  ordered_json out;
  out["toc"] = docgen::toc_json(docgen::Toc{"Table of Contents", toc.nodes});
  out["topic_count"] = toc.topic_count;
  out["urls"] = sorted_map(toc.sym_urls.urls);
  if (learn) {
    out["slugs"] = sorted_map(toc.sym_urls.slugs);
    out["search_index"] = ordered_json::parse(docgen::search_index_json(toc.search_index));
  }
  std::fputs(out.dump(1, ' ', false, ordered_json::error_handler_t::replace).c_str(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

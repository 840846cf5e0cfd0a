// The documentation editor's requests through the server (in process, through the router
// with the shipped settings) on Source/Base/Spring.pas of Spring4D's Delphi 11 group
// loaded by `corvane/workspace/load`: `quillStone/load` of the editable design page of 40
// documented elements spread over the file (p95 target under 150 ms), `quillStone/save` of
// each page as it was written (p95 target under 100 ms), `quillStone/format` of the whole
// unit (target under 200 ms) and `quillStone/check` of the Spring.Base project. Counters
// p50_us and p95_us per benchmark.
//
//   build/bin/doc_editor_bench [--benchmark_filter=load]
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "percentiles.h"
#include "spring4d_group.h"

#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "quillstone/server/run.h"

namespace {

using namespace kestrine;
using namespace kestrine::server;
namespace fs = std::filesystem;

constexpr const char *kSpringUnit = "Base/Spring.pas";
constexpr size_t kElements = 40;

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "doc_editor_bench: %s\n", what.c_str());
  std::exit(1);
}

double micros_of(auto &&call) {
  auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

/// A server with the editor requests, Spring4D loaded, and documented elements of Spring.pas.
struct Server {
  ServerState state{quillstone::server::server_settings("6.2.0.1027")};
  Router router;
  std::string uri = file_url(source_path(kSpringUnit)).href();
  std::vector<std::string> elements;
  fs::path page = fs::temp_directory_path() /
                  ("qs-doc-editor-bench-" + std::to_string(::getpid())) / "Start.html";

  Server() {
    quillstone::server::register_editor_requests(router);
    initialize_delphi11(state);
    if (!load_group(state))
      die("cannot load " + group_path());
    // Every element id of the file's structure, in tree order.
    std::vector<std::string> all;
    std::function<void(const json &)> walk = [&](const json &nodes) {
      for (const json &n : nodes) {
        if (n.contains("elementId"))
          all.push_back(n["elementId"]);
        if (n.contains("children"))
          walk(n["children"]);
      }
    };
    walk(ask("quillStone/structure", json{{"textDocument", {{"uri", uri}}}}));
    if (all.empty())
      die("Spring.pas has no elements");
    for (size_t i = 0; i < kElements && i < all.size(); ++i)
      elements.push_back(all[i * all.size() / std::min(kElements, all.size())]);
  }
  ~Server() {
    std::error_code ec;
    fs::remove_all(page.parent_path(), ec);
  }

  lsp_transport::Response call(const char *method, json params) {
    return router.handle_request(
        state, lsp_transport::Request{lsp_transport::RequestId(1), method, std::move(params)});
  }
  json ask(const char *method, json params) {
    auto r = call(method, std::move(params));
    if (r.error)
      die(std::string(method) + ": " + r.error->message);
    return r.result.value_or(nullptr);
  }
  /// The page of `id`; false when the element's comment cannot be shown.
  bool load(const std::string &id) {
    auto r = call("quillStone/load", json{{"textDocument", {{"uri", uri}}},
                                          {"elementId", id},
                                          {"layout", "compact"},
                                          {"outputPath", page.string()},
                                          {"mode", "design"},
                                          {"contentEditable", true}});
    if (r.error && first_error.empty())
      first_error = id + ": " + r.error->message;
    return !r.error;
  }
  std::string first_error; ///< of the first load that failed
  std::string page_text() const {
    std::ifstream in(page, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

Server &server() {
  static Server *s = new Server();
  return *s;
}

void BM_Load(benchmark::State &bench) {
  Server &s = server();
  std::vector<double> micros;
  size_t failed = 0;
  for (auto _ : bench)
    for (const std::string &id : s.elements) {
      bool ok = true;
      micros.push_back(micros_of([&] { ok = s.load(id); }));
      failed += !ok;
    }
  set_percentile_counters(bench, micros);
  bench.counters["elements"] = static_cast<double>(s.elements.size());
  bench.counters["failed"] = static_cast<double>(failed);
  if (failed)
    std::fprintf(stderr, "doc_editor_bench: a load failed: %s\n", s.first_error.c_str());
}
BENCHMARK(BM_Load)->Name("load")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Save(benchmark::State &bench) {
  Server &s = server();
  std::vector<std::pair<std::string, std::string>> pages;
  for (const std::string &id : s.elements)
    if (s.load(id))
      pages.emplace_back(id, s.page_text());
  std::vector<double> micros;
  size_t edits = 0;
  for (auto _ : bench)
    for (const auto &[id, html] : pages) {
      json params{{"textDocument", {{"uri", s.uri}, {"version", 1}}},
                  {"elementId", id},
                  {"html", html},
                  {"format", {{"maxWidth", 100}}}};
      json answer;
      micros.push_back(micros_of([&] { answer = s.ask("quillStone/save", std::move(params)); }));
      edits += answer["documentChanges"][0]["edits"].size();
    }
  set_percentile_counters(bench, micros);
  bench.counters["saves"] = static_cast<double>(pages.size());
  bench.counters["edits"] = static_cast<double>(edits);
}
BENCHMARK(BM_Save)->Name("save")->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Format(benchmark::State &bench) {
  Server &s = server();
  size_t edits = 0;
  for (auto _ : bench) {
    json answer =
        s.ask("quillStone/format", json{{"scope", {{"documents", json::array({{{"uri", s.uri}}})}}},
                                        {"format", {{"maxWidth", 100}}}});
    edits = answer["documentChanges"].empty() ? 0 : answer["documentChanges"][0]["edits"].size();
  }
  bench.counters["edits"] = static_cast<double>(edits);
}
BENCHMARK(BM_Format)->Name("format_unit")->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CheckProject(benchmark::State &bench) {
  Server &s = server();
  std::string group = group_path();
  std::string project =
      whatwg_url::Url::from_file_path(group.substr(0, group.rfind('/')) + "/Spring.Base.dproj")
          ->href();
  size_t documents = 0, diagnostics = 0;
  for (auto _ : bench) {
    json answer = s.ask("quillStone/check",
                        json{{"scope", {{"projects", json::array({{{"uri", project}}})}}}});
    documents = answer.size();
    diagnostics = 0;
    for (const json &d : answer)
      diagnostics += d["diagnostics"].size();
  }
  // How many of the project's files hold comments: a format of the project lists them.
  json formatted =
      s.ask("quillStone/format", json{{"scope", {{"projects", json::array({{{"uri", project}}})}}},
                                      {"format", {{"maxWidth", 100}}}});
  bench.counters["files_with_comments"] = static_cast<double>(formatted["documentChanges"].size());
  bench.counters["documents"] = static_cast<double>(documents);
  bench.counters["diagnostics"] = static_cast<double>(diagnostics);
}
BENCHMARK(BM_CheckProject)->Name("check_spring_base")->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

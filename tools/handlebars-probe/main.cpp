// handlebars-probe: renders template cases with our engine, for the differential test
// against handlebars.js and for the benchmark comparison.
//
//   handlebars-probe render CASES.json     prints [{"name", "output"} | {"name", "error"}]
//   handlebars-probe bench-inputs DIR      writes the benchmark inputs (see bench_inputs.h)
//
// A case is {"name", "templates": {"main": text, other partials...}, "data"}; "main" is
// rendered with the helpers of test_helpers.h registered.
#include <fstream>
#include <iostream>
#include <sstream>

#include <fmt/format.h>

#include "bench_inputs.h"
#include "template_handlebars/environment.h"
#include "test_helpers.h"

namespace {

using template_handlebars::Environment;
using template_handlebars::Json;

// A case that fails to compile or render does not fail the run: its message becomes that case's
// result and the exit code stays 0. Code 2 is for a file that cannot be opened or does not hold an
// array.
int render_cases(const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    fmt::print(stderr, "cannot read {}\n", path);
    return 2;
  }
  // With exceptions off, a syntax error yields a discarded value, for which is_array() is false,
  // so broken JSON and a wrong top-level type both end in the message below.
  Json cases = Json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (!cases.is_array()) {
    fmt::print(stderr, "{}: not a JSON array of cases\n", path);
    return 2;
  }
  Json results = Json::array();
  for (const Json &c : cases) {
    // A fresh environment for each case keeps one case's templates from being found as partials by
    // the next.
    Environment env;
    handlebars_probe::add_test_helpers(env);
    Json result = {{"name", c.value("name", "")}};
    std::string error;
    // The remaining templates are still added after a failure, but only the first message is kept,
    // and it also suppresses rendering.
    for (const auto &[name, text] : c["templates"].items()) {
      if (auto r = env.add_template(name, text.get<std::string>()); !r && error.empty())
        error = r.error().display();
    }
    if (error.empty()) {
      auto out = env.render("main", c.contains("data") ? c["data"] : Json::object());
      if (out) {
        result["output"] = *out;
      } else {
        error = out.error().display();
      }
    }
    if (!error.empty())
      result["error"] = error;
    results.push_back(std::move(result));
  }
  // By default dump() throws on invalid UTF-8; replace writes U+FFFD instead, so one odd output
  // does not lose the results of all cases.
  std::cout << results.dump(1, ' ', false, Json::error_handler_t::replace) << '\n';
  return 0;
}

// For each input, NAME.json holds the templates and data, and NAME.out holds what this engine
// renders from them. The first error ends the run with 1 and leaves the files written so far in
// place.
int write_bench_inputs(const char *dir) {
  for (const auto &input : handlebars_probe::bench_inputs()) {
    Json description = {{"main", input.main}, {"templates", Json::object()}};
    for (const auto &[name, text] : input.templates)
      description["templates"][name] = text;
    description["data"] = input.data;
    std::ofstream out(fmt::format("{}/{}.json", dir, input.name), std::ios::binary);
    out << description.dump();
    Environment env;
    handlebars_probe::add_test_helpers(env);
    for (const auto &[name, text] : input.templates) {
      if (auto r = env.add_template(name, text); !r) {
        fmt::print(stderr, "{}\n", r.error().display());
        return 1;
      }
    }
    auto rendered = env.render(input.main, input.data);
    if (!rendered) {
      fmt::print(stderr, "{}\n", rendered.error().display());
      return 1;
    }
    std::ofstream(fmt::format("{}/{}.out", dir, input.name), std::ios::binary) << *rendered;
    if (!out) {
      fmt::print(stderr, "cannot write into {}\n", dir);
      return 1;
    }
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string_view(argv[1]) == "render")
    return render_cases(argv[2]);
  if (argc == 3 && std::string_view(argv[1]) == "bench-inputs")
    return write_bench_inputs(argv[2]);
  fmt::print(stderr, "usage: handlebars-probe render CASES.json | bench-inputs DIR\n");
  return 2;
}

// template-jinja-probe: the Jinja engine from the command line, for the differential test
// against python3-jinja2 and the benchmark comparison.
//
//   template-jinja-probe render-cases < cases.json     # {"name": {"ok": true, "output": ...}}
//   template-jinja-probe bench-inputs DIR              # writes the benchmark templates and data
//   template-jinja-probe time DIR [ROUNDS]             # µs per page and per toc.js render
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench_inputs.h"
#include "template_jinja/environment.h"
#include "template_jinja/json_value.h"

namespace {

using namespace template_jinja;
using json = nlohmann::ordered_json;

constexpr int kDefaultRounds = 20;

// One case: {"name", "templates": [[name, text], ...], "data", "undefined": "lenient" |
// "chainable", "trim": bool, "keep_trailing_newline": bool}; the first template renders.
json render_case(const json &c) {
  Settings s;
  // One "trim" flag drives both block settings, on unless the case says false; a case cannot ask
  // for just one of them.
  s.trim_blocks = s.lstrip_blocks = c.value("trim", true);
  s.keep_trailing_newline = c.value("keep_trailing_newline", false);
  // A string other than "chainable" falls back to lenient instead of being rejected.
  s.undefined = c.value("undefined", "lenient") == "chainable" ? UndefinedMode::Chainable
                                                               : UndefinedMode::Lenient;
  Environment env(std::move(s));
  // The templates are added before the render, so the first one can import those listed after it.
  // A refused template ends this case only, as an "ok": false result.
  for (const auto &t : c.at("templates")) {
    if (auto r = env.add_template(t.at(0).get<std::string>(), t.at(1).get<std::string>()); !r)
      return {{"ok", false}, {"error", r.error().display()}};
  }
  auto out = env.render(c.at("templates").at(0).at(0).get<std::string>(),
                        from_json(c.value("data", json::object())));
  if (!out)
    return {{"ok", false}, {"error", out.error().display()}};
  return {{"ok", true}, {"output", *out}};
}

int render_cases() {
  std::stringstream in;
  in << std::cin.rdbuf();
  // A JSON exception, such as one for a case without "templates", leaves this function for main.
  // The results are printed in one go at the end, so stdout then stays empty.
  const json request = json::parse(in.str());
  json results = json::object();
  for (const auto &c : request.at("cases"))
    results[c.at("name").get<std::string>()] = render_case(c);
  // The replace handler writes U+FFFD for invalid UTF-8 in an output; the default handler would
  // throw, and the results of the other cases would be lost with it.
  std::cout << results.dump(1, ' ', false, json::error_handler_t::replace) << "\n";
  return 0;
}

bool write_file(const std::filesystem::path &p, std::string_view text) {
  // Binary mode keeps the \r\n of toc.js unchanged on platforms that translate line ends.
  std::ofstream f(p, std::ios::binary);
  f << text;
  return bool(f);
}

// A file that cannot be opened reads as an empty string; for the JSON files the parser then
// throws, and main reports it.
std::string read_file(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int bench_inputs(const std::filesystem::path &dir) {
  const bench::BenchInputs in = bench::make_bench_inputs();
  std::filesystem::create_directories(dir);
  bool ok = true;
  // `&=` does not short-circuit, so one failed file does not keep the rest from being written.
  for (const auto &[name, text] : in.page_templates)
    ok &= write_file(dir / name, text);
  ok &= write_file(dir / "page.json", in.page_data.dump());
  ok &= write_file(dir / "toc.js", in.toc_template);
  ok &= write_file(dir / "toc.json", in.toc_data.dump());
  if (!ok)
    std::cerr << "error: cannot write the inputs below " << dir << "\n";
  return ok ? 0 : 1;
}

// Renders `name` `rounds` times and returns the mean µs per render; the last output
// lands in `out`.
Result<double> time_renders(const Environment &env, const std::string &name, const Value &data,
                            int rounds, std::string &out) {
  // `name` must already have been added to `env`, since the lookup's result is dereferenced
  // directly. Looking it up here keeps that cost out of the timing.
  const auto t = *env.get_template(name);
  if (auto r = t.render(data, out); !r)
    return std::unexpected(r.error()); // warm up, as the python side does
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    // Each round starts from an empty string, so `out` ends with the text of one render whatever
    // it held on entry.
    out.clear();
    if (auto r = t.render(data, out); !r)
      return std::unexpected(r.error());
  }
  // Floating-point microseconds keep the fraction: 20 rounds in 5,010 µs give a mean of 250.5.
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / rounds;
}

// Templates are added and the JSON is converted before time_renders starts its clock, so the
// figures cover rendering only. `dir` must hold the files that bench_inputs writes.
int time_command(const std::filesystem::path &dir, int rounds) {
  Settings page_settings;
  page_settings.trim_blocks = page_settings.lstrip_blocks = true;
  page_settings.undefined = UndefinedMode::Chainable;
  Environment page_env(std::move(page_settings));
  for (const char *name : {"layout.html", "blocks.html.jinja"}) {
    if (auto r = page_env.add_template(name, read_file(dir / name)); !r) {
      std::cerr << "error: " << r.error().display() << "\n";
      return 1;
    }
  }
  Settings toc_settings;
  toc_settings.trim_blocks = toc_settings.lstrip_blocks = true;
  Environment toc_env(std::move(toc_settings));
  if (auto r = toc_env.add_template("toc.js", read_file(dir / "toc.js")); !r) {
    std::cerr << "error: " << r.error().display() << "\n";
    return 1;
  }
  const Value page = from_json(json::parse(read_file(dir / "page.json")));
  const Value toc = from_json(json::parse(read_file(dir / "toc.json")));
  std::string out;
  auto page_us = time_renders(page_env, "layout.html", page, rounds, out);
  // Saved before the toc render, which reuses `out`.
  if (page_us)
    write_file(dir / "page.cpp.out", out);
  auto toc_us = time_renders(toc_env, "toc.js", toc, rounds, out);
  if (toc_us)
    write_file(dir / "toc.cpp.out", out);
  // The toc render runs even when the page failed, so toc.cpp.out can be written in a run that
  // returns 1. If both failed, the page's error is the one shown.
  if (!page_us || !toc_us) {
    std::cerr << "error: " << (page_us ? toc_us.error() : page_us.error()).display() << "\n";
    return 1;
  }
  fmt::print("page_us {:.1f}\ntoc_us {:.1f}\n", *page_us, *toc_us);
  return 0;
}

int usage() {
  std::cerr << "usage: template-jinja-probe render-cases < cases.json\n"
               "       template-jinja-probe bench-inputs DIR\n"
               "       template-jinja-probe time DIR [ROUNDS]\n";
  return 2;
}

} // namespace

// Returns 0 on success, 1 when a command fails, and 2 when the command and argument count match
// none of the three forms.
int main(int argc, char **argv) {
  if (argc < 2)
    return usage();
  const std::string_view command = argv[1];
  try {
    if (command == "render-cases" && argc == 2)
      return render_cases();
    if (command == "bench-inputs" && argc == 3)
      return bench_inputs(argv[2]);
    if (command == "time" && (argc == 3 || argc == 4))
      return time_command(argv[2], argc == 4 ? std::atoi(argv[3]) : kDefaultRounds);
  } catch (const nlohmann::json::exception &e) {
    std::cerr << "error: bad JSON input: " << e.what() << "\n";
    return 1;
  }
  return usage();
}

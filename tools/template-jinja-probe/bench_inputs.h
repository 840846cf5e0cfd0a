// The synthetic inputs of the template benchmarks, shared by the Google Benchmark and
// by the probe that hands the same inputs to python3-jinja2 for comparison.
//
//   BenchInputs in = make_bench_inputs();
//   in.page_templates   // {"layout.html": ..., "blocks.html.jinja": ...}
//   in.page_data        // a reference page of kPageBlocks blocks
//   in.toc_data         // kTocNodes nodes for the recursive "toc.js" template
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace template_jinja::bench {

inline constexpr int kPageBlocks = 200;
inline constexpr int kTocNodes = 10000;

struct BenchInputs {
  std::map<std::string, std::string> page_templates; // name -> text
  std::string page_entry;                            // "layout.html"
  nlohmann::ordered_json page_data;
  std::string toc_template; // CRLF text of "toc.js"
  nlohmann::ordered_json toc_data;
};

/// Deterministic: the same inputs on every call.
BenchInputs make_bench_inputs();

} // namespace template_jinja::bench

// Synthetic inputs shared by the template benchmark and the comparison with node.
//
// "page": a reference page of 200 blocks (headings, paragraphs with characters to
// escape, code, member tables) through a block partial; "toc_js": the table-of-contents
// script template over a 10,000-node tree; "hhc": the HTML Help contents file over the
// same tree. The texts come from the engine's test fixtures.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "template_handlebars/environment.h"

namespace handlebars_probe {

/// Nodes of the synthetic table of contents.
inline constexpr size_t kBenchTocNodes = 10'000;
/// Blocks of the synthetic page.
inline constexpr size_t kBenchPageBlocks = 200;

struct BenchInput {
  std::string name;
  std::vector<std::pair<std::string, std::string>> templates; // name, text
  std::string main;                                           // template to render
  template_handlebars::Json data;
};

/// The three inputs, built the same way on every call; aborts when a fixture is missing.
std::vector<BenchInput> bench_inputs();

} // namespace handlebars_probe

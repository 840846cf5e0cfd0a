// The table of contents of the learn theme: a start entry, packages, their units by
// title, member groups, one page per overloaded routine with an anchor per overload, and
// the search index.
//
//   options.set_learn_theme(true);
//   TocBuild toc = toc_builder_new::build(snapshot, project, options);
//   toc.nodes[0].url                                         -> "index.html"
//   toc.sym_urls.urls["M:Acme.Geometry.Shapes.TShape.Create(string)"]
//                              -> "Acme.Geometry.Shapes.TShape.Create.html#Create(string)"
//   toc.sym_urls.urls["T:Acme.Geometry.Transforms.TMatrix2D"] ... "op-Multiply.html",
//   "op-Multiply-2.html" search_index_json(toc.search_index) ->
//   [{"title":"Acme.Geometry.Collections","url":...},...]
//
// An overload's anchor is its signature name; file names are unique in the build
// ignoring case and anchors unique in their page ("-2", "-3" for later claims in the
// order packages, units by title, symbols in declaration order); a unit that several
// projects compile is listed once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/doc_render_options.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/toc_node.h"
#include "quillstone/manifest/doc_project.h"

namespace quillstone::docgen::toc_builder_new {

/// The file name of the start page, which no topic takes.
inline constexpr std::string_view kIndexFile = "index.html";

/// Builds the table of contents, `SymUrls` and search index of the snapshot's project
/// group. The options must carry the learn flag (else the program stops). Cannot fail.
/// `listed`, when given, holds the listed units of every project as the analysis found
/// them (`ProjectAnalysis::listed_units`); otherwise the main sources are read again.
TocBuild build(kestrine::analysis::Analysis &snapshot, const manifest::DocProject &project,
               const kestrine::analysis::DocRenderOptions &options,
               const ListedUnitInfos *listed = nullptr);

/// The learn sanitiser: "<" "(", ">" ")", "&" removed, " " and "~" "-", then the safety
/// rules of `sanitize_file_stem`.
std::string sanitize_file_name(std::string_view text);

/// Entries with a url other than Group entries (the start entry and Overloads entries
/// count), over the whole tree.
uint32_t count_topics(const std::vector<TocNode> &nodes);

} // namespace quillstone::docgen::toc_builder_new

// The table of contents of the legacy (classic) theme: packages, their units by title,
// member groups, and one entry with a file of its own per overload.
//
//   TocBuild toc = toc_builder::build(snapshot, project, analysis.options);
//   toc.nodes[0].title                                  -> "AcmeCore" (one project)
//   toc.sym_urls.urls["T:Acme.Geometry.Shapes.TShape"]  -> "Acme.Geometry.Shapes.TShape.html"
//   toc.sym_urls.urls["M:Acme.Geometry.Shapes.TShape.MoveBy(Double,Double)"]
//                                      -> "Acme.Geometry.Shapes.TShape.MoveBy(Double,Double).html"
//
// Every file name is unique in the build (ignoring case; "-2", "-3" for later claims in
// the order packages, units by title, members in declaration order), and none is a file
// of the frame set (a unit named "index" or "Toc" gets "index-2.html", "Toc-2.html"); a
// unit that several projects compile is listed once. Every entry's id is unique too, as
// the contents tree keys its nodes by it: the unit Shared of a second project, and its
// members, take "-2" after the id the first one has.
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

namespace quillstone::docgen::toc_builder {

/// The frame set of the classic site and its contents page; no topic takes their names.
inline constexpr std::string_view kFrameSetFile = "index.html";
inline constexpr std::string_view kContentsFile = "toc.html";

/// Builds the table of contents of the snapshot's project group. The search index is
/// empty and so are `slugs`. Cannot fail.
/// `listed`, when given, holds the listed units of every project as the analysis found
/// them (`ProjectAnalysis::listed_units`); otherwise the main sources are read again.
TocBuild build(kestrine::analysis::Analysis &snapshot, const manifest::DocProject &project,
               const kestrine::analysis::DocRenderOptions &options,
               const ListedUnitInfos *listed = nullptr);

/// The legacy sanitiser: "<" "(", ">" ")", "&" removed, " " "-", "@" "_", then the safety
/// rules of `sanitize_file_stem`.
std::string sanitize_file_name(std::string_view text);

/// Entries with a url other than Group and Overloads entries, over the whole tree.
uint32_t count_topics(const std::vector<TocNode> &nodes);

} // namespace quillstone::docgen::toc_builder

// The pages of a learn-theme build: the producer walks the table of contents and sends
// one job per page file; worker threads build each page (metadata, then the topic
// transform), render "layout.html" with it and write it through the output layer.
//
//   produce_page_jobs(toc.nodes, db, sender)
//     -> {"Acme Geometry Library", "index", "index.html", Index},
//        {"AcmeCore Package", "AcmeCore", "AcmeCore.html", Package}, ...
//   run_page_workers(state, toc.nodes)   // Error events for pages that fail, CreatedTopic
//                                        // for every page written
//
// A page that fails is reported and skipped; only cancellation stops the workers. Every
// page file gets exactly one job: a URL that another node already claimed, or that
// points into a page ("X.html#Create-2"), makes no job of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "channel/channel.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/types/ids.h"
#include "support/error.h"
#include "quillstone/docgen/doc_renderer.h"
#include "quillstone/content/page.h"
#include "quillstone/content/page_jobs.h"
#include "quillstone/content/render_records.h"
#include "template_jinja/environment.h"

namespace quillstone::render::html_new {

/// What the workers share; read-only but for the counter.
struct PageRenderState {
  const docgen::RenderInput &input;
  const template_jinja::Template &layout;
  const Site &site;
  std::atomic<uint64_t> &written; ///< pages written
  /// Called before each page is built; a fault it raises counts as a fault of the page.
  std::function<void(const PageJob &)> before_page;
};

/// Sends one job per page, depth-first, a node before its children. Group nodes and all
/// below them make no page; nodes without a URL send nothing but are descended into.
/// Each job carries the TOC script key of the unit above it, or "toc-packages".
void produce_page_jobs(const std::vector<docgen::TocNode> &nodes, kestrine::db::Database &db,
                       channel::Sender<PageJob> &sender);

/// A built page and the key of its TOC script (the job's).
struct BuiltPage {
  Page page;
  std::optional<std::string> toc_key;
};

/// The page of `job`: its metadata with the project's options, made into the page model.
/// `options` is built once per render and shared by the workers (it is only read).
BuiltPage build_learn_page(const PageJob &job, const PageRenderState &state,
                           kestrine::db::Database &db,
                           const kestrine::analysis::MetadataOptions &options, uint16_t word);

/// Runs the producer on this thread and `input.jobs` workers, each on its own snapshot,
/// until every job is done or a worker met cancellation (`canceled()`, the result).
kestrine::Result<void> run_page_workers(const PageRenderState &state,
                                        const std::vector<docgen::TocNode> &nodes);

} // namespace quillstone::render::html_new

#include "quillstone/render/html/html_renderer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>

#include <absl/container/flat_hash_set.h>

#include "channel/channel.h"
#include "channel/scope.h"
#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/db/sym_display.h"
#include "support/log.h"
#include "support/path_join.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/docgen/toc_builder.h"
#include "quillstone/render/html/hyperlink_generator.h"
#include "quillstone/render/html/legacy_assets.h"
#include "quillstone/render/html/legacy_templates.h"
#include "quillstone/render/html/topic_xml.h"
#include "quillstone/render/render_run.h"
#include "quillstone/workspace/workspace.h"
#include "quillstone/xslt/embedded_stylesheets.h"
#include "quillstone/xslt/transform_engine.h"

namespace quillstone::render::html {
namespace {

namespace analysis = kestrine::analysis;
namespace types = kestrine::types;
using Tag = docgen::TocNodeKind::Tag;

/// A page buffer starts at this size and keeps what it grew to.
constexpr size_t kPageBufferBytes = 64 * 1024;
constexpr std::string_view kTocScript = "toc.js";
constexpr std::string_view kTocPage = docgen::toc_builder::kContentsFile;
static_assert(kIndexHref == docgen::toc_builder::kFrameSetFile);

// Line breaks and the blank lines of a cause chain become single spaces.
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    bool brk = c == '\n' || c == '\r';
    if (!brk)
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  return out;
}

std::string qualified(kestrine::db::Database &db, types::SymId sym) {
  return kestrine::db::SymDisplay::qualified(db, sym).text();
}

std::optional<PageJob> job_of(const docgen::TocNode &node, kestrine::db::Database &db) {
  PageJob job{node.title, node.id, *node.url, {}};
  switch (node.kind.tag) {
  case Tag::Root: job.target = {PageTarget::Kind::Index, 0, std::nullopt}; return job;
  case Tag::Package: {
    types::UnitInfoId main = db.package_main_source(types::PackageId::from_u32(node.kind.id));
    if (!main)
      return std::nullopt; // a package without a main unit has nothing to show
    types::SymId sym = db.unit_data(db.unit(main)).sym;
    job.target = {PageTarget::Kind::Package, node.kind.id, sym};
    job.title = qualified(db, sym) + " Package";
    return job;
  }
  case Tag::Unit: {
    types::SymId sym = db.unit_data(types::UnitId::from_u32(node.kind.id)).sym;
    job.target = {PageTarget::Kind::Unit, node.kind.id, sym};
    job.title = qualified(db, sym) + " Unit";
    return job;
  }
  case Tag::Symbol: {
    types::SymId sym = types::SymId::from_u32(node.kind.id);
    job.target = {PageTarget::Kind::Symbol, node.kind.id, sym};
    job.title = qualified(db, sym) + " " +
                std::string(analysis::metadata_item_kind_name(node.kind.item_kind));
    return job;
  }
  default: return std::nullopt;
  }
}

void produce_jobs(const std::vector<docgen::TocNode> &nodes, kestrine::db::Database &db,
                  absl::flat_hash_set<std::string> &claimed,
                  const std::function<void(PageJob)> &send) {
  for (const docgen::TocNode &node : nodes) {
    if (node.url && !node.url->empty()) {
      if (node.kind.tag == Tag::Group)
        continue;
      // One job per file: an anchor points into a page another node has.
      if (node.url->find('#') == std::string::npos && claimed.insert(*node.url).second)
        if (std::optional<PageJob> job = job_of(node, db))
          send(std::move(*job));
    }
    produce_jobs(node.children, db, claimed, send);
  }
}

// What the workers share; read-only but for the counter.
struct PageState {
  const docgen::RenderInput &input;
  const template_handlebars::Environment &templates;
  transform::TransformEngine &engine;
  const std::string &header;
  const std::string &footer;
  const analysis::MetadataOptions &options;
  uint16_t word;
  std::atomic<uint64_t> &written;
  const std::function<void(const PageJob &)> &before_page;
};

// The pages a worker takes from the channel at a time: their transform contexts are made
// in one turn of the engine's lock.
constexpr size_t kBatchPages = 2;

// One page of a worker's batch, from its topic XML to its HTML.
struct Slot {
  PageJob job;
  XmlWriter xml;
  transform::TransformOptions options;
  std::string html;
  bool ready = false; ///< made its topic XML and options
};

struct Worker {
  kestrine::db::Database &db;
  std::shared_ptr<const HtmlHyperlinkGenerator> links;
  transform::TransformProcessor processor;
  std::array<Slot, kBatchPages> slots;
};

// The topic XML of `slot`'s page and the options of its transform.
kestrine::Result<void> prepare_job(const PageState &state, Worker &w, Slot &slot) {
  const docgen::RenderInput &input = state.input;
  const manifest::DocProject &project = input.workspace.project();
  const PageJob &job = slot.job;
  slot.xml.clear();
  PageSubject subject = IndexSubject{};
  if (job.target.kind != PageTarget::Kind::Index && job.target.sym)
    subject = *job.target.sym;
  write_topic_xml(slot.xml, {state.options, w.db, project.title}, subject, state.word);
  kestrine::log::trace(kHtmlLogTarget, "Topic xml ('{}'):\n{}", job.title, slot.xml.finish());

  auto script = render_header_script(state.templates, job.uid);
  if (!script)
    return std::unexpected(script.error());
  slot.options = transform::TransformOptions{
      .header_script = std::move(*script),
      .header = replace_topic_title(state.header, job.title),
      .footer = state.footer,
      .hyperlink_generator = w.links,
      .compact = false,
      .show_syntax_definition = job.target.kind == PageTarget::Kind::Symbol,
      .mode = transform::TransformMode::Page,
  };
  slot.html.clear();
  return {};
}

// Reports a page that did not get written; counts and announces one that did.
void finish_job(const PageState &state, const PageJob &job, const kestrine::Result<void> &done) {
  const docgen::RenderInput &input = state.input;
  if (!done) {
    report(input, done.error());
    return;
  }
  state.written.fetch_add(1, std::memory_order_relaxed);
  input.events(
      docgen::DocgenEvent::CreatedTopic{job.title, kestrine::join_path(input.fs.root(), job.path)});
}

// Transforms the prepared pages of `slots` and writes each.
void render_batch(const PageState &state, Worker &w, std::span<Slot> slots) {
  const docgen::RenderInput &input = state.input;
  std::vector<transform::TransformProcessor::Request> requests;
  std::vector<Slot *> sent;
  for (Slot &slot : slots) {
    if (!slot.ready)
      continue;
    requests.push_back({slot.xml.finish(), &slot.options, &slot.html});
    sent.push_back(&slot);
  }
  if (requests.empty())
    return;
  // A transform that throws is charged to the batch's first page; none of it is written.
  std::optional<std::vector<kestrine::Result<void>>> results = guarded_page(
      input, sent.front()->job.title, [&] { return w.processor.transform_all(requests); });
  if (!results)
    return;
  for (size_t i = 0; i < sent.size(); ++i) {
    const PageJob &job = sent[i]->job;
    kestrine::Result<void> transformed = std::move((*results)[i]);
    std::optional<kestrine::Result<void>> done =
        guarded_page(input, job.title, [&]() -> kestrine::Result<void> {
          // One line: the topic XML itself is in the trace log.
          if (!transformed)
            return std::unexpected(
                kestrine::Error::format("Topic xml: Failed to transform topic '{}' to html: {}",
                                        job.uid, one_line(transformed.error().display_chain())));
          return input.fs.write(job.path, sent[i]->html);
        });
    if (done)
      finish_job(state, job, *done);
  }
}

// One worker: takes jobs until the channel is empty, or until it sees cancellation.
kestrine::Result<void> legacy_page_worker(const PageState &state, channel::Receiver<PageJob> &jobs,
                                          kestrine::db::Database &db) {
  const docgen::RenderInput &input = state.input;
  if (auto com = transform::com_initialize(); !com)
    return com;
  auto processor = state.engine.html_processor();
  if (!processor)
    return std::unexpected(processor.error());
  Worker w{db, std::make_shared<HtmlHyperlinkGenerator>(input.sym_urls), std::move(*processor), {}};
  for (Slot &slot : w.slots)
    slot.html.reserve(kPageBufferBytes);
  for (;;) {
    size_t taken = 0;
    while (taken < w.slots.size()) {
      std::optional<PageJob> job = jobs.receive();
      if (!job)
        break;
      if (interrupted(input))
        return std::unexpected(docgen::canceled());
      Slot &slot = w.slots[taken++];
      slot.job = std::move(*job);
      std::optional<kestrine::Result<void>> done = guarded_page(input, slot.job.title, [&] {
        if (state.before_page)
          state.before_page(slot.job);
        return prepare_job(state, w, slot);
      });
      slot.ready = done && *done;
      if (done && !*done)
        report(input, done->error());
    }
    if (taken == 0)
      return {};
    render_batch(state, w, std::span(w.slots).first(taken));
  }
}

// Runs the page workers over the pages of `nodes`; `meanwhile` runs on the calling thread
// once every page is handed out, while the workers go on. Its error comes first.
kestrine::Result<void>
run_legacy_page_workers(const PageState &state, const std::vector<docgen::TocNode> &nodes,
                        const std::function<kestrine::Result<void>()> &meanwhile) {
  const docgen::RenderInput &input = state.input;
  size_t count = std::max<size_t>(1, input.jobs);
  auto [sender, receiver] = channel::unbounded<PageJob>();
  std::vector<std::unique_ptr<analysis::Analysis>> snapshots;
  for (size_t i = 0; i < count; ++i)
    snapshots.emplace_back(new analysis::Analysis(input.workspace.analysis()));
  std::unique_ptr<analysis::Analysis> own(new analysis::Analysis(input.workspace.analysis()));

  return channel::scope([&](channel::Scope &scope) -> kestrine::Result<void> {
    using Spawned = decltype(scope.spawn(std::function<kestrine::Result<void>()>()));
    std::vector<Spawned> workers;
    for (size_t i = 0; i < count; ++i)
      workers.push_back(scope.spawn(std::function<kestrine::Result<void>()>(
          [&, db = &snapshots[i]->db()] { return legacy_page_worker(state, receiver, *db); })));
    {
      // Jobs go out as they are made, so the workers start at once.
      channel::Sender<PageJob> producer = std::move(sender);
      absl::flat_hash_set<std::string> claimed;
      produce_jobs(nodes, own->db(), claimed, [&](PageJob job) { producer.send(std::move(job)); });
    } // the last sender goes: each worker ends once the queue is empty
    kestrine::Result<void> side = meanwhile();
    kestrine::Result<void> pages = join_page_workers(workers);
    return side ? pages : side;
  });
}

kestrine::Result<std::shared_ptr<transform::TransformEngine>>
make_engine(const docgen::RenderInput &input, const HtmlRendererOptions &options) {
  if (!options.page_stylesheet)
    return transform::TransformEngine::create(input.installation_root);
  return transform::TransformEngine::from_texts(input.installation_root, *options.page_stylesheet,
                                                transform::embedded::comment_stylesheet(),
                                                transform::embedded::configurations_xml());
}

// The files of the site besides its pages: the table of contents (script and page), the
// frame set's index page, the theme and the resources the comments name.
kestrine::Result<void> write_site_files(const docgen::RenderInput &input,
                                        const template_handlebars::Environment &templates) {
  const docgen::OutputFs &fs = input.fs;
  std::string toc_script;
  toc_script.reserve(kTocScriptBufferBytes);
  toc_script += "var tocData = ";
  write_toc_data(toc_script, input.toc.nodes);
  if (auto wrote = fs.write(kTocScript, toc_script); !wrote)
    return wrote;
  if (auto wrote = fs.write(kTocPage, toc_page()); !wrote)
    return wrote;
  auto index =
      render_index_page(templates, input.workspace.project().title, default_topic(input.toc.nodes));
  if (!index)
    return std::unexpected(index.error());
  if (auto wrote = fs.write(kIndexHref, *index); !wrote)
    return wrote;

  auto create = [&](std::string_view path) { return fs.create_dir_all(path); };
  auto write = [&](std::string_view path, std::string_view bytes) { return fs.write(path, bytes); };
  if (auto assets = write_theme_assets(kLegacyThemeFolder, create, write, input.interrupt); !assets)
    return std::unexpected(assets.error());
  if (auto wrote = fs.write(kLicencesFile, legacy_licence_notices()); !wrote)
    return wrote;

  // Every resource that can be copied is; each failure is reported on its own.
  for (const docgen::Resource &resource : input.resources) {
    if (interrupted(input))
      return std::unexpected(docgen::canceled());
    if (size_t slash = resource.path.find_last_of("/\\"); slash != std::string::npos)
      if (auto made = fs.create_dir_all(std::string_view(resource.path).substr(0, slash)); !made)
        report(input, made.error());
    if (auto copied = fs.copy(resource.source, resource.path); !copied)
      report(input, copied.error());
  }
  return {};
}

} // namespace

std::vector<PageJob> legacy_page_jobs(const std::vector<docgen::TocNode> &nodes,
                                      kestrine::db::Database &db) {
  absl::flat_hash_set<std::string> claimed;
  std::vector<PageJob> out;
  produce_jobs(nodes, db, claimed, [&](PageJob job) { out.push_back(std::move(job)); });
  return out;
}

HtmlRenderer::HtmlRenderer(std::string output_dir, HtmlRendererOptions options)
    : assets_(legacy_asset_paths().begin(), legacy_asset_paths().end()),
      output_dir_(std::move(output_dir)), templates_(legacy_template_registry()),
      options_(std::move(options)) {}

kestrine::Result<docgen::HtmlStat> HtmlRenderer::render(const docgen::RenderInput &input) {
  auto start = std::chrono::steady_clock::now();
  input.events(docgen::DocgenEvent::CompilingHtml{});
  const docgen::OutputFs &fs = input.fs;
  if (auto made = fs.create_dir_all(""); !made)
    return std::unexpected(made.error());

  const manifest::DocProject &project = input.workspace.project();
  const std::string header = manifest::expand_placeholders(project, project.header_html);
  const std::string footer = manifest::expand_placeholders(project, project.footer_html);
  std::atomic<uint64_t> written{0};
  if (interrupted(input))
    return std::unexpected(docgen::canceled());

  auto engine = make_engine(input, options_);
  if (!engine)
    return std::unexpected(engine.error());
  // Each overload has a page of its own here, which lists no siblings: without the bit a
  // page of one of N overloads costs one overload, not N.
  uint16_t word = page_options_word(project) & ~analysis::metadata_bits::kOverloads;
  const analysis::MetadataOptions options(*input.options, *input.base_types, *input.member_impls,
                                          (word & analysis::metadata_bits::kOverrides) != 0);
  PageState state{input,   templates_,          **engine, header, footer, options, word,
                  written, options_.before_page};
  // The frame set and the theme are written while the first pages are made.
  auto site_files = [&] { return write_site_files(input, templates_); };
  if (auto pages = run_legacy_page_workers(state, input.toc.nodes, site_files); !pages)
    return std::unexpected(pages.error());
  const std::string index_path = kestrine::join_path(output_dir_, kIndexHref);

  docgen::HtmlStat stat;
  stat.index_path = index_path;
  stat.elapsed = std::chrono::steady_clock::now() - start;
  input.events(docgen::DocgenEvent::CreatedHtml{stat.index_path, stat.elapsed, written.load()});
  return stat;
}

} // namespace quillstone::render::html

/*
 * Turns the table-of-contents tree into page files. The calling thread walks the tree and sends
 * one job per page file into a channel, while the workers take jobs, build the page model from
 * their own analysis snapshot, render it through the shared layout and write it. A page that fails
 * is reported and left out, and its worker goes on with the next job. The workers end when the
 * last sender is gone and the queue is empty, or when they see cancellation, so the sender must be
 * released before they are joined.
 */
#include "quillstone/render/html_new/page_workers.h"

#include <memory>

#include <absl/container/flat_hash_set.h>

#include "channel/scope.h"
#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/db/sym_display.h"
#include "support/path_join.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/render/render_helpers.h"
#include "quillstone/render/render_run.h"
#include "quillstone/render/html_new/toc_scripts.h"
#include "quillstone/render/template_values.h"
#include "quillstone/transform/topic_transform.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::render::html_new {
namespace {

namespace analysis = kestrine::analysis;
namespace types = kestrine::types;
using Tag = docgen::TocNodeKind::Tag;

/// A page buffer starts at this size and keeps what it grew to.
constexpr size_t kPageBufferBytes = 64 * 1024;

std::string qualified(kestrine::db::Database &db, types::SymId sym) {
  return kestrine::db::SymDisplay::qualified(db, sym).text();
}

// The job of a node with a page, or none for one whose file another job writes.
std::optional<PageJob> job_of(const docgen::TocNode &node, kestrine::db::Database &db,
                              absl::flat_hash_set<std::string> &claimed,
                              const std::string &toc_key) {
  // A URL with a fragment points into another node's page: for "A.html#B" the path is cut to
  // "A.html", the sizes differ and there is no job. The claim comes last in the test, so such a
  // URL does not claim the file for itself. Of several nodes with the same plain URL, the first
  // one walked gets the page.
  std::string path = node.url->substr(0, node.url->find('#'));
  if (path.empty() || path.size() != node.url->size() || !claimed.insert(path).second)
    return std::nullopt;
  // The node's title stands for the root only; the cases below replace it with the qualified name
  // and a kind word.
  PageJob job{node.title, node.id, std::move(path), {}, toc_key};
  switch (node.kind.tag) {
  case Tag::Root: job.target = {PageTarget::Kind::Index, 0, std::nullopt}; break;
  // A package without a main source has no symbol. Its title then falls back to the node's title,
  // and build_learn_page gives it index metadata.
  case Tag::Package: {
    types::UnitInfoId main = db.package_main_source(types::PackageId::from_u32(node.kind.id));
    std::optional<types::SymId> sym;
    if (main)
      sym = db.unit_data(db.unit(main)).sym;
    job.target = {PageTarget::Kind::Package, node.kind.id, sym};
    job.title = (sym ? qualified(db, *sym) : node.title) + " Package";
    break;
  }
  case Tag::Unit: {
    types::SymId sym = db.unit_data(types::UnitId::from_u32(node.kind.id)).sym;
    job.target = {PageTarget::Kind::Unit, node.kind.id, sym};
    job.title = qualified(db, sym) + " Unit";
    break;
  }
  // The id of each remaining kind is read as a symbol id, so a new kind of node with another sort
  // of id needs a case of its own.
  default: {
    types::SymId sym = types::SymId::from_u32(node.kind.id);
    job.target = {PageTarget::Kind::Symbol, node.kind.id, sym};
    job.title = qualified(db, sym) + " " +
                std::string(analysis::metadata_item_kind_name(node.kind.item_kind));
    break;
  }
  }
  return job;
}

// `toc_key`: the script of the unit these nodes are below, or the package list's.
void produce(const std::vector<docgen::TocNode> &nodes, kestrine::db::Database &db,
             channel::Sender<PageJob> &sender, absl::flat_hash_set<std::string> &claimed,
             const std::string &toc_key) {
  for (const docgen::TocNode &node : nodes) {
    // A unit starts a new key for itself and all below it, so a class page loads its unit's
    // script. Nodes above the units keep the key passed in. The key must be the one
    // toc_script_table files the script under, which is why both call unit_toc_key.
    std::string key = node.kind.tag == Tag::Unit ? unit_toc_key(node) : toc_key;
    if (node.url) {
      if (node.kind.tag == Tag::Group)
        continue;
      if (std::optional<PageJob> job = job_of(node, db, claimed, key))
        sender.send(std::move(*job));
    }
    produce(node.children, db, sender, claimed, key);
  }
}

// One worker: takes jobs until the channel is empty, or until it sees cancellation.
kestrine::Result<void> learn_page_worker(const PageRenderState &state,
                                         channel::Receiver<PageJob> &jobs,
                                         kestrine::db::Database &db,
                                         const analysis::MetadataOptions &options, uint16_t word) {
  // The database belongs to this worker alone, while the state, the channel and the metadata
  // options are shared with the others.
  const docgen::RenderInput &input = state.input;
  std::string buffer;
  buffer.reserve(kPageBufferBytes);
  while (std::optional<PageJob> job = jobs.receive()) {
    // Looked at once per job, after it is taken: the job in hand is dropped, but a page already
    // begun is finished.
    if (interrupted(input))
      return std::unexpected(docgen::canceled());
    // The test hook runs inside the guard, so a fault thrown there is handled like one from
    // building the page. The guard then gives no value and the loop takes the next job.
    std::optional<BuiltPage> built = guarded_page(input, job->title, [&] {
      if (state.before_page)
        state.before_page(*job);
      return build_learn_page(*job, state, db, options, word);
    });
    if (!built)
      continue;
    // The context points at the built page and the site instead of owning them, so it must not
    // outlive this turn of the loop.
    PageContext context{&built->page, std::nullopt, built->toc_key, std::string(kSearchIndexPath),
                        &state.site};
    if (built->toc_key)
      context.toc_path = toc_script_path(*built->toc_key);
    buffer.clear();
    // A failed render may have left half a page in the buffer. It is not written, and the page is
    // neither counted nor announced.
    if (auto rendered = state.layout.render(to_template_value(context), buffer); !rendered) {
      report(input, with_render_page_context(rendered.error(), job->uid, context));
      continue;
    }
    if (auto wrote = input.fs.write(job->path, buffer); !wrote) {
      report(input, wrote.error());
      continue;
    }
    // Relaxed order is enough for a plain count, since the total is read only after the workers
    // have been joined.
    state.written.fetch_add(1, std::memory_order_relaxed);
    input.events(docgen::DocgenEvent::CreatedTopic{
        job->title, kestrine::join_path(input.fs.root(), job->path)});
  }
  return {};
}

} // namespace

// The claimed set lives for one walk of the whole tree, so a file gets one job even when its nodes
// lie under different parents. Nodes outside any unit use the package list's script.
void produce_page_jobs(const std::vector<docgen::TocNode> &nodes, kestrine::db::Database &db,
                       channel::Sender<PageJob> &sender) {
  absl::flat_hash_set<std::string> claimed;
  produce(nodes, db, sender, claimed, std::string(kPackagesTocKey));
}

// The root, and a package without a symbol, get metadata under the project's title; all others get
// that of their symbol. The same options word must be used here as for `options`, which
// run_page_workers ensures by deriving both from one value.
BuiltPage build_learn_page(const PageJob &job, const PageRenderState &state,
                           kestrine::db::Database &db, const analysis::MetadataOptions &options,
                           uint16_t word) {
  const docgen::RenderInput &input = state.input;
  analysis::SymbolMetadata m =
      job.target.kind == PageTarget::Kind::Index || !job.target.sym
          ? analysis::MetadataBuilder::index_metadata(options, db, input.workspace.project().title,
                                                      word)
          : analysis::MetadataBuilder::symbol_metadata(options, db, *job.target.sym, word);
  return BuiltPage{transform::delphi::build_page(std::move(m), input.sym_urls->slugs), job.toc_key};
}

kestrine::Result<void> run_page_workers(const PageRenderState &state,
                                        const std::vector<docgen::TocNode> &nodes) {
  const docgen::RenderInput &input = state.input;
  uint16_t word = page_options_word(input.workspace.project());
  const analysis::MetadataOptions options(*input.options, *input.base_types, *input.member_impls,
                                          (word & analysis::metadata_bits::kOverrides) != 0);
  // The channel has no bound, so sending does not wait for a worker. With zero jobs the walk still
  // ends and the queue is simply never read.
  auto [sender, receiver] = channel::unbounded<PageJob>();
  // Snapshots are taken here, one per worker, before any thread starts.
  std::vector<std::unique_ptr<analysis::Analysis>> snapshots;
  for (size_t i = 0; i < input.jobs; ++i)
    snapshots.emplace_back(new analysis::Analysis(input.workspace.analysis()));
  // The walk runs on the calling thread while the workers read theirs, so it has a snapshot of its
  // own too.
  std::unique_ptr<analysis::Analysis> own(new analysis::Analysis(input.workspace.analysis()));

  return channel::scope([&](channel::Scope &scope) -> kestrine::Result<void> {
    using Worker = decltype(scope.spawn(std::function<kestrine::Result<void>()>()));
    std::vector<Worker> workers;
    // The database pointer is taken as the lambda is made, on this thread. Reading `snapshots[i]`
    // inside the worker would use an index the loop has since changed.
    for (size_t i = 0; i < input.jobs; ++i)
      workers.push_back(
          scope.spawn(std::function<kestrine::Result<void>()>([&, db = &snapshots[i]->db()] {
            return learn_page_worker(state, receiver, *db, options, word);
          })));
    {
      // Moving the sender into this block gives it a shorter life than the join below. If it lived
      // on, the workers would wait for more jobs and the join would wait for the workers.
      channel::Sender<PageJob> producer = std::move(sender);
      produce_page_jobs(nodes, own->db(), producer);
    } // the last sender goes: each worker ends once the queue is empty
    return join_page_workers(workers);
  });
}

} // namespace quillstone::render::html_new

#include "quillstone/docgen/generate.h"

#include <atomic>
#include <chrono>
#include <utility>
#include <vector>

#include "support/log.h"
#include "quillstone/docgen/build_inputs.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/docgen/listing_fs.h"
#include "quillstone/docgen/output_selection.h"
#include "quillstone/docgen/resources.h"
#include "quillstone/docgen/toc_builder.h"
#include "quillstone/docgen/toc_builder_new.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::docgen {
namespace {

constexpr std::string_view kTocTitle = "Table of Contents";

// The events a renderer sends, forwarded, with its Error events counted. Once the
// storage of the output layer has failed, the renderers are stopped through `stop` and
// nothing more of theirs is forwarded: the storage's failure is the build's one word.
class CountingEvents {
public:
  CountingEvents(const EventCallback &events, const OutputFs &fs, const InterruptFlag &stop)
      : callback_([this, &events, &fs, &stop](DocgenEvent e) {
          if (stopped_.load(std::memory_order_relaxed))
            return;
          if (std::holds_alternative<DocgenEvent::Error>(e.value)) {
            if (fs.storage_failure()) {
              stopped_.store(true, std::memory_order_relaxed);
              stop.set();
              return;
            }
            errors_.fetch_add(1, std::memory_order_relaxed);
          }
          events(std::move(e));
        }) {}
  const EventCallback &callback() const { return callback_; }
  // The errors reported since the last call.
  uint64_t take() { return errors_.exchange(0, std::memory_order_relaxed); }

private:
  std::atomic<uint64_t> errors_{0};
  std::atomic<bool> stopped_{false};
  EventCallback callback_;
};

// `error` and its causes on one line, the outer message's closing period dropped:
// "Failed to write to file /out/a.html: No space left on device".
kestrine::Error one_line(const kestrine::Error &error) {
  std::string text = error.display();
  if (error.cause() && text.ends_with('.'))
    text.pop_back();
  for (const kestrine::Error *c = error.cause(); c; c = c->cause())
    text += ": " + c->display();
  return kestrine::Error(std::move(text));
}

// A result that is kept only when the renderer reported no errors on the way and no
// error was logged meanwhile: an error is never a success.
template <class T>
kestrine::Result<T> judged(kestrine::Result<T> result, uint64_t errors, uint64_t logged,
                           std::string_view what) {
  if (!result || (errors == 0 && logged == 0))
    return result;
  if (errors == 0)
    return kestrine::fail("{} logged {} error{}", what, logged, logged == 1 ? "" : "s");
  return kestrine::fail("{} reported {} error{}", what, errors, errors == 1 ? "" : "s");
}

// The errors logged since the last call (or since it was made).
class LoggedErrors {
public:
  uint64_t take() {
    uint64_t now = kestrine::errors_logged();
    return now - std::exchange(seen_, now);
  }

private:
  uint64_t seen_ = kestrine::errors_logged();
};

} // namespace

OutputFsFactory output_fs_factory(bool dry_run) {
  if (dry_run)
    return [](std::string root) -> std::unique_ptr<OutputFs> {
      return std::make_unique<DryRunFs>(std::move(root));
    };
  return [](std::string root) -> std::unique_ptr<OutputFs> {
    return std::make_unique<DiskFs>(std::move(root));
  };
}

kestrine::Result<BuildStats> generate(const workspace::Workspace &workspace,
                                      const GenerateOptions &options,
                                      const RendererFactory &renderers,
                                      const OutputFsFactory &make_fs, const EventCallback &events) {
  auto start = std::chrono::steady_clock::now();
  LoggedErrors logged;
  // A build that would build nothing says so before the analysis spends its time.
  auto selection =
      select_outputs(workspace.project(), workspace.manifest_path(), options.output_format);
  if (!selection)
    return std::unexpected(selection.error());
  auto snapshot = workspace.analysis();

  auto analysis = analyze_projects(snapshot, workspace, options.allow_cref_unresolved, events,
                                   options.interrupt, options.jobs);
  if (!analysis)
    return std::unexpected(analysis.error());

  auto render_options =
      std::make_shared<kestrine::analysis::DocRenderOptions>(std::move(analysis->options));
  TocBuild toc_build;
  if (options.theme == manifest::Theme::Learn) {
    render_options->set_learn_theme(true);
    toc_build = toc_builder_new::build(snapshot, workspace.project(), *render_options,
                                       &analysis->listed_units);
  } else {
    toc_build =
        toc_builder::build(snapshot, workspace.project(), *render_options, &analysis->listed_units);
  }

  auto html = renderers.html(options.theme, selection->html_dir);
  if (!html)
    return std::unexpected(html.error());
  std::unique_ptr<HelpRenderer> chm;
  if (selection->chm_file) {
    auto made = renderers.chm(*selection->chm_file, (*html)->output_dir());
    if (!made)
      return std::unexpected(made.error());
    chm = std::move(*made);
  }
  if (chm) {
    const std::vector<std::string> inputs = build_inputs(workspace, render_options->images);
    if (auto replaceable = chm->check_output(inputs); !replaceable)
      return std::unexpected(replaceable.error());
  }
  if (interrupted(options.interrupt))
    return std::unexpected(canceled());

  events(DocgenEvent::Preparing{toc_build.topic_count, true, chm != nullptr});

  Toc toc{std::string(kTocTitle), std::move(toc_build.nodes)};
  const std::vector<Resource> resources = collect_resources(render_options->images);
  std::unique_ptr<OutputFs> disk = make_fs((*html)->output_dir());
  // What this build writes is listed as it goes: the CHM holds that and nothing else the
  // folder may hold.
  ListingFs fs(*disk);
  InterruptFlag stop = InterruptFlag::within(options.interrupt);
  CountingEvents counted(events, fs, stop);
  RenderInput input{
      .toc = toc,
      .search_index = toc_build.search_index,
      .workspace = workspace,
      .options = std::move(render_options),
      .sym_urls = std::make_shared<const SymUrls>(std::move(toc_build.sym_urls)),
      .base_types =
          std::make_shared<const kestrine::db::MemberMap>(std::move(analysis->base_types)),
      .member_impls =
          std::make_shared<const kestrine::db::MemberMap>(std::move(analysis->member_impls)),
      .fs = fs,
      .events = counted.callback(),
      .jobs = options.jobs,
      .interrupt = &stop,
      .dry_run = options.dry_run,
      .installation_root = options.installation_root,
      .resources = resources,
  };

  BuildStats stats;
  auto site = (*html)->render(input);
  if (site)
    site->files = fs.files();
  stats.html =
      judged(std::move(site), counted.take(), logged.take(), "Rendering the HTML documentation");
  if (auto failure = fs.storage_failure())
    stats.html = std::unexpected(one_line(*failure));
  html->reset();

  // A CHM file is compiled only from a whole site, so that a failed build leaves the
  // earlier CHM file as it was.
  if (chm && *stats.html) {
    if (interrupted(options.interrupt)) {
      stats.chm = std::unexpected(canceled());
    } else {
      auto compiled = chm->render((**stats.html).files, input);
      stats.chm = judged(std::move(compiled), counted.take(), logged.take(),
                         "Compiling the CHM documentation");
      if (auto failure = fs.storage_failure())
        stats.chm = std::unexpected(one_line(*failure));
    }
  }
  chm.reset();

  kestrine::log::debug(kLogTarget, "{}", describe(stats));
  if (!stats.failure())
    events(DocgenEvent::Finished{"Building", workspace.project().title,
                                 std::chrono::steady_clock::now() - start});
  return stats;
}

} // namespace quillstone::docgen

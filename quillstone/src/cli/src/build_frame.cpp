/*
 * Carries one documentation build from the parsed command to its result. `run_with_renderers`
 * loads the manifest, settles thread count, theme, format and progress length, and packs them with
 * the event sender into a `BuildJob`. The job moves to a worker thread, where `work` creates the
 * workspace, generates the output and may open it, while the calling thread reports the events.
 * The reporter's loop ends only when the sender is gone, so `work` releases it before the
 * workspace.
 */
#include "quillstone/cli/build_frame.h"

#include <optional>

#include "kestrine/platform/program_location.h"
#include "support/log.h"
#include "quillstone/cli/jobs.h"
#include "quillstone/cli/process_end.h"
#include "quillstone/cli/runner.h"
#include "quillstone/cli/viewer.h"
#include "quillstone/docgen/generate.h"
#include "quillstone/manifest/load.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::cli::build {

using docgen::DocgenEvent;

inline constexpr std::string_view kLogTarget = "quillstone::cli::build";

namespace {

// An output counts only when it holds a `T` and is active; an inactive one is treated like a
// missing one.
template <class T> bool has_active(const manifest::DocProject &project) {
  for (const manifest::Output &output : project.outputs.output) {
    const T *o = std::get_if<T>(&output);
    if (o && o->active)
      return true;
  }
  return false;
}

// Shows the produced file; a failure is a warning of the run, which goes on.
void open_produced(const docgen::BuildStats &stats, OutputFormat format,
                   const EventSender &events) {
  // Without a path for the chosen kind there is nothing to show, and the call ends without a
  // warning.
  auto path = stats.output_path(format == OutputFormat::Chm);
  if (!path)
    return;
  auto shown = show_output_file(*path);
  if (shown)
    return;
  std::string text = shown.error().display_chain();
  // Logged before the event is sent, because the send moves the text away.
  kestrine::log::error(kLogTarget, "{}", text);
  events.send(DocgenEvent::Warning{std::move(text)});
}

} // namespace

// An explicit format decides alone, whatever the project lists. Otherwise an active CHM output
// wins over an active HTML one, since its total already contains the HTML ticks. With no active
// output only the analysis ticks remain.
uint64_t progress_total(const manifest::DocProject &project, std::optional<OutputFormat> format) {
  constexpr uint64_t kHtml = kAnalysisTicks + kTopicTicks;
  constexpr uint64_t kChm = kHtml + kCompileTicks;
  if (format)
    return *format == OutputFormat::Chm ? kChm : kHtml;
  if (has_active<manifest::ChmOutput>(project))
    return kChm;
  if (has_active<manifest::HtmlOutput>(project))
    return kHtml;
  return kAnalysisTicks;
}

// The outer optional says whether to open at all, the inner one which format. An `open` without a
// format follows `output_format`: with Chm there the result is Chm, with nothing there it is Html.
// A dry run opens nothing.
std::optional<OutputFormat> format_to_open(const BuildCmd &cmd) {
  if (!cmd.open || cmd.dry_run)
    return std::nullopt;
  if (*cmd.open)
    return **cmd.open;
  return cmd.output_format.value_or(OutputFormat::Html);
}

kestrine::Result<docgen::BuildStats> work(BuildJob job, const docgen::RendererFactory &renderers) {
  job.events.send(DocgenEvent::Start{"Building", job.project_path});
  // Declared outside the block so that it outlives `created` and can be released at a chosen point
  // below.
  std::optional<workspace::Workspace> workspace;
  {
    // `job.project` is moved from here on and must not be read again; the other fields of `job`
    // stay usable.
    auto created = workspace::Workspace::create(std::move(job.project), job.project_path,
                                                kestrine::platform::process_registry(), job.jobs);
    if (!created)
      return std::unexpected(created.error());
    workspace.emplace(std::move(*created));
  }
  auto root = kestrine::platform::running_installation_root();
  if (!root)
    return std::unexpected(root.error());

  docgen::GenerateOptions options;
  options.output_format = job.output_format;
  options.theme = job.theme;
  options.jobs = job.jobs;
  options.dry_run = job.dry_run;
  options.allow_cref_unresolved = job.allow_cref_unresolved;
  // A pointer into `job`, which lives until this function returns and so outlasts the `generate`
  // call.
  options.interrupt = &job.interrupt;
  options.installation_root = std::move(*root);
  const EventSender &sender = job.events;
  auto stats =
      docgen::generate(*workspace, options, renderers, docgen::output_fs_factory(job.dry_run),
                       [&sender](DocgenEvent e) { sender.send(std::move(e)); });
  if (!stats) {
    workspace.reset();
    return stats; // `events` goes with `job`, after the workspace
  }
  // Must precede the release of the sender, because a viewer that fails is reported as a warning
  // event.
  if (job.open)
    open_produced(*stats, *job.open, job.events);
  job.events.release(); // ends the reporter's loop before the workspace is released
  release_workspace(workspace);
  return stats;
}

kestrine::Result<docgen::BuildStats> run_with_reporter(BuildJob job,
                                                       channel::Receiver<DocgenEvent> events,
                                                       uint64_t total, bool show_bar,
                                                       const docgen::RendererFactory &renderers,
                                                       ReporterConsole console) {
  // Copied out first, since the lambda's capture moves `job` away before the settings are used.
  bool dry_run = job.dry_run;
  // Capturing `renderers` by reference is sound because the worker is joined before this call
  // returns.
  return cli::run_with_reporter(
      [job = std::move(job), &renderers]() mutable { return work(std::move(job), renderers); },
      std::move(events), ReporterSettings{"Building", total, show_bar, dry_run},
      std::move(console));
}

kestrine::Result<void> run_with_renderers(BuildCmd cmd, const docgen::RendererFactory &renderers,
                                          ReporterConsole console) {
  // Either `quiet` or a `verbose` of 1 or more turns the bar off.
  bool show_bar = !cmd.quiet && cmd.verbose == 0;
  auto loaded = manifest::load_project(cmd.manifest_path);
  if (!loaded)
    return std::unexpected(loaded.error());
  size_t jobs = env::resolve_jobs(cmd.jobs);
  // The total and the theme are read from the project before it is moved into the job below.
  uint64_t total = progress_total(loaded->project, cmd.output_format);
  Theme theme = cmd.theme.value_or(loaded->project.theme);

  InterruptFlag interrupt;
  install_interrupt_handler(interrupt);
  auto [sender, receiver] = channel::unbounded<DocgenEvent>();
  // The job takes over the only sender, so its release closes the channel. An absent `allow`
  // compares unequal to the lint and gives false.
  BuildJob job{
      .events = EventSender(std::move(sender), cmd.dry_run, cmd.quiet),
      .project_path = std::move(loaded->path),
      .project = std::move(loaded->project),
      .jobs = jobs,
      .interrupt = interrupt,
      .dry_run = cmd.dry_run,
      .theme = theme,
      .allow_cref_unresolved = cmd.allow == Lint::CrefUnresolved,
      .output_format = cmd.output_format,
      .open = format_to_open(cmd),
  };
  auto stats = run_with_reporter(std::move(job), std::move(receiver), total, show_bar, renderers,
                                 std::move(console));
  if (!stats)
    return std::unexpected(stats.error());
  // A run that came back with stats can still carry a failure in them; it becomes the error of the
  // command here. A null pointer means there was none.
  if (const kestrine::Error *failed = stats->failure())
    return std::unexpected(*failed);
  return {};
}

} // namespace quillstone::cli::build

#include "quillstone/docgen/analyze_projects.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <span>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "channel/scope.h"
#include "kestrine/analysis/doc_check.h"
#include "kestrine/db/listed_units.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/source_text.h"
#include "kestrine/incr/unwind.h"
#include "kestrine/parser/interfaces_first.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/source/line_map.h"
#include "quillstone/docgen/canceled.h"
#include "quillstone/docgen/interrupt_relay.h"
#include "quillstone/workspace/workspace.h"
#include "ordered_work.h"

namespace quillstone::docgen {
namespace {

namespace db = kestrine::db;
namespace analysis = kestrine::analysis;

// "<title>\n--> file:line:column: message", `file` the last component of `path`, line and
// column counted from 1 (`line` and `column` are 0-based).
std::string located_text(std::string_view title, std::string_view path, uint32_t line,
                         uint32_t column, std::string_view message) {
  size_t slash = path.find_last_of('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return fmt::format("{}\n--> {}:{}:{}: {}", title, file, uint64_t{line} + 1, uint64_t{column} + 1,
                     message);
}

// The warning of the first syntax error of the interface record `intf`, if it has one.
std::optional<std::string> syntax_error_text(db::Database &database, db::UnitId intf) {
  db::Shared<db::ParseState> state = database.parse_state(intf);
  if (!state)
    return std::nullopt;
  for (const kestrine::ReportedDiagnostic &reported : state->results.diagnostics) {
    if (reported.origin != kestrine::DiagnosticOrigin::Syntax || !reported.diagnostic.is_error())
      continue;
    std::string title =
        fmt::format("Unit '{}' does not parse",
                    database.unit_info_data(database.unit_data(intf).info).name.view());
    const db::SourceMapValue &map = database.unit_source_map(intf);
    if (!map)
      return fmt::format("{}\n--> {}", title, reported.diagnostic.message());
    kestrine::FileOffset at = map->resolve_offset(reported.start);
    auto file = kestrine::types::SourceFileId::from_u32(at.file.id);
    kestrine::LineCol where = database.source_file_line_map(file).map.line_col(at.offset);
    return located_text(title, database.source_file_path(file), where.line, where.column,
                        reported.diagnostic.message());
  }
  return std::nullopt;
}

// Warns once for each file of `unit` (its main file and includes) that is read in an ANSI
// code page; `seen` holds the files already looked at in this run. Gives the warnings.
void warn_ansi_files(db::Database &database, db::UnitId unit,
                     absl::flat_hash_set<db::SourceFileId> &seen, const EventCallback &events) {
  const db::SourceMapValue &map = database.unit_source_map(unit);
  if (!map)
    return;
  auto look = [&](kestrine::SourceFile file) {
    auto id = db::SourceFileId::from_u32(file.id);
    if (!seen.insert(id).second)
      return;
    if (std::optional<db::TextEncoding> ansi = db::source_file_ansi_decoding(database, id))
      events(DocgenEvent::Warning{fmt::format("Source file is not UTF-8 and is read as {}\n--> {}",
                                              db::text_encoding_name(*ansi),
                                              database.source_file_path(id))});
  };
  look(map->main_file());
  for (const kestrine::IncludeRegion &region : map->regions())
    look(region.file);
}

// One task of the analysis: the parse of a unit's interface, the check of a listed unit's
// documentation, or the point after every parse of a project (which does nothing).
struct UnitTask {
  enum class Kind : uint8_t { Parse, Check, Barrier };
  Kind kind = Kind::Parse;
  db::UnitInfoId info;
};

// What a task left. A check renders into an options record of its own, merged into the
// run's in list order.
struct UnitOutcome {
  std::exception_ptr failure; // what ended the task, rethrown in list order
  bool cancelled = false;     // `failure` is the engine's cancellation
  bool skipped = false;       // not run: the interrupt was set before it started
  db::UnitId unit;            // checked
  analysis::DocRenderOptions options;
  std::optional<std::string> syntax; // the warning of the first syntax error
  std::vector<std::string> problems; // the warnings of the documentation diagnostics
};

using UnitWork = OrderedWork<UnitTask, UnitOutcome>;

// The warnings of the documentation diagnostics of `unit`, rendering into `options`.
std::vector<std::string> check_texts(analysis::DocRenderOptions &options, db::Database &database,
                                     db::UnitId unit) {
  std::vector<std::string> texts;
  for (const analysis::DocDiagnostic &problem :
       analysis::doc::check_unit_docs(options, database, unit))
    texts.push_back(problem_text(database.source_file_path(problem.file), problem.line,
                                 problem.column, problem.message));
  return texts;
}

// What every task reads; shared by the threads, never written while they run.
struct TaskContext {
  bool implementation = false;
  const analysis::DocRenderOptions *blank = nullptr; // the run's options before any check
  const InterruptFlag *interrupt = nullptr;
};

// Runs `slot`'s task on `database`, the handle of the calling thread.
void run_task(UnitWork::Slot &slot, db::Database &database, const TaskContext &cx) {
  UnitOutcome &out = slot.outcome;
  if (interrupted(cx.interrupt)) {
    out.skipped = true;
    return;
  }
  // The boundary of one task: what ends it goes to the consumer, which rethrows it where
  // the units' order reaches it.
  try {
    if (slot.task.kind == UnitTask::Kind::Barrier)
      return;
    if (slot.task.kind == UnitTask::Kind::Parse) {
      (void)database.unit(slot.task.info);
      return;
    }
    db::UnitId intf = database.unit(slot.task.info);
    out.unit = cx.implementation
                   ? database.unit_module_data(db::unit_module_of(database, slot.task.info)).unit
                   : intf;
    out.options = *cx.blank;
    out.problems = check_texts(out.options, database, out.unit);
    out.syntax = syntax_error_text(database, intf);
  } catch (const kestrine::incr::Cancelled &) {
    out.failure = std::current_exception();
    out.cancelled = true;
  } catch (...) {
    out.failure = std::current_exception();
  }
}

// Adds what one unit's check rendered to the run's record, as if the check had rendered
// into it.
void merge_rendered(analysis::DocRenderOptions &into, analysis::DocRenderOptions &&from) {
  for (auto &[sym, entry] : from.docs)
    into.docs.insert_or_assign(sym, std::move(entry));
  into.excluded.insert(from.excluded.begin(), from.excluded.end());
  for (analysis::ImageRef &image : from.images)
    into.images.push_back(std::move(image));
  for (auto &[target, source] : from.image_targets)
    into.image_targets.insert_or_assign(target, std::move(source));
}

// A project of the group as the producer planned it: its listed units, and where its
// tasks begin in the work list (the parses and the point after them, then one check per
// readable listed unit).
struct PlannedProject {
  db::PackageId package;
  std::string main_source;
  std::vector<db::ListedUnit> listed;
  size_t first_parse = 0;
  size_t first_check = 0;
};

// What one analysis of the group works with; the caller owns every member.
struct GroupRun {
  db::Database &database;
  /// Snapshots of `database`, one thread each; none to run every task on this thread.
  std::span<const std::unique_ptr<db::Database>> workers;
  bool implementation;
  const db::DocVisibility &visibility;
  TypeRelations relations;
  const EventCallback &events;
  const InterruptFlag *interrupt; // may be null
  const std::vector<db::ProjectId> &projects;
};

// The producer: every project's listed units, the interfaces in the order that keeps the
// parses shallow, then the checks. Records each project's listed units in `result`.
std::vector<PlannedProject> plan_tasks(const GroupRun &run, UnitWork &work,
                                       ProjectAnalysis &result) {
  db::Database &database = run.database;
  std::vector<PlannedProject> plans;
  absl::flat_hash_map<db::UnitInfoId, uint32_t> parse_tasks; // unit -> the task that parses it
  for (db::ProjectId project : run.projects) {
    if (interrupted(run.interrupt))
      break;
    PlannedProject &plan = plans.emplace_back();
    plan.package = database.project_package(project);
    plan.main_source = database.source_file_path(database.project_data(project).main_source);
    plan.listed = db::listed_units(database, plan.package);
    std::vector<db::UnitInfoId> roots;
    for (const db::ListedUnit &listed : plan.listed)
      if (listed.info)
        roots.push_back(*listed.info);
    result.listed_units.insert_or_assign(plan.package, roots);
    // Interfaces deepest first: a long chain of units using one another then costs no
    // stack in proportion to its length. The checks wait for all the parses.
    std::vector<kestrine::InterfaceStep> order =
        kestrine::interfaces_first_order(database, roots, run.implementation);
    plan.first_parse = work.size();
    // A unit that an earlier project parses already (the units of a package that
    // others require) is waited for, not parsed again: a second task would only hold
    // a worker until the first is done.
    std::vector<uint32_t> task_of(order.size()); // step -> the task that parses its unit
    std::vector<uint32_t> after;
    for (size_t k = 0; k < order.size(); ++k) {
      auto [known, fresh] = parse_tasks.try_emplace(order[k].info, 0);
      if (fresh) {
        after.clear();
        for (uint32_t earlier : order[k].after)
          after.push_back(task_of[earlier]);
        known->second =
            static_cast<uint32_t>(work.push(UnitTask{UnitTask::Kind::Parse, order[k].info}, after));
      }
      task_of[k] = known->second;
    }
    uint32_t parsed =
        static_cast<uint32_t>(work.push(UnitTask{UnitTask::Kind::Barrier, {}}, task_of));
    plan.first_check = parsed + 1;
    for (db::UnitInfoId info : roots)
      work.push(UnitTask{UnitTask::Kind::Check, info}, {&parsed, 1});
  }
  work.close();
  return plans;
}

// Adds the outcome of one unit's check to the run's record and sends its problems.
void record_check(const GroupRun &run, UnitOutcome &out, ProjectAnalysis &result) {
  db::Database &database = run.database;
  // Image targets are made unique over the whole run: a check that took one after
  // others were taken renders again here, into the run's record.
  if (!out.options.image_targets.empty() && !result.options.image_targets.empty())
    out.problems = check_texts(result.options, database, out.unit);
  else
    merge_rendered(result.options, std::move(out.options));
  if (run.relations == TypeRelations::Record) {
    db::walk_symbols_documented_members(database, out.unit, result.base_types, run.visibility);
    db::walk_symbols_documented(database, out.unit, result.member_impls, run.visibility);
  }
  ++result.units;
  if (out.syntax) {
    run.events(DocgenEvent::Warning{std::move(*out.syntax)});
    ++result.problems;
  }
  for (std::string &problem : out.problems)
    run.events(DocgenEvent::Warning{std::move(problem)});
  result.problems += out.problems.size();
  out = UnitOutcome{}; // what the merge left is not needed again
}

// The analysis proper; the engine's cancellation passes through it. The units' tasks run
// on the workers, or on this thread when there are none; this thread consumes their
// outcomes in list order. A parse starts once the parses of the units it imports are
// done, a check once every parse of its project is: no task nests the parse of an import
// that another task is to make.
kestrine::Result<void> analyze_group(const GroupRun &run, ProjectAnalysis &result) {
  db::Database &database = run.database;
  const InterruptFlag *interrupt = run.interrupt;
  const analysis::DocRenderOptions blank = result.options;
  const TaskContext cx{run.implementation, &blank, interrupt};
  UnitWork work;
  return channel::scope([&](channel::Scope &scope) -> kestrine::Result<void> {
    std::vector<channel::ScopedThread<void>> threads;
    for (const std::unique_ptr<db::Database> &worker : run.workers)
      threads.push_back(scope.spawn([&work, &cx, handle = worker.get()] {
        while (UnitWork::Slot *slot = work.take()) {
          run_task(*slot, *handle, cx);
          work.finish(*slot);
        }
      }));
    // However this ends, the workers take no further task, so the scope can join them.
    struct StopOnExit {
      UnitWork &work;
      ~StopOnExit() { work.stop(); }
    } stop_on_exit{work};

    // A task failed: stop the workers, and rethrow the first failure in list order that
    // is not a cancellation (a fault on one worker reaches the others that wait for it
    // as a cancellation), else this one.
    auto fail = [&](UnitWork::Slot &slot) -> kestrine::Result<void> {
      if (slot.outcome.skipped || interrupted(interrupt))
        return std::unexpected(canceled());
      work.stop();
      for (const std::unique_ptr<db::Database> &worker : run.workers)
        worker->request_cancellation();
      for (channel::ScopedThread<void> &thread : threads)
        (void)thread.join();
      if (slot.outcome.cancelled)
        for (UnitWork::Slot &other : work.slots())
          if (other.done && other.outcome.failure && !other.outcome.cancelled)
            std::rethrow_exception(other.outcome.failure);
      std::rethrow_exception(slot.outcome.failure);
    };
    // Without workers this thread runs every task; with them it only consumes.
    const bool help = run.workers.empty();
    auto run_here = [&](UnitWork::Slot &slot) { run_task(slot, database, cx); };

    std::vector<PlannedProject> plans = plan_tasks(run, work, result);
    absl::flat_hash_set<db::SourceFileId> ansi_seen; // the files looked at for their encoding

    // The consumer, in group order and the order each main source lists its units.
    for (PlannedProject &plan : plans) {
      if (interrupted(interrupt))
        return std::unexpected(canceled());
      run.events(
          DocgenEvent::Parsing{database.package_data(plan.package).name.str(), plan.main_source});
      for (size_t i = plan.first_parse; i < plan.first_check; ++i) {
        UnitWork::Slot *slot = work.await(i, help, run_here);
        if (!slot)
          return std::unexpected(canceled());
        if (slot->outcome.failure || slot->outcome.skipped)
          return fail(*slot);
      }
      size_t next = plan.first_check;
      for (const db::ListedUnit &listed : plan.listed) {
        if (interrupted(interrupt))
          return std::unexpected(canceled());
        if (!listed.info) {
          run.events(DocgenEvent::Warning{
              unreadable_unit_text(listed.name.view(), listed.path, listed.unreadable)});
          ++result.problems;
          continue;
        }
        UnitWork::Slot *slot = work.await(next++, help, run_here);
        if (!slot)
          return std::unexpected(canceled());
        if (slot->outcome.failure || slot->outcome.skipped)
          return fail(*slot);
        db::UnitId checked = slot->outcome.unit;
        record_check(run, slot->outcome, result);
        warn_ansi_files(database, database.unit(*listed.info), ansi_seen, run.events);
        if (checked != database.unit(*listed.info))
          warn_ansi_files(database, checked, ansi_seen, run.events);
      }
    }
    // Ctrl-C during the last unit stops the run as it does before the others.
    if (interrupted(interrupt))
      return std::unexpected(canceled());
    return {};
  });
}

} // namespace

std::string problem_text(std::string_view path, uint32_t line, uint32_t column,
                         std::string_view message) {
  return located_text("Bad XML documentation comment", path, line, column, message);
}

std::string unreadable_unit_text(std::string_view unit, std::string_view path,
                                 std::string_view reason) {
  return fmt::format("Unit '{}' cannot be read\n--> {}: {}", unit, path, reason);
}

kestrine::Result<ProjectAnalysis>
analyze_projects(analysis::Analysis &snapshot, const workspace::Workspace &workspace,
                 bool allow_cref_unresolved, const EventCallback &events,
                 const InterruptFlag *interrupt, size_t jobs, TypeRelations relations) {
  auto start = std::chrono::steady_clock::now();
  db::Database &database = snapshot.db();
  ProjectAnalysis result;
  result.options = analysis::DocRenderOptions()
                       .with_cref_resolution()
                       .with_allow_cref_unresolved(allow_cref_unresolved)
                       .with_image_file_checks()
                       .with_malformed_as_text();
  const manifest::DocProject &project_file = workspace.project();
  const bool implementation = project_file.show_implementation_section;
  const db::DocVisibility visibility{
      project_file.show_private_members, project_file.show_protected_members,
      [&options = result.options](db::SymId sym) { return options.is_excluded(sym); }};

  std::vector<db::ProjectId> projects = database.project_group().projects;
  result.projects = projects.size();
  events(DocgenEvent::Analyzing{result.projects});
  {
    // The snapshots of the workers, none for one job; this thread works on the run's own.
    std::vector<std::unique_ptr<db::Database>> workers;
    for (size_t i = 0; jobs > 1 && i < std::min(jobs, kMaxAnalysisJobs); ++i)
      workers.push_back(std::unique_ptr<db::Database>(new db::Database(database.snapshot())));
    std::vector<kestrine::incr::Database *> handles{&database};
    for (const std::unique_ptr<db::Database> &worker : workers)
      handles.push_back(worker.get());
    InterruptRelay relay(interrupt, std::move(handles));
    try {
      const GroupRun run{database,  workers, implementation, visibility,
                         relations, events,  interrupt,      projects};
      if (auto done = analyze_group(run, result); !done)
        return std::unexpected(done.error());
    } catch (const kestrine::incr::Cancelled &) {
      if (!interrupted(interrupt))
        throw; // not ours: the boundary of the thread reports it
      return std::unexpected(canceled());
    }
  }
  events(DocgenEvent::Analyzed{result.projects, result.units,
                               std::chrono::steady_clock::now() - start});
  return result;
}

} // namespace quillstone::docgen

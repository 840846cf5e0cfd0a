// The analysis half of a documentation run: every unit of every project of the
// workspace, its documentation comments checked, each problem reported as a warning.
//
//   auto snapshot = workspace.analysis();
//   auto analysis = analyze_projects(snapshot, workspace, /*allow_cref_unresolved=*/false,
//                                    [&](DocgenEvent e) { sender.send(std::move(e)); },
//                                    &interrupt);
//   // events of the sample: Analyzing 2 projects, Parsing AcmeCore (...), Warning "Bad XML
//   // documentation comment\n--> Acme.Geometry.Shapes.pas:148:39: Cref unresolved
//   // 'TShapeRenderer.Paint'", a Warning for Polygons, the same for SampleApp (...),
//   // Analyzed 2 projects (12 units) in 80 ms
//   analysis->problems   -> 4
//
// `check` uses it alone; `build` goes on from its result to the table of contents and
// the renderers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/doc_render_options.h"
#include "kestrine/db/unit_walks.h"
#include "support/error.h"
#include "quillstone/docgen/docgen_event.h"
#include "quillstone/docgen/interrupt_flag.h"

namespace quillstone::workspace {
class Workspace;
}

namespace quillstone::docgen {

/// Where the events of a run go; may be called from several threads.
using EventCallback = std::function<void(DocgenEvent)>;

/// The units each project's main source lists with a file that could be read, in listed
/// order, by package: what the analysis found, so that the tables of contents need not
/// ask the disk again.
using ListedUnitInfos =
    absl::flat_hash_map<kestrine::types::PackageId, std::vector<kestrine::types::UnitInfoId>>;

/// What the analysis leaves for the rest of the run.
struct ProjectAnalysis {
  /// The options the comments were checked with (cref resolution on, the cref_unresolved
  /// allowance as given), holding what the checks rendered.
  kestrine::analysis::DocRenderOptions options;
  /// Base types and listed interfaces of every documented type, generic instances mapped
  /// to their origins.
  kestrine::db::MemberMap base_types = kestrine::db::MemberMap::new_substituting();
  /// For every documented class, which of its members implements which interface member.
  kestrine::db::MemberMap member_impls;
  /// The listed units of every project of the group.
  ListedUnitInfos listed_units;
  uint64_t projects = 0; // of the project group
  uint64_t units = 0;    // checked
  uint64_t problems = 0; // documentation diagnostics, of all units
};

/// The warning text of one documentation problem: "Bad XML documentation comment", a line
/// break and "--> file:line:column: message", with `file` the last component of the path
/// and line and column counted from 1 (`line` and `column` are 0-based).
std::string problem_text(std::string_view path, uint32_t line, uint32_t column,
                         std::string_view message);

/// The warning text of a unit that a project lists with a file that cannot be read:
/// "Unit 'A' cannot be read", a line break and "--> <path>: <reason>".
std::string unreadable_unit_text(std::string_view unit, std::string_view path,
                                 std::string_view reason);

/// Whether an analysis records the documented types' relations (`base_types` and
/// `member_impls` of its result): the pages need them, a check alone does not.
enum class TypeRelations : uint8_t { Record, Skip };

/// The most threads one analysis runs on, whatever `jobs` asks.
inline constexpr size_t kMaxAnalysisJobs = 64;

/// Checks the documentation of every unit of every project of the project group of
/// `snapshot` (taken from `workspace`), in group order, the units of a project in the
/// order its main source lists them; the implementation parts too when the project file
/// asks to show them. Records the documented types' relations with the project file's
/// visibility options unless `relations` skips them (they then stay empty). Sends Analyzing, then
/// per project Parsing and one Warning per problem, then Analyzed. A problem is a documentation
/// diagnostic, a listed unit whose file cannot be read ("Unit 'A' cannot be read") or the first
/// syntax error of a unit's interface ("Unit 'A' does not parse\n--> A.pas:5:15: E2029 ..."); each
/// counts once in `problems`. Fails with `canceled()` when `interrupt` (may be null) is set before
/// a project or a unit, during a unit (the engine's queries are cancelled, see `InterruptRelay`) or
/// after the last one; problems never make it fail.
///
/// With `jobs` above 1 the units are parsed and checked on `jobs` worker threads (at most
/// kMaxAnalysisJobs), each on a snapshot of `snapshot`'s database, while this thread
/// merges their outcomes in order; with 1, on this thread. The events and the result are
/// the same for every `jobs`. A fault in a unit's analysis is rethrown
/// here after the workers have stopped: the first, in list order, that is not the
/// engine's cancellation.
kestrine::Result<ProjectAnalysis> analyze_projects(kestrine::analysis::Analysis &snapshot,
                                                   const workspace::Workspace &workspace,
                                                   bool allow_cref_unresolved,
                                                   const EventCallback &events,
                                                   const InterruptFlag *interrupt, size_t jobs = 1,
                                                   TypeRelations relations = TypeRelations::Record);

} // namespace quillstone::docgen

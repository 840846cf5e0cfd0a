// The entry to code analysis: `AnalysisHost` owns the project database into which the
// project model is fed, and `Analysis` is a read-only snapshot of it taken for one
// request or one documentation run.
//
//   AnalysisHost host;
//   host.db().set_project_group(...);                 // inputs are set on the host only
//   Analysis a = host.snapshot();
//   std::optional<ProjectId> p = a.project_of_file(file);
//   Result<FileOffset> at = a.file_offset({*p, file, 12, 4});   // line 13, column 5
//
// A snapshot copies no data. Setting an input on the host makes queries running in
// existing snapshots stop with the engine's cancellation, and waits until they are
// dropped: drop every snapshot before writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrine/analysis/cursor_target.h"
#include "kestrine/db/database.h"
#include "kestrine/source/source_pos.h"
#include "support/error.h"

namespace kestrine::completion {
struct CompletionConfig;
struct CompletionEntry;
} // namespace kestrine::completion

namespace kestrine::analysis {

/// A position by line and byte column, both 0-based, in a file seen from a project.
struct LinePosition {
  types::ProjectId project;
  types::SourceFileId file;
  uint32_t line = 0;
  uint32_t column = 0;
};

/// A position by byte offset in a file seen from a project (which project's parse of the
/// file is asked).
struct OffsetPosition {
  types::ProjectId project;
  types::SourceFileId file;
  uint32_t offset = 0;
};

class Analysis;

class AnalysisHost {
public:
  /// A host with a fresh database built with the parser's parse queries.
  AnalysisHost();
  AnalysisHost(const AnalysisHost &) = delete;
  AnalysisHost &operator=(const AnalysisHost &) = delete;

  /// The database the inputs are set on.
  db::Database &db() { return db_; }
  /// A snapshot for one request or run; it must be dropped before the next write.
  Analysis snapshot();

private:
  db::Database db_;
};

class Analysis {
public:
  explicit Analysis(AnalysisHost &host) : db_(host.db().snapshot()) {}
  Analysis(const Analysis &) = delete;
  Analysis &operator=(const Analysis &) = delete;

  /// The snapshot's database: every query is asked through it.
  db::Database &db() { return db_; }

  /// The offset of (line, column): the line's start plus the column, which is not checked
  /// against the line's length. Fails for a line beyond the file's last.
  Result<FileOffset> file_offset(const LinePosition &position);
  const std::string &file_path(types::SourceFileId file) { return db_.source_file_path(file); }
  /// The first project of the open group, in group order, that owns `file`: as its main
  /// source, as its package's main source, or as the source of one of its package's units.
  std::optional<types::ProjectId> project_of_file(types::SourceFileId file);
  /// Whether `project` owns `file` in the sense of `project_of_file`.
  bool project_contains_file(types::ProjectId project, types::SourceFileId file);
  // Requests at the cursor the caller set on the host before taking the snapshot (see
  // cursor_requests.h): of the position they read the project and the file, the offset
  // is the cursor's. The engine's cancellation propagates.

  /// The hover text of the symbol at the cursor (cursor mode Hover, see hover.h); none
  /// when there is none.
  std::optional<std::string> hover(const OffsetPosition &position);

  /// The declaration of the symbol at the cursor, for both definition and type
  /// definition; empty when there is none.
  std::vector<DefinitionTarget> definition(const OffsetPosition &position);
  /// The type-hierarchy item of the symbol at the cursor (cursor mode TypeHierarchy);
  /// none when there is none.
  std::optional<NavigationItem> prepare_type_hierarchy(const OffsetPosition &position);
  /// The completion entries at the cursor with the caller's switches.
  std::vector<completion::CompletionEntry> completions(const OffsetPosition &position,
                                                       const completion::CompletionConfig &options);

private:
  db::Database db_;
};

inline Analysis AnalysisHost::snapshot() { return Analysis(*this); }

} // namespace kestrine::analysis

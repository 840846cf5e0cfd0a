/*
 * Carries out the editor requests that load, save, check and format documentation. Each operation
 * first resolves its document or scope to project and file pairs, returning an error if that
 * fails, then takes the analysis snapshot whose database it works from until it returns. Loading
 * writes a page to disk and answers null, while saving and formatting leave the sources alone and
 * answer with a workspace edit. Checking and formatting walk whole units, so they group their
 * results by the file a comment lies in, which need not be a file the scope named.
 */
#include "quillstone/server/editor_operations.h"

#include <filesystem>
#include <cstring>
#include <system_error>
#include <unistd.h>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "kestrine/analysis/doc_check.h"
#include "kestrine/analysis/doc_render.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/unit_walks.h"
#include "support/write_all.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "quillstone/server/editor.h"
#include "quillstone/transform/text_document_edits.h"

namespace quillstone::server {

namespace fs = std::filesystem;
namespace analysis = kestrine::analysis;
namespace db = kestrine::db;
namespace types = kestrine::types;
using kestrine::Error;
using kestrine::Result;
using kestrine::server::FileRef;
using kestrine::server::ServerState;

Error project_not_found(const whatwg_url::Url &uri) {
  return Error::format("Project not found: {}", uri.href());
}

namespace {

// `suffix` must be given in lower case, since only the characters of `s` are folded, and only
// ASCII letters. For `Page.HTM` and `.htm` the comparison starts at index 8 - 4 = 4 and folds `H`,
// `T` and `M` before comparing.
bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size())
    return false;
  for (size_t i = 0; i < suffix.size(); ++i) {
    char a = s[s.size() - suffix.size() + i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a - 'A' + 'a');
    if (a != suffix[i])
      return false;
  }
  return true;
}

// Whether `path` names a file that a project of the open group reads: its project file,
// its main source, or a source file it contains.
bool is_workspace_source(db::Database &db, const fs::path &path) {
  // Passing an error code keeps the filesystem calls below from throwing; a failed query counts as
  // "not the same file".
  std::error_code ec;
  // Accepts a null id, which matches nothing, so a project without a project file or main source
  // needs no check of its own. Only `other` is normalized here: `path` has to arrive in lexically
  // normal form, as `checked_output_path` passes it.
  auto same = [&](types::SourceFileId file) {
    if (!file)
      return false;
    // Comparing the text first also catches a source that is not on disk at the moment, which the
    // check by file identity below cannot do.
    fs::path other = fs::path(db.source_file_path(file)).lexically_normal();
    if (other == path)
      return true;
    // Catches one file reached by two spellings, such as through a symbolic link. `equivalent`
    // needs existing files, hence the two `exists` tests before it.
    return fs::exists(other, ec) && fs::exists(path, ec) && fs::equivalent(other, path, ec);
  };
  for (types::ProjectId project : db.project_group().projects) {
    const db::Project &p = db.project_data(project);
    if (same(p.file) || same(p.main_source))
      return true;
    for (types::SourceFileId file : db.project_contained_source_files(project))
      if (same(file))
        return true;
  }
  return false;
}

// The page goes into a temporary file beside the target, which then replaces it whole.
Result<void> write_page(const fs::path &target, std::string_view page) {
  std::error_code ec;
  // Folders that already exist are no error, so this runs whether or not the target's folder is
  // there.
  fs::create_directories(target.parent_path(), ec);
  if (ec)
    return kestrine::fail("{}", ec.message());
  // Keeping the temporary file in the target's own folder keeps both on one file system in the
  // ordinary case, which a rename requires. `+=` appends to the file name where `/=` would add a
  // path component: `page.html` in process 42 becomes `page.html.42.tmp`.
  fs::path temp = target;
  temp += fmt::format(".{}.tmp", ::getpid());
  ::unlink(temp.c_str()); // left by an earlier run of this process id
  // A nonzero result is an errno value, which `strerror` turns into the message.
  if (int code = kestrine::write_then_rename(temp.string(), target.string(), page); code != 0)
    return kestrine::fail("Failed to write '{}': {}", target.string(), std::strerror(code));
  return {};
}

// The output path of a load, checked before any work is done.
Result<fs::path> checked_output_path(db::Database &db, std::string_view text) {
  fs::path path(text);
  // Tested on the path as given, before normalizing. A relative path would depend on the server's
  // working directory, which the client does not choose.
  if (text.empty() || !path.is_absolute())
    return kestrine::fail("The output path must be absolute: `{}`", text);
  // From here on the normalized path is used, and it is also what the caller writes to:
  // `/out/../docs/a.html` is checked and written as `/docs/a.html`. The messages still quote the
  // client's own text.
  path = path.lexically_normal();
  if (!ends_with_ignoring_case(path.string(), ".html") &&
      !ends_with_ignoring_case(path.string(), ".htm"))
    return kestrine::fail("The output path must name an .html or .htm file: `{}`", text);
  std::error_code ec;
  if (fs::is_directory(path, ec))
    return kestrine::fail("The output path is a folder: `{}`", text);
  if (!path.has_parent_path() || path.parent_path() == path)
    return kestrine::fail("The output path has no folder: `{}`", text);
  // Comes last because it may query the disk for every source of every project, while the tests
  // above are cheap. It keeps a page from replacing a file the projects are built from.
  if (is_workspace_source(db, path))
    return kestrine::fail("The output path is a source file of the workspace: `{}`", text);
  return path;
}

// The files a scope names, each with its project, in scope order; documents are
// resolved and projects found before the request's snapshot is taken.
Result<std::vector<FileRef>> scope_files(ServerState &state, const Scope &scope) {
  std::vector<FileRef> files;
  // Alternative 1 of a scope holds documents and alternative 0 holds projects. The first entry
  // that cannot be resolved fails the whole request, so no caller works on part of a scope.
  if (const auto *documents = std::get_if<1>(&scope)) {
    for (const auto &document : *documents) {
      auto file = state.project_file_for_uri(document);
      if (!file)
        return std::unexpected(file.error());
      files.push_back(*file);
    }
    return files;
  }
  std::vector<types::ProjectId> projects;
  for (const auto &project : std::get<0>(scope)) {
    std::optional<types::ProjectId> found =
        kestrine::server::find_project_by_uri(state, project.uri);
    if (!found)
      return std::unexpected(project_not_found(project.uri));
    projects.push_back(*found);
  }
  // Needed only to list the files. It is released when this function returns, before the caller
  // takes the snapshot it works with; the ids in `files` are what carries over.
  auto snapshot = state.analysis();
  for (types::ProjectId project : projects)
    for (types::SourceFileId file : snapshot.db().project_contained_source_files(project))
      files.emplace_back(project, file);
  return files;
}

} // namespace

Result<json> load_documentation(ServerState &state, LoadDocumentationParams params) {
  auto file = state.project_file_for_uri(params.text_document);
  if (!file)
    return std::unexpected(file.error());
  auto snapshot = state.analysis();
  // Runs before the page is generated, so a bad output path costs no rendering and touches no
  // file.
  auto target = checked_output_path(snapshot.db(), params.output_path);
  if (!target)
    return std::unexpected(target.error());
  auto page = editor::generate_page(snapshot, file->first, file->second, params.element_id,
                                    params.mode, params.layout);
  if (!page)
    return std::unexpected(page.error());
  if (auto written = write_page(*target, *page); !written)
    return std::unexpected(written.error());
  // The page travels through the output file, so a null answer is the sign that the file is
  // complete.
  return json(nullptr);
}

Result<json> save_documentation(ServerState &state, SaveDocumentationParams params) {
  auto file = state.project_file_for_uri(TextDocumentIdentifier{params.text_document.uri});
  if (!file)
    return std::unexpected(file.error());
  auto snapshot = state.analysis();
  auto saved = editor::build_save_edits(snapshot, file->first, file->second, params.element_id,
                                        std::move(params.html), params.is_summary,
                                        params.format.max_width, params.format.line_ending);
  if (!saved)
    return std::unexpected(saved.error());
  kestrine::server::TextDocumentEdit edit{{params.text_document.uri, std::nullopt},
                                          std::move(saved->edits)};
  // The edits may belong to another file than the requested one, for instance when the element's
  // comment lies elsewhere. The client's version number describes only the requested document, so
  // it is attached only when the two files agree; otherwise the version stays unset.
  if (saved->file == file->second) {
    edit.text_document.version = params.text_document.version;
  } else {
    // Another file than the request's: the server holds no version of it.
    if (auto url = file_url_of_path(snapshot.db().source_file_path(saved->file)))
      edit.text_document.uri = *url;
  }
  kestrine::server::WorkspaceEdit answer;
  answer.document_changes.push_back(std::move(edit));
  return kestrine::server::write(answer);
}

Result<json> check_documentation(ServerState &state, CheckDocParams params) {
  auto files = scope_files(state, params.scope);
  if (!files)
    return std::unexpected(files.error());
  auto snapshot = state.analysis();
  db::Database &db = snapshot.db();
  analysis::DocRenderOptions options = analysis::DocRenderOptions().with_cref_resolution();
  std::vector<DocumentDiagnostic> grouped;
  // Maps a file to its slot in `grouped`. Slots are handed out at a file's first diagnostic, so
  // the answer keeps the order of discovery and leaves out files without diagnostics.
  absl::flat_hash_map<types::SourceFileId, size_t> index;
  for (const auto &[project, file] : *files) {
    types::UnitId unit = editor::whole_unit(db, project, file);
    if (!unit)
      continue;
    for (analysis::DocDiagnostic &d : analysis::doc::check_unit_docs(options, db, unit)) {
      // The current size is the slot a new file would get: the first file gets 0, the second 1,
      // and a known file keeps its old slot because `try_emplace` does not overwrite.
      auto [it, added] = index.try_emplace(d.file, grouped.size());
      if (added) {
        std::optional<whatwg_url::Url> url = file_url_of_path(db.source_file_path(d.file));
        // The record cannot hold an absent URL, so a path without one is reported under this root
        // URL and its messages still reach the client.
        if (!url)
          url = *whatwg_url::Url::parse("file:///");
        grouped.push_back(DocumentDiagnostic{TextDocumentIdentifier{std::move(*url)}, {}});
      }
      // A diagnostic carries a single position, so its range is empty, with start and end equal.
      kestrine::server::Position at{d.line, d.column};
      grouped[it->second].diagnostics.push_back(DocDiagnostic{{at, at}, std::move(d.message)});
    }
  }
  json answer = write(grouped);
  return answer;
}

Result<json> format_documentation(ServerState &state, FormatDocParams params) {
  auto files = scope_files(state, params.scope);
  if (!files)
    return std::unexpected(files.error());
  auto snapshot = state.analysis();
  db::Database &db = snapshot.db();
  std::vector<FileEdits> collected;
  absl::flat_hash_map<types::SourceFileId, size_t> index;
  // A comment is formatted once per request, however many units or symbols reach it.
  absl::flat_hash_set<std::pair<uint32_t, uint32_t>> formatted;
  absl::flat_hash_set<types::UnitId> units;
  for (const auto &[project, file] : *files) {
    types::UnitId unit = editor::whole_unit(db, project, file);
    // Several files of a scope can lead to the same unit. The insert fails for a unit already
    // seen, which saves a second walk.
    if (!unit || !units.insert(unit).second)
      continue;
    const auto &comments = db.unit_data(unit).doc_comments;
    db::walk_symbols(db, unit, [&](types::SymId sym) {
      if (!comments.contains(sym) || (db.sym_data(sym).flags & types::kSymUnitEnumCopy) != 0)
        return;
      std::optional<analysis::doc::SymComment> comment =
          analysis::doc::read_sym_comment(db, unit, sym);
      if (!comment)
        return;
      // File and start offset identify a comment. It is marked before its edit is computed, so a
      // comment that cannot be formatted is not tried again from another symbol or unit.
      if (!formatted.insert({comment->start.file.id, comment->start.offset}).second)
        return;
      types::SourceFileId comment_file = types::SourceFileId::from_u32(comment->start.file.id);
      auto [it, added] = index.try_emplace(comment_file, collected.size());
      if (added)
        collected.push_back(FileEdits{comment_file, {}});
      auto edits = editor::doc_comment_edit(db, unit, sym, comment->text, false,
                                            params.format.max_width, params.format.line_ending);
      // A comment that yields no edits is passed over and the walk goes on, so one failure does
      // not cost the request its other edits.
      if (!edits)
        return;
      for (kestrine::server::TextEdit &e : *edits) {
        // Drops edits that would replace text with itself. If the old text cannot be read, the
        // edit is kept.
        if (auto old = editor::text_in_range(db, comment_file, e.range); old && *old == e.new_text)
          continue; // already in shape
        // Goes through the slot number, because `collected` grows during the walk and a reference
        // held across that could dangle.
        collected[it->second].edits.push_back(std::move(e));
      }
    });
  }
  kestrine::server::WorkspaceEdit answer;
  answer.document_changes = text_document_edits(db, std::move(collected));
  return kestrine::server::write(answer);
}

} // namespace quillstone::server

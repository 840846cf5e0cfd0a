// The request frame of the eight editor requests. Each operation starts the same way:
// the document (or each document and project of a scope) is resolved first, which may
// create a file's identity in the database, and only then is the request's one snapshot
// taken; it is released on every path.
#include <fmt/format.h>

#include "kestrine/server/server_state.h"
#include "quillstone/server/editor_operations.h"
#include "quillstone/server/editor_records.h"
#include "quillstone/server/element_lookup.h"
#include "quillstone/server/folding_range.h"
#include "quillstone/server/structure.h"
#include "quillstone/server/run.h"

namespace quillstone::server {

using kestrine::Error;
using kestrine::Result;
using kestrine::server::ServerState;

namespace {

/// Resolves one document, then holds the request's snapshot while `work` runs.
template <class Work>
Result<json> on_document(ServerState &state, const TextDocumentIdentifier &document, Work &&work) {
  // A document that cannot be resolved ends the request here: no snapshot is taken and `work` does
  // not run.
  auto file = state.project_file_for_uri(document);
  if (!file)
    return std::unexpected(file.error());
  auto snapshot = state.analysis();
  // The result is complete before the snapshot is released on return, so `work` must put finished
  // values into its JSON and keep nothing that points into the analysis. As `work` runs inside
  // this call, callers may capture their parameters by reference.
  return work(snapshot, *file);
}

// These strings are the method names in the protocol, so changing one breaks the clients that send
// it.
constexpr char kStructure[] = "quillStone/structure";
constexpr char kEnclosingElement[] = "quillStone/enclosingElement";
constexpr char kResolveElement[] = "quillStone/resolveElement";
constexpr char kLoad[] = "quillStone/load";
constexpr char kSave[] = "quillStone/save";
constexpr char kFoldingRange[] = "quillStone/foldingRange";
constexpr char kCheck[] = "quillStone/check";
constexpr char kFormat[] = "quillStone/format";

Result<json> structure(ServerState &s, DocumentStructureParams p) {
  return on_document(
      s, p.text_document,
      [](kestrine::analysis::Analysis &a, kestrine::server::FileRef f) -> Result<json> {
        auto nodes = structure_nodes(a, f.first, f.second);
        if (!nodes)
          return std::unexpected(std::move(nodes.error()));
        return write(*nodes);
      });
}
Result<json> enclosing_element(ServerState &s, TextDocumentPositionParams p) {
  // Lines and byte columns, whatever encoding the handshake chose.
  return on_document(
      s, p.text_document,
      [&p](kestrine::analysis::Analysis &a, kestrine::server::FileRef f) -> Result<json> {
        // The position is handed on as it arrived, with no conversion between column encodings.
        return write(to_element_info(a, f.first, f.second, p.position.line, p.position.character));
      });
}
Result<json> resolve_element(ServerState &s, ResolveElementParams p) {
  return on_document(
      s, p.text_document,
      [&p](kestrine::analysis::Analysis &a, kestrine::server::FileRef f) -> Result<json> {
        auto location = resolve_element_id(a, f.first, f.second, p.element_id);
        // An element id that leads to no location is a normal answer, null, and not an error; only
        // a failed document lookup is reported as one.
        return location ? location->serialize() : json(nullptr);
      });
}
// Does not go through `on_document`, because `load_documentation` resolves the document and takes
// the snapshot itself. The same holds for `save`, `check` and `format`; wrapping them would take a
// second snapshot inside the first.
Result<json> load(ServerState &s, LoadDocumentationParams p) {
  return load_documentation(s, std::move(p));
}
Result<json> save(ServerState &s, SaveDocumentationParams p) {
  return save_documentation(s, std::move(p));
}
Result<json> folding_range(ServerState &s, DocCommentFoldingRangeParams p) {
  return on_document(
      s, p.text_document,
      [](kestrine::analysis::Analysis &a, kestrine::server::FileRef f) -> Result<json> {
        // Starts as an array so that a file without foldable comments answers `[]` and not null.
        json ranges = json::array();
        for (const auto &r : doc_comment_folding_ranges(a, f.first, f.second))
          ranges.push_back(kestrine::server::write(r));
        return ranges;
      });
}
Result<json> check(ServerState &s, CheckDocParams p) {
  return check_documentation(s, std::move(p));
}
Result<json> format(ServerState &s, FormatDocParams p) {
  return format_documentation(s, std::move(p));
}

// Fills the writer's place in `request_handler`. The operations above already return JSON, so
// there is nothing left to convert.
json as_is(json value) { return value; }

using kestrine::server::request_handler;

// Each row ties a method name to a handler put together from a parameter reader, an operation and
// a writer. The reader's record type has to be the one the operation takes, so a mismatched pair
// should fail to compile.
const kestrine::server::MethodEntry kEditorRequests[] = {
    {kStructure, "", request_handler<read_document_structure_params, structure, as_is>},
    {kEnclosingElement, "",
     request_handler<kestrine::server::read_text_document_position_params, enclosing_element,
                     as_is>},
    {kResolveElement, "", request_handler<read_resolve_element_params, resolve_element, as_is>},
    {kLoad, "", request_handler<read_load_documentation_params, load, as_is>},
    {kSave, "", request_handler<read_save_documentation_params, save, as_is>},
    {kFoldingRange, "",
     request_handler<read_doc_comment_folding_range_params, folding_range, as_is>},
    {kCheck, "", request_handler<read_check_doc_params, check, as_is>},
    {kFormat, "", request_handler<read_format_doc_params, format, as_is>},
};

} // namespace

// Adds the whole table in one call. A new editor request needs a name, a reader, an operation and
// a row in the table, but no change here.
void register_editor_requests(kestrine::server::Router &router) { router.insert(kEditorRequests); }

} // namespace quillstone::server

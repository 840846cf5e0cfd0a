#include "kestrine/analysis/doc_check.h"

#include <absl/container/flat_hash_set.h>

#include "kestrine/analysis/doc_render.h"
#include "kestrine/db/model.h"
#include "kestrine/db/unit_walks.h"
#include "kestrine/source/line_map.h"
#include "support/log.h"

namespace kestrine::analysis::doc {

namespace {

constexpr std::string_view kResourcesFolder = "resources";

// Line `index` of `text`, lines ending at "\n" with a "\r" before it left out.
std::string_view nth_line(std::string_view text, uint32_t index) {
  for (uint32_t i = 0; i < index; ++i) {
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos)
      return {};
    text.remove_prefix(nl + 1);
  }
  text = text.substr(0, text.find('\n'));
  if (text.ends_with('\r'))
    text.remove_suffix(1);
  return text;
}

struct CheckContext {
  DocRenderOptions &options;
  db::Database &db;
  types::UnitId unit;
  std::string scratch;
  std::vector<DocDiagnostic> out;
};

// The unit whose comment map holds sym's comment: the unit itself, or its interface part
// when this unit's map lacks it.
types::UnitId comment_owner(CheckContext &cx, types::SymId sym) {
  if (cx.db.unit_data(cx.unit).doc_comments.contains(sym))
    return cx.unit;
  if (types::UnitId intf = cx.db.unit_intf(cx.unit);
      intf && cx.db.unit_data(intf).doc_comments.contains(sym))
    return intf;
  return {};
}

void check_symbol_doc(CheckContext &cx, types::SymId sym) {
  types::UnitId owner = comment_owner(cx, sym);
  if (!owner)
    return;
  std::optional<SymComment> comment = read_sym_comment(cx.db, owner, sym);
  if (!comment)
    return;
  cx.scratch.clear();
  std::vector<RenderDiagnostic> diagnostics =
      render_sym_comment(cx.options, cx.db, owner, kResourcesFolder, sym, *comment, cx.scratch);
  if (diagnostics.empty())
    return;

  types::SourceFileId file = types::SourceFileId::from_u32(comment->start.file.id);
  LineCol c0 = cx.db.source_file_line_map(file).map.line_col(comment->start.offset);
  LineMap stripped_lines(comment->text);
  for (RenderDiagnostic &d : diagnostics) {
    LineCol at = stripped_lines.line_col(d.offset);
    // What the stripping took off this line: its indentation and marker. The raw line
    // and the stripped line end alike, so their lengths differ by exactly that.
    std::string_view raw_line = nth_line(comment->raw, at.line);
    std::string_view text_line = nth_line(comment->text, at.line);
    uint32_t prefix = raw_line.size() >= text_line.size()
                          ? static_cast<uint32_t>(raw_line.size() - text_line.size())
                          : c0.column;
    uint32_t base = at.line == 0 ? prefix + c0.column : prefix;
    cx.out.push_back(
        DocDiagnostic{std::move(d.message), file, c0.line + at.line, at.column + base});
  }
}

} // namespace

std::vector<DocDiagnostic> check_unit_docs(DocRenderOptions &options, db::Database &db,
                                           types::UnitId unit) {
  const db::SourceMapValue &map = db.unit_source_map(unit);
  if (!map) {
    log::error("kestrine_analysis::doc", "Expect source map for unit");
    return {};
  }
  CheckContext cx{options, db, unit, {}, {}};
  // A symbol the walk meets twice (an enumeration member is also declared around its
  // type) is checked once.
  absl::flat_hash_set<types::SymId> checked;
  db::walk_symbols(db, unit, [&](types::SymId sym) {
    if (checked.insert(sym).second)
      check_symbol_doc(cx, sym);
  });
  return std::move(cx.out);
}

} // namespace kestrine::analysis::doc

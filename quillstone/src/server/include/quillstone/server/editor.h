// The documentation editor's side of the editor requests: the page of one element
// (`quillStone/load`), the edits that write an edited comment back (`quillStone/save`,
// and `quillStone/format` through `doc_comment_edit`), and the hyperlink generator the
// page stylesheet calls.
//
//   auto page = editor::generate_page(snapshot, project, file, "Acme.Geometry.Shapes.TShape",
//                                     {DocEditorMode::Kind::Design, true},
//                                     DocEditorLayout::Compact);
//     // <!DOCTYPE html>... <div id="summaryContent" ... contenteditable="true">...
//   auto edits = editor::doc_comment_edit(db, unit, sym, "<summary>Draws.</summary>", false, 0,
//   CrLf);
//     // [{(12,0)-(15,0), "  /// <summary>\r\n  ///   Draws.\r\n  /// </summary>\r\n"}]
//
// An `Editor` (transform engine, processors, XML writer, Tidy) is made for each load and
// save and dropped with it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/server/lsp_records.h"
#include "support/error.h"
#include "quillstone/render/html/xml_writer.h"
#include "quillstone/server/editor_records.h"
#include "quillstone/server/html_tidy.h"
#include "quillstone/xslt/transform_engine.h"

namespace quillstone::server::editor {

inline constexpr std::string_view kEditorLogTarget = "quillstone::server::editor";

/// The display text of a cref: what follows its first ":" (all of it without one), "|" as
/// ".", braces as angle brackets, "&lt;" and "&gt;" decoded.
std::string display_name_from_cref(std::string_view cref);

/// The `href` of a link that hands `cref` to the IDE: "javascript:external.Navigate('" +
/// the cref as a JavaScript string body + "')", made safe for the URL it stands in (a
/// browser percent-decodes a javascript: URL before it runs it). Not yet escaped for an
/// attribute. Whatever the cref holds, the script makes exactly one call, with the cref.
std::string navigate_href(std::string_view cref);

/// The editor's hyperlink generator: one `a` element with the Navigate href and a title.
class EditorHyperlinkGenerator final : public transform::HyperlinkGenerator {
public:
  std::string debug_text() const override { return "EditorHyperlinkGenerator"; }
  /// Never fails; `mode` is not used.
  kestrine::Result<std::string> generate_hyperlink(std::string_view mode, std::string_view cref,
                                                   std::string_view display_name,
                                                   std::string_view title) const override;
};

/// The context of one load or save request.
struct Editor {
  render::html::XmlWriter xml_writer;
  transform::TransformProcessor html_processor;
  transform::TransformProcessor xml_processor;
  std::shared_ptr<EditorHyperlinkGenerator> hyperlink_generator;
  HtmlTidy tidy;

  /// The engine is made over the installation root (the folder above the program's own
  /// folder). Errors: "Failed to initialize transform engine", "Failed to create html
  /// transform processor", "Failed to create xml transform processor", "Failed to
  /// initialize html tidy.", each caused by what failed.
  static kestrine::Result<Editor> create();
};

/// The page of `element_id` (a key of the file's unit). Errors: "Failed to resolve element
/// id `<id>`.", "XML document comment has badly formed XML.\n<first problem>", the
/// transform's.
kestrine::Result<std::string> generate_page(kestrine::analysis::Analysis &snapshot,
                                            kestrine::types::ProjectId project,
                                            kestrine::types::SourceFileId file,
                                            std::string_view element_id, DocEditorMode mode,
                                            DocEditorLayout layout);

/// What a save writes: the edits and the project and file of the unit they belong to
/// (the unit's own file when `file` is a program's or package's main source).
struct SaveEdits {
  std::vector<kestrine::server::TextEdit> edits;
  kestrine::types::ProjectId project;
  kestrine::types::SourceFileId file;
};

/// Cleans `html`, turns it into documentation XML and gives the edits that write it as
/// the element's comment; none when that says what the comment says already (or, for an
/// element without one, when it says nothing). Errors: "Cannot resolve element `<id>`",
/// "nul byte found in provided data at position: <n>", "Failed to tidy html:\n<what Tidy
/// reported>", the stylesheet's, `doc_comment_edit`'s.
kestrine::Result<SaveEdits> build_save_edits(kestrine::analysis::Analysis &snapshot,
                                             kestrine::types::ProjectId project,
                                             kestrine::types::SourceFileId file,
                                             std::string_view element_id, std::string html,
                                             bool is_summary, uint64_t max_width,
                                             std::optional<DocCommentLineEnding> line_ending);

/// The documentation XML that `html` (the page, or one summary when `is_summary`) stands
/// for, through the editor's Tidy and xml stylesheet.
kestrine::Result<std::string> html_to_doc_xml(Editor &editor, std::string html, bool is_summary);

/// How `doc_comment_edit` rewrites a comment that exists: formatted afresh as a whole, or
/// keeping the lines of each element that the new documentation says as it was said (a
/// save, where the user edited one part of the page).
enum class CommentRewrite : uint8_t { Reformat, KeepUnedited };

/// The line ending a document uses: that of its first line break; CR LF without one.
DocCommentLineEnding line_ending_of(std::string_view text);

/// The edits that make `xml` the comment of `sym` in `unit` (a whole unit): a replacement
/// of the existing comment's lines, or an insertion above the declaration (which moves to
/// a line of its own when something stands before it). Code before the `///` of the
/// comment's first line stays: the replacement starts at that `///`. With `is_summary` the XML is a
/// new summary, merged into the existing documentation. Without `line_ending` the new lines end as
/// the file's lines do. No edits when nothing changes: blank documentation for a symbol without a
/// comment, or, with `KeepUnedited`, documentation that says what the comment says. Errors:
/// "Missing decl locations for the symbol <name>", the merge's and the formatter's.
kestrine::Result<std::vector<kestrine::server::TextEdit>>
doc_comment_edit(kestrine::db::Database &db, kestrine::types::UnitId unit,
                 kestrine::types::SymId sym, std::string_view xml, bool is_summary,
                 uint64_t max_width, std::optional<DocCommentLineEnding> line_ending,
                 CommentRewrite rewrite = CommentRewrite::Reformat);

/// The text of `file` between two positions (lines and byte columns); none when a
/// position lies outside it.
std::optional<std::string_view> text_in_range(kestrine::db::Database &db,
                                              kestrine::types::SourceFileId file,
                                              const kestrine::server::Range &range);

/// The whole unit of a file seen from a project; null when the file is no unit there.
kestrine::types::UnitId whole_unit(kestrine::db::Database &db, kestrine::types::ProjectId project,
                                   kestrine::types::SourceFileId file);
/// The symbol of an element id in a whole unit; null when the unit has no such key.
kestrine::types::SymId resolve_element(kestrine::db::Database &db, kestrine::types::UnitId unit,
                                       std::string_view id);

} // namespace quillstone::server::editor

/*
 * Makes the HTML page on which the documentation of one symbol is edited, and turns the edited
 * HTML back into text edits of its `///` comment. Both directions find the unit of a file first
 * and then the symbol by its element id. For the page, comments are rendered into shared options,
 * written as topic XML and transformed to HTML; for saving, the HTML goes through Tidy and the XML
 * transform, and doc_comment_edit merges, formats and places the result. Page and save requests
 * each create their own Editor, after com_initialize. Source positions are zero-based lines and
 * byte columns.
 */
#include "quillstone/server/editor.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "kestrine/analysis/doc_render.h"
#include "kestrine/analysis/outline.h"
#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/db/unit_walks.h"
#include "kestrine/platform/program_location.h"
#include "support/log.h"
#include "support/unicode.h"
#include "support/xml_escape.h"
#include "kestrine/sema/doc_comment_text.h"
#include "kestrine/xmldoc/format_xml_doc.h"
#include "kestrine/xmldoc/kept_layout.h"
#include "quillstone/render/html/topic_xml.h"
#include "quillstone/content/page_jobs.h"
#include "quillstone/transform/text_edit_builder.h"
#include "kestrine/xmldoc/relative_path.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"

namespace quillstone::server::editor {

namespace fs = std::filesystem;
namespace analysis = kestrine::analysis;
namespace db = kestrine::db;
namespace types = kestrine::types;
using kestrine::Error;
using kestrine::Result;
using kestrine::server::Range;
using kestrine::server::TextEdit;

// ---- Links ----

namespace {

// One pass from left to right into a new string, so text just inserted is not searched again.
// `from` must not be empty: the search position would stop advancing and the loop would not end.
void replace_all(std::string &s, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(s.size());
  size_t at = 0;
  for (size_t hit = s.find(from); hit != std::string::npos; hit = s.find(from, at)) {
    out.append(s, at, hit - at);
    out.append(to);
    at = hit + from.size();
  }
  out.append(s, at, std::string::npos);
  s = std::move(out);
}

// The next code point of UTF-8 text; a malformed byte counts as U+FFFD.
uint32_t next_code_point(std::string_view s, size_t &i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot start a
  // sequence, such as a lone continuation byte. The caller must keep `i` below the size, since
  // `s[i]` is read unchecked.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  // A sequence cut off by the end of the text counts as malformed too. Moving on by a single byte
  // lets the next call start again at the byte that follows.
  if (n == 0 || i + n > s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead byte; the loop adds six bits per continuation byte. For "ä"
  // (C3 A4): 0xC3 & 0x1F = 3, then (3 << 6) | 0x24 = 0xE4.
  uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += n;
  return cp;
}

// Characters that stand for themselves in the JavaScript string and in the URL.
bool plain_in_link(uint32_t cp) {
  // Quote, backslash, percent sign, space and angle brackets are absent, so navigate_href escapes
  // them. The accepted characters are ASCII, which is what allows navigate_href to write them with
  // a cast to one char.
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
         cp == '.' || cp == ':' || cp == '_' || cp == '|' || cp == '{' || cp == '}' || cp == ',' ||
         cp == '-' || cp == '(' || cp == ')' || cp == '[' || cp == ']' || cp == '@' || cp == '~' ||
         cp == '!' || cp == '*';
}

} // namespace

// Drops everything up to the first colon, or nothing when there is none, and then undoes the cref
// spelling: "T:Acme.TList{T}" gives "Acme.TList<T>". The result is plain text with real angle
// brackets, so it has to be escaped before it goes into markup.
std::string display_name_from_cref(std::string_view cref) {
  size_t colon = cref.find(':');
  std::string s(colon == std::string_view::npos ? cref : cref.substr(colon + 1));
  replace_all(s, "|", ".");
  replace_all(s, "{", "<");
  replace_all(s, "}", ">");
  replace_all(s, "&lt;", "<");
  replace_all(s, "&gt;", ">");
  return s;
}

// Example: the cref "T:A'B" gives "javascript:external.Navigate('T:A%5Cu0027B')". The result is
// not yet escaped for an HTML attribute; generate_hyperlink does that.
std::string navigate_href(std::string_view cref) {
  // Every character that could end the string, the call or the URL's meaning is written
  // as a JavaScript escape, whose backslash the URL then carries percent-encoded: "%"
  // in the cref can thus never be decoded into a quote.
  std::string out = "javascript:external.Navigate('";
  for (size_t i = 0; i < cref.size();) {
    uint32_t cp = next_code_point(cref, i);
    if (plain_in_link(cp)) {
      out += static_cast<char>(cp);
    } else if (cp <= 0xFFFF) {
      out += fmt::format("%5Cu{:04X}", cp);
    } else {
      // JavaScript's four-digit escapes hold 16 bits, so larger code points become a surrogate
      // pair. U+1F600: v = 0xF600, v >> 10 = 0x3D and v & 0x3FF = 0x200, which gives D83D and
      // DE00.
      uint32_t v = cp - 0x10000;
      out += fmt::format("%5Cu{:04X}%5Cu{:04X}", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
    }
  }
  out += "')";
  return out;
}

// The first argument is ignored. An empty display name or title falls back to the name derived
// from the cref, each independently of the other.
Result<std::string> EditorHyperlinkGenerator::generate_hyperlink(std::string_view,
                                                                 std::string_view cref,
                                                                 std::string_view display_name,
                                                                 std::string_view title) const {
  std::string text =
      display_name.empty() ? display_name_from_cref(cref) : std::string(display_name);
  std::string tip = title.empty() ? display_name_from_cref(cref) : std::string(title);
  using kestrine::xml_writer::escape_markup;
  // The link is escaped twice for two readers: navigate_href for the script and the URL,
  // escape_markup for the attribute around them. The temporaries behind the views live until
  // format has copied their text.
  return fmt::format("<a href=\"{}\" title=\"{}\">{}</a>",
                     escape_markup(navigate_href(cref)).view(), escape_markup(tip).view(),
                     escape_markup(text).view());
}

// ---- The editor context ----

Result<Editor> Editor::create() {
  // The steps build on each other: installation root, engine, the engine's two processors, then
  // Tidy. The first failure ends the creation, with the step's own error kept as the cause.
  kestrine::log::debug(kEditorLogTarget, "Initialize transform engine...");
  auto root = kestrine::platform::running_installation_root();
  if (!root)
    return std::unexpected(Error("Failed to initialize transform engine").caused_by(root.error()));
  auto engine = transform::TransformEngine::create(*root);
  if (!engine)
    return std::unexpected(
        Error("Failed to initialize transform engine").caused_by(engine.error()));
  auto html = (*engine)->html_processor();
  if (!html)
    return std::unexpected(
        Error("Failed to create html transform processor").caused_by(html.error()));
  auto xml = (*engine)->xml_processor();
  if (!xml)
    return std::unexpected(
        Error("Failed to create xml transform processor").caused_by(xml.error()));
  kestrine::log::debug(kEditorLogTarget, "Finished initialization of transform engine...");
  auto tidy = HtmlTidy::create();
  if (!tidy)
    return std::unexpected(Error("Failed to initialize html tidy.").caused_by(tidy.error()));
  // The hyperlink generator is held by a shared pointer because the transform options of a page
  // hold it as well.
  return Editor{render::html::XmlWriter(), std::move(*html), std::move(*xml),
                std::make_shared<EditorHyperlinkGenerator>(), std::move(*tidy)};
}

// ---- Units and elements ----

types::UnitId whole_unit(db::Database &db, types::ProjectId project, types::SourceFileId file) {
  // A file that is no unit of the project gives an empty id. It can be passed straight to
  // resolve_element, which answers it with an empty symbol.
  types::UnitInfoId info = db::unit_info_for_file(db, project, file);
  if (!info)
    return {};
  return db.unit_module_data(db::unit_module_of(db, info)).unit;
}

// A linear pass over the unit's keys, compared byte by byte, so letter case counts. An unknown id
// gives an empty symbol, which callers must test before they read symbol data.
types::SymId resolve_element(db::Database &db, types::UnitId unit, std::string_view id) {
  if (!unit)
    return {};
  // Compared with the unit's keys: a request never adds to the database's tables.
  for (const auto &[key, sym] : db.unit_sym_key_map(unit))
    if (db.sym_key_data(key).view() == id)
      return sym;
  return {};
}

namespace {

// The part of `unit` whose comment map holds sym's comment: the unit, else its interface.
types::UnitId comment_owner(db::Database &db, types::UnitId unit, types::SymId sym) {
  // Render functions need the part that really holds the comment, as its map is the one they are
  // given. An empty id means that neither part has a comment for the symbol.
  if (db.unit_data(unit).doc_comments.contains(sym))
    return unit;
  if (types::UnitId intf = db.unit_intf(unit);
      intf && db.unit_data(intf).doc_comments.contains(sym))
    return intf;
  return {};
}

// Renders sym's comment into `options`; the diagnostics of the comment, none without one.
std::optional<std::vector<analysis::RenderDiagnostic>>
render_one(analysis::DocRenderOptions &options, db::Database &db, types::UnitId unit,
           types::SymId sym, std::string &scratch) {
  // The two empty answers differ: nullopt means the symbol has no comment, an empty list means its
  // comment was rendered without complaint.
  types::UnitId owner = comment_owner(db, unit, sym);
  if (!owner)
    return std::nullopt;
  // The buffer is shared by successive calls, so what the previous symbol left in it has to go
  // first.
  scratch.clear();
  return analysis::doc::render_symbol_doc(options, db, owner, std::nullopt, sym, scratch);
}

// What the page of `sym` describes, as the classic renderer's pages do: the package of a
// program's or package's main source, an ordinary unit, or the symbol itself (also a unit
// without a source file of its own).
render::PageTarget page_target(db::Database &db, types::SymId sym) {
  using Kind = render::PageTarget::Kind;
  // sym_unit is asked just for symbols that are units; for others the empty id leads to the plain
  // symbol page.
  types::UnitId unit = db.sym_data(sym).kind.is_unit() ? db::sym_unit(db, sym) : types::UnitId();
  if (!unit)
    return {Kind::Symbol, sym.as_u32(), sym};
  const db::UnitInfo &info = db.unit_info_data(db.unit_data(unit).info);
  if (info.source.tag != db::UnitSource::Tag::File)
    return {Kind::Symbol, sym.as_u32(), sym};
  if (info.source.kind == db::MainSourceKind::Unit)
    return {Kind::Unit, unit.as_u32(), sym};
  // The number's meaning depends on the kind: a package id here, a unit or symbol id in the other
  // cases. The symbol itself is filled in for all of them, because generate_page dereferences it.
  return {Kind::Package, info.package.as_u32(), sym};
}

} // namespace

// ---- The page ----

Result<std::string> generate_page(analysis::Analysis &snapshot, types::ProjectId project,
                                  types::SourceFileId file, std::string_view element_id,
                                  DocEditorMode mode, DocEditorLayout layout) {
  // Works in a fixed order: resolve the symbol, render the comments the page needs into `options`,
  // write the topic XML from them, transform that to HTML. A comment not rendered before the XML
  // is written would be missing from the page.
  db::Database &db = snapshot.db();
  types::UnitId unit = whole_unit(db, project, file);
  types::SymId sym = resolve_element(db, unit, element_id);
  if (!sym)
    return kestrine::fail("Failed to resolve element id `{}`.", element_id);

  analysis::DocRenderOptions options;
  // Both maps are filled from the whole unit, whichever symbol is shown, and handed to the
  // metadata options further down.
  db::MemberMap base_types = db::MemberMap::with_flag(false);
  db::walk_symbols_editor_members(db, unit, base_types);
  db::MemberMap member_impls;
  db::walk_symbols_editor(db, unit, member_impls);

  const bool compact = layout == DocEditorLayout::Compact;
  const types::Sym &data = db.sym_data(sym);
  // Set for a type with an ordinal enumeration definition. Such a type gets the comments of its
  // declarations rendered even in the compact layout, where other types get just their own.
  bool enumerated = false;
  if (data.kind.is_type())
    if (std::optional<types::TyId> ty = db::sym_declared_ty(db, sym))
      enumerated = static_cast<bool>(db::ty_ordinal_enum_def(db, *ty));
  std::string scratch;
  auto render = [&](types::SymId s) { (void)render_one(options, db, unit, s, scratch); };
  // A full unit page renders the symbols of the unit, a full type page (or any enumeration) the
  // type's declarations, and the rest, a compact unit included, the symbol alone. The two walks
  // discard diagnostics, so a malformed comment of one member does not stop the page.
  if (data.kind.is_unit() && !compact) {
    db::walk_symbols_check(db, unit, [&](types::SymId s) { render(s); });
  } else if (data.kind.is_type() && (enumerated || !compact)) {
    db::walk_declarations(db, sym, [&](types::SymId s) {
      render(s);
      return false;
    });
  } else {
    // With a single symbol on the page, the first diagnostic becomes the error. A symbol without a
    // comment is no error and goes on to the page.
    auto diagnostics = render_one(options, db, unit, sym, scratch);
    if (diagnostics && !diagnostics->empty())
      return kestrine::fail("XML document comment has badly formed XML.\n{}",
                            diagnostics->front().message);
  }

  (void)transform::com_initialize();
  // Created after the lookup and the comment check, so a request that fails there does not pay for
  // starting the transform engine.
  auto editor = Editor::create();
  if (!editor)
    return std::unexpected(editor.error());

  const render::PageTarget target = page_target(db, sym);
  // The package page lists its units with their summaries.
  if (target.kind == render::PageTarget::Kind::Package)
    for (const auto &[name, unit_info] : db.package_units(types::PackageId::from_u32(target.id)))
      if (types::UnitId member = db.unit(unit_info))
        (void)render_one(options, db, member, db.unit_data(member).sym, scratch);

  transform::TransformOptions transform_options;
  transform_options.hyperlink_generator = editor->hyperlink_generator;
  transform_options.compact = compact;
  transform_options.show_syntax_definition =
      !compact && target.kind == render::PageTarget::Kind::Symbol;
  // Preview takes precedence: `content_editable` is looked at just for the other kind of mode.
  transform_options.mode = mode.kind == DocEditorMode::Kind::Preview
                               ? transform::TransformMode::Preview
                           : mode.content_editable ? transform::TransformMode::EditableDesign
                                                   : transform::TransformMode::Design;
  if (auto set = editor->html_processor.set_parameters(transform_options); !set)
    return std::unexpected(set.error());

  namespace bits = analysis::metadata_bits;
  // A compact page passes no option bits at all; the full page asks for relations, members,
  // private and protected ones, and the implementation.
  const uint16_t page_options =
      compact ? 0
              : uint16_t(1u | bits::kRelations | bits::kMembers | bits::kPrivate |
                         bits::kProtected | bits::kImplementation);
  analysis::MetadataOptions metadata(options, base_types, member_impls,
                                     (page_options & bits::kOverrides) != 0);
  editor->xml_writer.clear();
  render::html::write_topic_xml(editor->xml_writer, {metadata, db, std::nullopt}, *target.sym,
                                page_options);
  const std::string &topic = editor->xml_writer.finish();
  kestrine::log::debug(kEditorLogTarget, "Topic xml:\n{}", topic);

  std::string page;
  if (auto done = editor->html_processor.transform(topic, page); !done)
    return std::unexpected(done.error());
  // Checked before the page is handed out: the caller gets valid UTF-8 or an error, not a damaged
  // text.
  if (!kestrine::platform::is_valid_utf8(page))
    return kestrine::fail("invalid utf-8 sequence in the editor page");
  return page;
}

// ---- Saving ----

Result<std::string> html_to_doc_xml(Editor &editor, std::string html, bool is_summary) {
  // The wrapper's attribute carries `is_summary` into the XML transform, whose call has no
  // parameter for it.
  if (is_summary)
    html = "<body summary='true'>" + html + "</body>";
  // HtmlTidy::clean requires text without NUL, so the check has to come before it.
  if (size_t nul = html.find('\0'); nul != std::string::npos)
    return kestrine::fail("nul byte found in provided data at position: {}", nul);
  TidyCleanOptions tidy_options;
  // Set on purpose although it is a single option: an absent one would leave the Tidy document's
  // current value in force.
  tidy_options.drop_empty_paras = false;
  auto cleaned = editor.tidy.clean(tidy_options, html);
  if (!cleaned) {
    // Tidy's error itself holds a status code; its cause holds the diagnostics, one per line. The
    // cause is therefore reported when there is one.
    std::string report =
        cleaned.error().cause() ? cleaned.error().cause()->display() : cleaned.error().display();
    return kestrine::fail("Failed to tidy html:\n{}", report);
  }
  kestrine::log::debug(kEditorLogTarget, "tidy html: {}", *cleaned);
  std::string xml;
  // A starting capacity, not a limit on the length.
  xml.reserve(1024);
  if (auto done = editor.xml_processor.transform(*cleaned, xml); !done)
    return std::unexpected(done.error());
  if (!kestrine::platform::is_valid_utf8(xml))
    return kestrine::fail("invalid utf-8 sequence in the documentation xml");
  kestrine::log::debug(kEditorLogTarget, "xmldoc: {}", xml);
  return xml;
}

// Nothing is written here: the caller gets edits to apply. Each step can fail, and the first
// failure returns its error without any edits.
Result<SaveEdits> build_save_edits(analysis::Analysis &snapshot, types::ProjectId project,
                                   types::SourceFileId file, std::string_view element_id,
                                   std::string html, bool is_summary, uint64_t max_width,
                                   std::optional<DocCommentLineEnding> line_ending) {
  db::Database &db = snapshot.db();
  // A program's or package's main source lists its units by name: their documentation
  // lives in their own files.
  if (project && db.project_data(project).main_source == file)
    if (std::optional<types::SourceFileId> own =
            db::source_file_by_unit_name(db, project, element_id))
      file = *own;
  // Uses the file as possibly replaced above; a unit looked up from the main source would not hold
  // the element.
  types::UnitId unit = whole_unit(db, project, file);
  types::SymId sym = resolve_element(db, unit, element_id);
  if (!sym)
    return kestrine::fail("Cannot resolve element `{}`", element_id);
  if (auto com = transform::com_initialize(); !com)
    return std::unexpected(com.error());
  auto editor = Editor::create();
  if (!editor)
    return std::unexpected(editor.error());
  auto xml = html_to_doc_xml(*editor, std::move(html), is_summary);
  if (!xml)
    return std::unexpected(xml.error());
  // KeepUnedited makes the old comment's text available to the formatter, so its layout can be
  // kept where possible.
  auto edits = doc_comment_edit(db, unit, sym, *xml, is_summary, max_width, line_ending,
                                CommentRewrite::KeepUnedited);
  if (!edits)
    return std::unexpected(edits.error());
  // `file` may by now be the unit's own source instead of the one asked for, so the caller has to
  // go by this value.
  return SaveEdits{std::move(*edits), project, file};
}

namespace {

// ASCII white space without the vertical tab, independent of the locale.
bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool is_absolute_source(std::string_view src) {
  return src.starts_with('/') || src.starts_with('\\') ||
         (src.size() >= 3 && std::isalpha(static_cast<unsigned char>(src[0])) && src[1] == ':' &&
          (src[2] == '\\' || src[2] == '/'));
}

// The sources of the img elements of `xml` that are absolute paths (as the editor page
// shows them) made relative to `folder`; relative sources stay as they are written. None
// when nothing changes or the XML cannot be read (the formatter then reports it).
std::optional<std::string> relative_image_sources(std::string_view xml, std::string_view folder) {
  std::string out;
  // Offset of the first byte of `xml` not yet taken over into `out`. Text between replaced values
  // is thus copied byte for byte.
  size_t copied = 0;
  bool changed = false;
  xml_tree::XmlReader reader(xml);
  for (;;) {
    auto ev = reader.next();
    if (!ev)
      return std::nullopt;
    if (ev->kind == xml_tree::EventKind::Eof)
      break;
    if ((ev->kind != xml_tree::EventKind::Start && ev->kind != xml_tree::EventKind::Empty) ||
        ev->name() != "img")
      continue;
    xml_tree::AttributeReader attrs(ev->attributes_text(), ev->attributes_offset());
    for (;;) {
      auto a = attrs.next();
      if (!a || !*a)
        break;
      if ((*a)->key != "src")
        continue;
      // The raw value still holds entities, so it is decoded before it is tested, and the new path
      // is escaped again when written.
      auto value = xml_tree::unescape((*a)->raw_value);
      if (!value || !is_absolute_source(*value))
        break;
      std::string relative;
      // Two slash paths are compared as text, without touching the disk: "/p/img/a.png" seen from
      // "/p/src" gives "../img/a.png". Other combinations go to the formatter library's path
      // function.
      if (value->starts_with('/') && folder.starts_with('/'))
        relative =
            fs::path(*value).lexically_relative(fs::path(std::string(folder))).generic_string();
      else
        relative = kestrine::xmldoc::utils::relative_path(*value, folder);
      // An empty result means that no relative path was found; the absolute source then stays.
      if (relative.empty())
        break;
      // The pointer difference works because the raw value is a view into `xml` itself. In `<img
      // src="/p/a.png"/>` with folder "/p", the value starts at 10 and is 8 bytes long: bytes 0 to
      // 10 are copied, "a.png" follows, and copying resumes at 18, the closing quote.
      size_t at = static_cast<size_t>((*a)->raw_value.data() - xml.data());
      out.append(xml, copied, at - copied);
      out += xml_tree::escape_xml(relative);
      copied = at + (*a)->raw_value.size();
      changed = true;
      break;
    }
  }
  if (!changed)
    return std::nullopt;
  out.append(xml, copied, std::string_view::npos);
  return out;
}

// The start and the end of the comment `sym` has in `unit` or its interface part, as
// file, lines and columns.
struct CommentPlace {
  // May be an include file and so differ from the file of the declaration.
  types::SourceFileId file;
  kestrine::LineColRange range;
};

std::optional<CommentPlace> existing_comment(db::Database &db, types::UnitId unit, types::SymId sym,
                                             const kestrine::SourceMap &map) {
  const kestrine::SourceRange *found = nullptr;
  // The interface part is asked first and the whole unit just when it has no entry.
  if (types::UnitId intf = db.unit_intf(unit)) {
    const auto &comments = db.unit_data(intf).doc_comments;
    if (auto it = comments.find(sym); it != comments.end())
      found = &it->second;
  }
  if (!found) {
    const auto &comments = db.unit_data(unit).doc_comments;
    if (auto it = comments.find(sym); it != comments.end())
      found = &it->second;
  }
  if (!found)
    return std::nullopt;
  // Comment ranges are positions in the unit's source map; resolving them yields the real file,
  // whose own line map then gives lines and columns.
  kestrine::FileLoc loc = map.resolve_span(map.range_to_span(*found));
  types::SourceFileId file = types::SourceFileId::from_u32(loc.file.id);
  return CommentPlace{file,
                      db.source_file_line_map(file).map.range_line_cols(loc.start, loc.length)};
}

} // namespace

// The first line feed decides for the whole text, so "a\nb\r\n" counts as LF. A text without a
// line feed gets CR LF.
DocCommentLineEnding line_ending_of(std::string_view text) {
  size_t nl = text.find('\n');
  return nl == std::string_view::npos || (nl > 0 && text[nl - 1] == '\r')
             ? DocCommentLineEnding::CrLf
             : DocCommentLineEnding::Lf;
}

// The view points into the database's text and is valid no longer than that text. None when a line
// does not exist, the range runs backwards or it ends past the text.
std::optional<std::string_view> text_in_range(db::Database &db, types::SourceFileId file,
                                              const Range &r) {
  const std::string &text = db.source_file_text(file);
  const kestrine::LineMap &lines = db.source_file_line_map(file).map;
  auto start = lines.line_start(r.start.line), end = lines.line_start(r.end.line);
  if (!start || !end)
    return std::nullopt;
  // A column is not compared with the length of its line: one that is too large reaches into the
  // following lines.
  size_t a = size_t(*start) + r.start.character, b = size_t(*end) + r.end.character;
  if (a > b || b > text.size())
    return std::nullopt;
  return std::string_view(text).substr(a, b - a);
}

namespace {

// What stands before the comment that starts at `start` on its line, when it is more than
// white space; empty otherwise.
std::string_view code_before_comment(db::Database &db, types::SourceFileId file,
                                     kestrine::LineCol start) {
  // A comment at column 0 has an empty range before it, which counts as white space.
  std::optional<std::string_view> before =
      text_in_range(db, file, Range{{start.line, 0}, {start.line, start.column}});
  if (!before || std::all_of(before->begin(), before->end(), is_space))
    return {};
  return *before;
}

} // namespace

// Finds the declaration and the existing comment, works out indentation and line ending, formats
// the new text and then replaces the old comment or inserts a new one. An empty list means that
// nothing has to change. With `is_summary`, `xml` replaces just the summary of the existing
// documentation.
Result<std::vector<TextEdit>> doc_comment_edit(db::Database &db, types::UnitId unit,
                                               types::SymId sym, std::string_view xml,
                                               bool is_summary, uint64_t max_width,
                                               std::optional<DocCommentLineEnding> line_ending,
                                               CommentRewrite rewrite) {
  const db::LocTable &table = db.unit_data(unit).decl_locations;
  std::optional<db::LocRef> ref = table.find(sym);
  if (!ref)
    return kestrine::fail("Missing decl locations for the symbol {}",
                          db::SymDisplay::fully_qualified(db, sym).text());
  const db::SourceMapValue &map_value = db.unit_source_map(unit);
  if (!map_value)
    return kestrine::fail("Missing source map for the unit of {}",
                          db::SymDisplay::fully_qualified(db, sym).text());
  const kestrine::SourceMap &map = *map_value;
  transform::TextEditBuilder edits;

  // A method is documented at its declaration in its type, not at its implementation; a
  // type declared forward at its full declaration, the last one.
  const bool method = db.sym_data(sym).kind.is_method();
  // A method without a recorded first entry falls back to the latest one.
  db::LocEntryId entry = method && ref->first ? ref->first : ref->latest;
  analysis::DbLineMaps lines(db);
  db::ResolvedLoc loc = db::resolve_loc(table.get(entry), map, lines);
  const uint32_t line = loc.range.start.line;
  const uint32_t column = loc.range.start.column;
  const std::string &text = db.source_file_text(loc.file);
  const kestrine::LineMap &line_map = db.source_file_line_map(loc.file).map;
  uint32_t line_start = line_map.line_start(line).value_or(0);
  // The text between the start of the line and the declaration. Both bounds are clamped to the
  // text, since substr throws for a start past the end.
  std::string_view before = std::string_view(text).substr(
      std::min<size_t>(line_start, text.size()),
      std::min<size_t>(column, text.size() - std::min<size_t>(line_start, text.size())));
  std::optional<CommentPlace> comment = existing_comment(db, unit, sym, map);
  // New lines end as the lines of the file they go into.
  const DocCommentLineEnding ending =
      line_ending.value_or(line_ending_of(db.source_file_text(comment ? comment->file : loc.file)));
  const std::string eol = ending == DocCommentLineEnding::Lf ? "\n" : "\r\n";
  size_t first = 0;
  while (first < before.size() && is_space(before[first]))
    ++first;
  // True when nothing but white space stands before the declaration; the new comment can then go
  // above the line without splitting it.
  const bool starts_line = first == before.size();
  uint32_t indent = column;
  if (!starts_line) {
    if (comment) {
      // The comment stays above the line; it takes the line's indentation.
      indent = static_cast<uint32_t>(first);
    } else {
      // The declaration shares its line with earlier code and has no comment, so the line is
      // broken before it. In "  A: Integer; B: Integer;" with B at column 14, first = 2, indent =
      // 4 and w = 1: columns 13 to 14 become a line end, and comment and B follow, indented by 4.
      indent = static_cast<uint32_t>(first) + 2;
      size_t w = 0;
      while (w < before.size() && is_space(before[before.size() - 1 - w]))
        ++w;
      // Recorded before the comment is formatted; if that turns out empty, the function returns a
      // fresh empty list and this edit is dropped with the builder.
      edits.replace(Range{{line, column - static_cast<uint32_t>(w)}, {line, column}}, eol);
    }
  }

  std::string prefix(indent, ' ');
  prefix += "/// ";
  std::optional<std::string> folder;
  if (fs::path parent = fs::path(db.source_file_path(loc.file)).parent_path(); !parent.empty())
    folder = parent.string();

  kestrine::xmldoc::FormatterOptions options = doc_comment_formatter_options();
  options.line_ending = ending == DocCommentLineEnding::Lf ? kestrine::xmldoc::LineEnding::Lf
                                                           : kestrine::xmldoc::LineEnding::CrLf;
  // A width of 0 leaves the formatter without a line-length limit.
  if (max_width != 0)
    options.max_line_length = static_cast<size_t>(max_width);

  // Owns the text that `xml` views after the merge, so it is declared outside the block. The same
  // holds for `with_relative_images` below.
  std::string merged;
  if (is_summary) {
    const std::optional<std::string> &old = db.sym_doc(sym);
    auto m = replace_summary(old ? std::optional<std::string_view>(*old) : std::nullopt, xml);
    if (!m)
      return std::unexpected(m.error());
    merged = std::move(*m);
    xml = merged;
  }
  // Image sources are made relative to the declaration's folder here: the formatter's own
  // rule knows Windows paths only, and would misplace a source that is relative already.
  std::string with_relative_images;
  // Done after the merge, so that images in the kept parts of the old comment are treated as well.
  if (folder)
    if (std::optional<std::string> r = relative_image_sources(xml, *folder)) {
      with_relative_images = std::move(*r);
      xml = with_relative_images;
    }
  // Code before the `///` of the comment's first line stays as it is: the edit starts at
  // the `///`, and the new first line goes where the old one stood. Only white space
  // there: the comment's whole lines, indentation included.
  const std::string_view code_before =
      comment ? code_before_comment(db, comment->file, comment->range.start) : "";
  const uint32_t old_column = code_before.empty() ? 0 : comment->range.start.column;
  // Zeros stand in when there is no comment; the range is then not used.
  const Range old_lines{
      {comment ? comment->range.start.line : 0, old_column},
      {comment ? comment->range.end.line : 0, comment ? comment->range.end.column : 0}};
  const bool keep_layout = rewrite == CommentRewrite::KeepUnedited;
  std::optional<std::string_view> old_range_text =
      keep_layout && comment ? text_in_range(db, comment->file, old_lines) : std::nullopt;
  // The formatter sees the old first line indented as a new one would be, so that it
  // stays in place when kept, and takes the indentation where it moves.
  const std::string new_indent(code_before.empty() ? 0 : indent, ' ');
  std::optional<std::string> old_text =
      old_range_text ? std::optional(new_indent + std::string(*old_range_text)) : std::nullopt;
  std::optional<std::string> old_doc =
      old_text ? kestrine::sema::doc_comment_text(*old_text) : std::nullopt;
  // Layout can be kept just when the old text was read and recognised as a documentation comment;
  // otherwise the XML is formatted from scratch.
  Result<std::string> formatted =
      old_doc ? kestrine::xmldoc::format_keeping_layout(xml, {*old_text, *old_doc},
                                                        {prefix, std::nullopt}, options)
              : kestrine::xmldoc::format_xml_doc(xml, {prefix, std::nullopt}, options);
  if (!formatted)
    return std::unexpected(formatted.error());

  // Nothing to write where there is no comment, or nothing changes in the one there is.
  if ((!comment && formatted->empty()) || (old_text && *old_text == *formatted))
    return std::vector<TextEdit>{};
  if (comment) {
    // After the code, the first line without its indentation; an emptied comment leaves
    // the code's line end.
    if (!code_before.empty() && formatted->empty())
      *formatted = eol;
    else if (!code_before.empty() && formatted->starts_with(new_indent))
      formatted->erase(0, new_indent.size());
    edits.replace(old_lines, std::move(*formatted));
  } else if (starts_line) {
    // The formatted text ends with a line end, so inserting it at column 0 moves the declaration
    // down with its indentation untouched.
    edits.insert(line, 0, std::move(*formatted));
  } else {
    // Both insertions share one position and take effect in list order: first the comment, then
    // the indentation of the declaration that follows it. Swapped, the spaces would land in front
    // of the comment.
    edits.insert(line, column, std::move(*formatted));
    edits.insert(line, column, std::string(indent, ' '));
  }
  return std::move(edits).take();
}

} // namespace quillstone::server::editor

// The rendering pass of documentation comments: one streaming read of a comment's XML
// that writes every event back, rewriting only what needs the project's knowledge.
//
//   <see cref="TShape.Draw"/>   ->  <see cref="M:Acme.Geometry.Shapes.TShape.Draw"
//   data-cref="TShape.Draw"/> <see cref="Nope"/>          ->  <see cref="!:Nope" data-cref="Nope"/>
//   + "Cref unresolved 'Nope'" <img src="img\a.png"/>      ->  <img src="resources/a.png"/> +
//   ImageRef{/proj/img/a.png, ...}
//
// The byte range of the summary element, an empty exclude element and every problem
// found (with its offset into the comment text) are recorded. Image sources outside the
// project's folders, and files that are no images, are refused with a diagnostic; two
// images with one file name get different targets, and a target's file name has none of
// the characters Windows refuses in names ("we?ird.png" -> "resources/we_ird.png").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "kestrine/analysis/doc_render_options.h"
#include "kestrine/db/database.h"
#include "kestrine/xmldoc/cref.h"

namespace kestrine::analysis {

/// A position and a range of the Language Server Protocol: 0-based lines and characters.
struct LspPosition {
  uint32_t line = 0;
  uint32_t character = 0;
  friend bool operator==(const LspPosition &, const LspPosition &) = default;
};
struct LspRange {
  LspPosition start;
  LspPosition end;
  friend bool operator==(const LspRange &, const LspRange &) = default;
};
/// The declaration a reference leads to, as an LSP `LocationLink`.
struct LocationLink {
  std::optional<LspRange> origin_selection_range;
  std::string target_uri;          ///< "file://" URL
  LspRange target_range;           ///< the whole declaration
  LspRange target_selection_range; ///< its name
  friend bool operator==(const LocationLink &, const LocationLink &) = default;
};

/// A cref that resolved to a symbol.
struct ResolvedCref {
  std::string cref;                     ///< the cref as written, in display form
  std::string documentation_id;         ///< "M:Unit.TFoo.Bar"
  std::string full_name;                ///< "Unit.TFoo.Bar"
  std::optional<LocationLink> location; ///< none when the target has no declaration in a file
  friend bool operator==(const ResolvedCref &, const ResolvedCref &) = default;
};

/// What is wrong with a documentation comment.
struct DocCommentError {
  struct SyntaxError {
    std::string message;
  };
  struct CrefSyntaxError {
    std::string cref;
    std::string message;
  };
  struct CrefUnresolved {
    std::string cref;
  };
  std::variant<SyntaxError, CrefSyntaxError, CrefUnresolved> value;

  /// "Xml doc syntax error: <message>", "Cref syntax error '<cref>': <message>",
  /// "Cref unresolved '<cref>'".
  std::string display() const;
};

/// Finds the symbol a cref names, seen from the documented symbol; null when none.
using CrefResolver =
    std::function<types::SymId(db::Database &, types::SymId sym, const xmldoc::Cref &)>;
/// Resolution in the documented symbol's scope, then among the units of its package.
types::SymId resolve_cref_for_sym(db::Database &db, types::SymId sym, const xmldoc::Cref &cref);

/// Documentation ID text -> the resolved cref; what the Markdown writer links with.
using CrefMap = absl::flat_hash_map<std::string, ResolvedCref>;

/// One problem of a comment; `offset` is a byte offset into the comment text read.
struct RenderDiagnostic {
  std::string message; ///< the bare message of a syntax error, else the error's display
  DocCommentError error;
  uint32_t offset = 0;
};

/// The result of one pass.
struct RenderedDoc {
  bool has_summary = false;
  uint32_t summary_start = 0;
  uint32_t summary_end = 0;
  std::string text;
  std::vector<ImageRef> images;
  std::vector<RenderDiagnostic> diagnostics;
  CrefMap crefs;
  bool exclude = false;
  bool well_formed = true;
  /// Not well-formed: the comment's text without its markup, escaped for XML and
  /// trimmed ("a &lt; b" of "<summary>a &lt; b</sumary>"); empty otherwise.
  std::string flat_text;
};

/// Where the images of a pass may come from and which targets are taken; owned by the
/// caller (usually the run's options).
struct ImagePolicy {
  /// Absolute folders an image source must lie in; empty: any.
  const std::vector<std::string> *roots = nullptr;
  /// target -> source of the images taken so far; new targets are added.
  absl::flat_hash_map<std::string, std::string> *targets = nullptr;
  /// Look at each source file: one that is not a regular file holding an image is
  /// refused with a diagnostic, one that cannot be read is reported and kept (its copy
  /// fails later). Off: sources are taken by name alone.
  bool check_files = false;
};

/// How crefs are resolved; `resolve_cref_for_sym` when empty.
struct CrefPolicy {
  bool resolve = false;
  bool allow_unresolved = false;
  CrefResolver resolver;
};

namespace doc {

/// One pass over `text`, the comment of `sym` (crefs resolve in its scope). `base_folder`
/// is where relative image sources start; `resources_folder`, when given, is the folder
/// written into rewritten image sources. `scratch` is reused across calls.
RenderedDoc render_doc_xml(db::Database &db, types::SymId sym, std::string_view text,
                           std::string_view base_folder,
                           std::optional<std::string_view> resources_folder,
                           const CrefPolicy &crefs, std::string &scratch, ImagePolicy images = {});

/// Renders the comment of `sym` from `comments` (the unit's symbol -> comment range map)
/// and records the result in `options`; none when sym has no comment, its text cannot be
/// read or a line lacks "///". `unit` is the unit whose comment map and source map are
/// used.
std::optional<std::vector<RenderDiagnostic>>
render_symbol_doc(DocRenderOptions &options, db::Database &db, types::UnitId unit,
                  std::optional<std::string_view> resources_folder, types::SymId sym,
                  std::string &scratch);

/// The comment of a symbol as read from its unit: the raw "///" block, its text without
/// the markers, where the block starts and the unit's main file.
struct SymComment {
  std::string_view raw; ///< valid for the database revision
  std::string text;
  FileOffset start;
  types::SourceFileId main_file;
};

/// Sym's comment in `unit`'s comment map; none as for `render_symbol_doc`.
std::optional<SymComment> read_sym_comment(db::Database &db, types::UnitId unit, types::SymId sym);

/// `render_symbol_doc` of a comment already read.
std::vector<RenderDiagnostic> render_sym_comment(DocRenderOptions &options, db::Database &db,
                                                 types::UnitId unit,
                                                 std::optional<std::string_view> resources_folder,
                                                 types::SymId sym, const SymComment &comment,
                                                 std::string &scratch);

/// The display form of a cref: '|' -> '.', '{' -> '<', '}' -> '>'.
std::string cref_display_text(std::string_view cref);

/// A "file://" URL of an absolute path; none for a relative path.
std::optional<std::string> path_to_file_url(std::string_view path);

} // namespace doc
} // namespace kestrine::analysis

// What one documentation run renders and keeps: the options of the rendering pass and
// the records every rendered comment leaves behind for the later stages of the run.
//
//   DocRenderOptions options = DocRenderOptions().with_cref_resolution()
//                                  .with_allow_cref_unresolved(allowed);
//   doc::check_unit_docs(options, db, unit);         // fills docs, excluded, images
//   options.summary_html(sym)   // "<summary>Draws the shape.</summary>"
//
// One record belongs to one run and is used by one thread at a time.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "kestrine/types/ids.h"

namespace kestrine::db {
class Database;
}
namespace kestrine::xmldoc {
struct Cref;
}

namespace kestrine::analysis {

/// The stored rendering of one well-formed comment.
struct RenderedDocEntry {
  bool has_summary = false;
  uint32_t summary_start = 0; ///< byte offsets into `text`, the summary tags included
  uint32_t summary_end = 0;
  std::string text; ///< the rewritten XML
  friend bool operator==(const RenderedDocEntry &, const RenderedDocEntry &) = default;
};

/// One image a rendered comment refers to.
struct ImageRef {
  std::string source; ///< absolute path of the image file
  std::string target; ///< the path written into the element
  friend bool operator==(const ImageRef &, const ImageRef &) = default;
};

/// Sym -> the set of members it implements; what `inherited_doc` falls back on.
using ImplementedMap = absl::flat_hash_map<types::SymId, std::vector<types::SymId>>;

struct DocRenderOptions {
  std::vector<ImageRef> images; ///< insertion order
  /// Well-formed comments; with `malformed_as_text` also the others, as their text alone
  /// in a summary element.
  absl::flat_hash_map<types::SymId, RenderedDocEntry> docs;
  absl::flat_hash_set<types::SymId> excluded; ///< comments with <exclude/>
  bool resolve_crefs = false;
  bool allow_cref_unresolved = false;
  bool learn_theme = false;
  /// Folders image sources must lie in (absolute, normalised). Empty: the folders of the
  /// project that owns the unit (its project file's and main source's), or the unit's own
  /// folder for a unit outside every project.
  std::vector<std::string> image_roots;
  /// target -> source of every image taken so far, so that two images with one file name
  /// get different targets.
  absl::flat_hash_map<std::string, std::string> image_targets;
  /// Whether image sources are looked at on disk (`ImagePolicy::check_files`).
  bool check_image_files = false;
  /// Whether a comment that is not well-formed is kept as its text (for pages).
  bool malformed_as_text = false;
  /// Finds the symbol of a cref; empty: resolution in the symbol's scope, then among the
  /// units of its package.
  std::function<types::SymId(db::Database &, types::SymId, const xmldoc::Cref &)> cref_resolver;

  DocRenderOptions &&with_cref_resolution() && {
    resolve_crefs = true;
    return std::move(*this);
  }
  DocRenderOptions &&with_allow_cref_unresolved(bool allow) && {
    allow_cref_unresolved = allow;
    return std::move(*this);
  }
  DocRenderOptions &&with_image_file_checks() && {
    check_image_files = true;
    return std::move(*this);
  }
  DocRenderOptions &&with_malformed_as_text() && {
    malformed_as_text = true;
    return std::move(*this);
  }
  void set_learn_theme(bool flag) { learn_theme = flag; }
  bool is_learn_theme() const { return learn_theme; }
  bool is_excluded(types::SymId sym) const { return excluded.contains(sym); }
  /// The summary element of sym's stored rendering; none without one.
  std::optional<std::string_view> summary_html(types::SymId sym) const;
  /// The stored rendering sym inherits: the first member up its chain of overridden
  /// members that has one, else the first member in `implemented[sym]` that has one.
  const RenderedDocEntry *inherited_doc(db::Database &db, types::SymId sym,
                                        const ImplementedMap &implemented) const;
};

} // namespace kestrine::analysis

/*
 * Looks up stored renderings: a symbol's own summary fragment, or the entry it can inherit from an
 * overridden or implemented member. Both lookups read docs and return a view or pointer into it,
 * so a result must not be used after its entry is changed or removed.
 */
#include "kestrine/analysis/doc_render_options.h"

#include "kestrine/db/inheritance.h"

namespace kestrine::analysis {

std::optional<std::string_view> DocRenderOptions::summary_html(types::SymId sym) const {
  auto it = docs.find(sym);
  if (it == docs.end() || !it->second.has_summary)
    return std::nullopt;
  const RenderedDocEntry &e = it->second;
  // Checked first because substr throws when the start lies beyond the text.
  if (e.summary_start > e.summary_end || e.summary_end > e.text.size())
    return std::nullopt;
  return std::string_view(e.text).substr(e.summary_start, e.summary_end - e.summary_start);
}

const RenderedDocEntry *DocRenderOptions::inherited_doc(db::Database &db, types::SymId sym,
                                                        const ImplementedMap &implemented) const {
  // The chain of overridden members; a visited set ends a circular chain of bad code.
  absl::flat_hash_set<types::SymId> seen{sym};
  // The nearest overridden member with an entry wins; an entry of sym itself is not considered.
  for (types::SymId m = db::sym_overridden_member(db, sym); m && seen.insert(m).second;
       m = db::sym_overridden_member(db, m))
    if (auto it = docs.find(m); it != docs.end())
      return &it->second;
  // Reached only when no overridden member has an entry; the first implemented member with one is
  // taken.
  if (auto it = implemented.find(sym); it != implemented.end())
    for (types::SymId m : it->second)
      if (auto found = docs.find(m); found != docs.end())
        return &found->second;
  return nullptr;
}

} // namespace kestrine::analysis

/*
 * Fills the per-container cache on demand and builds documentation IDs from it. The cache is a
 * flat hash map, which moves its values when it grows, so a returned reference holds only until a
 * symbol with a new parent is asked for; copy the text to keep it longer.
 */
#include "symbol_texts.h"

#include "kestrine/db/doc_id.h"
#include "kestrine/db/sym_display.h"

namespace quillstone::docgen::toc_rules {

SymbolTexts::Qualifiers &SymbolTexts::of_parent(kestrine::types::SymId sym) {
  return by_parent_[db_.sym_data(sym).parent];
}

const std::string &SymbolTexts::qualifier(kestrine::types::SymId sym, bool include_unit) {
  Qualifiers &q = of_parent(sym);
  // A flag marks the texts as made, so even an empty qualifier is computed just once.
  if (!q.display_made) {
    kestrine::db::write_qualifier(db_, sym, false, q.display);
    kestrine::db::write_qualifier(db_, sym, true, q.display_with_unit);
    q.display_made = true;
  }
  return include_unit ? q.display_with_unit : q.display;
}

const std::string &SymbolTexts::documentation_id_qualifier(kestrine::types::SymId sym) {
  Qualifiers &q = of_parent(sym);
  if (!q.doc_made) {
    kestrine::db::write_documentation_id_qualifier(db_, sym, q.doc);
    q.doc_made = true;
  }
  return q.doc;
}

std::string SymbolTexts::documentation_id_body(kestrine::types::SymId sym) {
  // Copied, because the calls below append and must not change the siblings' shared qualifier.
  std::string out = documentation_id_qualifier(sym);
  kestrine::db::write_documentation_id_name(db_, sym, out);
  kestrine::db::write_documentation_id_params(db_, sym, out);
  return out;
}

std::string SymbolTexts::documentation_id(kestrine::types::SymId sym) {
  std::string out(kestrine::db::documentation_id_prefix(db_.sym_data(sym).kind.tag));
  out += documentation_id_body(sym);
  return out;
}

} // namespace quillstone::docgen::toc_rules

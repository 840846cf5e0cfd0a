// The texts a table of contents shows and keys for each symbol, with the parts that
// depend only on a symbol's containers kept per container: the members of one type share
// their qualifiers, so a large class costs one walk up its chain, not one per member.
//
//   SymbolTexts texts(db);
//   texts.qualifier(add, /*include_unit=*/true)   == "Unit1.TPair<K,V>."
//   texts.documentation_id_body(add)            == "Unit1.TPair`2.Add"
//   texts.documentation_id(add)                 == "M:Unit1.TPair`2.Add"
//
// The texts are those of `SymDisplay` and `DocumentationId` (kestrine/db); only symbols
// that are neither parameters nor type parameters may be asked. One build, one thread.
#pragma once

#include <string>
#include <utility>

#include <absl/container/flat_hash_map.h>

#include "kestrine/db/database.h"

namespace quillstone::docgen::toc_rules {

class SymbolTexts {
public:
  explicit SymbolTexts(kestrine::db::Database &db) : db_(db) {}
  /// The display qualifier: the enclosing types, each with type parameters and "."; the
  /// unit too when `include_unit`.
  const std::string &qualifier(kestrine::types::SymId sym, bool include_unit);
  /// Every container's stored name with its arity, each followed by ".".
  const std::string &documentation_id_qualifier(kestrine::types::SymId sym);
  /// Qualifier, name with arity, parameter list.
  std::string documentation_id_body(kestrine::types::SymId sym);
  /// Kind prefix and body.
  std::string documentation_id(kestrine::types::SymId sym);

private:
  struct Qualifiers {
    bool display_made = false, doc_made = false;
    std::string display, display_with_unit, doc;
  };
  Qualifiers &of_parent(kestrine::types::SymId sym);

  kestrine::db::Database &db_;
  absl::flat_hash_map<kestrine::types::SymId, Qualifiers> by_parent_;
};

} // namespace quillstone::docgen::toc_rules

// What a request at a cursor points at: the step shared by hover, definition and
// type-hierarchy preparation that turns the symbol the parse found at the cursor into a
// navigation item, a hover or a definition target.
//
//   CursorContext cx{.sym = draw};                       // from the parse up to the cursor
//   CursorTarget t = cursor_target(db, cx, parsed_unit, db::KibitzMode::Hover);
//   std::get<CursorTarget::Hover>(t.value).display   // "procedure TShape.Draw(Lines: TStrings)"
//
// A symbol whose unit has no source map or no declaration entry gives `None` after a
// debug event of target "kestrine_analysis".
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "compact_text/compact_text.h"
#include "kestrine/db/database.h"
#include "kestrine/db/kibitz.h"
#include "kestrine/db/loc_table.h"

namespace kestrine::analysis {

/// The fields of the parse's cursor context that the step reads.
struct CursorContext {
  types::SymId sym;      ///< the symbol at the cursor; null when none
  types::TyId expr_ty;   ///< the type of the expression at the cursor; null when none
  types::TyId container; ///< the type of the container; null when none
  bool in_method_impl = false;
};

/// One item of the implementation and type-hierarchy answers.
struct NavigationItem {
  types::UnitInfoId unit_info;
  types::SymKeyId key; ///< the documentation ID without its kind prefix
  compact_text::CompactText detail;
  std::optional<compact_text::CompactText> container;
  compact_text::CompactText name;
  db::ResolvedLoc location;
  uint8_t kind = 0;       ///< outline symbol-kind code
  uint8_t visibility = 0; ///< `Visibility`
};

struct DefinitionTarget {
  std::string display;
  std::optional<std::string> documentation;
  db::ResolvedLoc location;
};

struct CursorTarget {
  struct Item {
    NavigationItem item;
  };
  struct Hover {
    std::string display;
    std::optional<std::string> documentation;
    types::SymId sym;
  };
  struct Definitions {
    std::vector<DefinitionTarget> targets;
  };
  struct None {};
  std::variant<None, Item, Hover, Definitions> value;
};

/// The target of the cursor context of a parse of `parsed_unit` in `mode`. Never fails.
CursorTarget cursor_target(db::Database &db, const CursorContext &context,
                           types::UnitId parsed_unit, db::KibitzMode mode);

} // namespace kestrine::analysis

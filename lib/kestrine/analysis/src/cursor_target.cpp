/*
 * Turns the symbol a parse stopped at into the answer for the request: a navigation item, hover
 * data or a definition target. The symbol is first normalised (a unit reference becomes the unit's
 * symbol, a hierarchy request may move to the declared type), then described. After that the unit
 * whose tables can locate it is chosen, and its declaration table and source map give the
 * position. Without a symbol, a source map or a recorded location the target is empty, for hover
 * as well.
 */
#include "kestrine/analysis/cursor_target.h"

#include "kestrine/db/doc_id.h"
#include "kestrine/db/model.h"
#include "kestrine/db/symbol_index.h"
#include "kestrine/db/sym_display.h"
#include "support/log.h"
#include "locations.h"

namespace kestrine::analysis {

namespace {

constexpr std::string_view kLogTarget = "kestrine_analysis";

// A unit reference stands for the unit itself.
types::SymId unit_symbol_of(db::Database &db, types::SymId sym, types::UnitId parsed) {
  // A symbol whose type names no unit is returned unchanged.
  types::TyId ty = db.sym_ty(sym);
  types::UnitId named = ty ? db::ty_unit(db, ty) : types::UnitId();
  if (!named)
    return sym;
  types::UnitInfoId info = db.unit_data(named).info;
  // Unit records are compared, not unit ids, because one unit can have several parses with ids of
  // their own. A reference to the unit being parsed thus resolves to the symbol of the parse at
  // hand.
  if (info == db.unit_data(parsed).info)
    return db.unit_data(parsed).sym;
  return db.unit_data(db.unit(info)).sym;
}

bool is_method_of_non_interface(db::Database &db, types::SymId sym) {
  const types::Sym &s = db.sym_data(sym);
  if (s.kind.tag != types::SymKind::Tag::Method || !s.parent)
    return false;
  types::ObjectDefId def = db::sym_object_def(db, s.parent);
  // A parent without an object definition counts as a non-interface.
  return !def || !types::is_interface(db.object_def_data(def).kind);
}

} // namespace

CursorTarget cursor_target(db::Database &db, const CursorContext &context,
                           types::UnitId parsed_unit, db::KibitzMode mode) {
  if (!context.sym)
    return {};
  types::SymId sym = unit_symbol_of(db, context.sym, parsed_unit);
  // For a hierarchy request on, say, a variable of type TShape, the symbol becomes the declaration
  // of TShape. This must come before the display, documentation and location are computed, as they
  // all read `sym`.
  if (mode == db::KibitzMode::TypeHierarchy)
    if (std::optional<types::TyId> declared = db::sym_declared_ty(db, sym))
      if (types::SymId decl = db::ty_decl_sym(db, *declared); decl && decl != sym)
        sym = decl;

  using db::part_bit;
  using db::SymDisplayPart;
  db::SymDisplayParts parts =
      part_bit(SymDisplayPart::KindKeyword) | part_bit(SymDisplayPart::Name) |
      part_bit(SymDisplayPart::TypeParams) | part_bit(SymDisplayPart::DeclarationSuffix) |
      part_bit(SymDisplayPart::Qualifier);
  // The type of the expression at the cursor takes precedence over the symbol's own type.
  std::string display =
      db::SymDisplay::make(db, parts, sym, context.expr_ty ? context.expr_ty : db.sym_ty(sym))
          .text();
  std::optional<std::string> documentation = db.sym_doc(sym);

  types::UnitId unit = parsed_unit;
  types::UnitId own = db::sym_unit(db, sym);
  // A symbol the implementation part declares (a local, say) names the unit by its
  // interface record but is located in the full parse: the parsed unit.
  bool declared_here = own && own == db.unit_intf(parsed_unit) &&
                       !(db.sym_data(sym).flags & types::kSymDeclaredByInterfaceParse);
  // Three outcomes: a symbol of the parsed unit, or one declared only in its full parse, keeps the
  // parsed unit; one from the parsed unit's interface parse uses that parse; one from elsewhere
  // uses its own unit, with the exception below.
  if (own && own != parsed_unit && !declared_here) {
    unit = own;
    // A method of a class in another unit is located through that unit's full parse, which also
    // covers the implementation part. Interface methods stay with the unit that declares them.
    if (own != db.unit_intf(parsed_unit) && is_method_of_non_interface(db, sym))
      unit = db.unit_module_data(db.unit_module(own)).unit;
  }
  const db::SourceMapValue &map = db.unit_source_map(unit);
  if (!map) {
    log::debug(kLogTarget, "No source map found for the unit '{}' ({}).", db::unit_name(db, unit),
               unit.index());
    return {};
  }
  const db::LocTable &table = db.unit_data(unit).decl_locations;
  std::optional<db::LocRef> ref = table.find(sym);
  if (!ref || !ref->latest) {
    log::debug(kLogTarget, "No decl locations found for the sym. Sym({})", sym.as_u32());
    return {};
  }
  db::LocEntryId declaration = declaration_entry(db, sym, *ref);
  db::LocEntryId implementation = implementation_entry(db, sym, *ref);
  DbLineMaps lines(db);
  // With the cursor in a method implementation, the implementation's location is preferred; if
  // none is recorded, the declaration serves instead.
  db::ResolvedLoc location = db::resolve_loc(
      table.get(context.in_method_impl && implementation ? implementation : declaration), *map,
      lines);

  switch (mode) {
  case db::KibitzMode::Implementation:
  case db::KibitzMode::TypeHierarchy: {
    NavigationItem item;
    item.unit_info = db.unit_data(unit).info;
    std::string body;
    db::write_documentation_id_body(db, sym, body);
    item.key = db.intern_sym_key(compact_text::CompactText(body));
    item.detail = compact_text::CompactText(
        db::SymDisplay::for_sym_with_part(db, sym, SymDisplayPart::DeclarationSuffix).text());
    if (types::SymId parent = db.sym_data(sym).parent)
      item.container =
          compact_text::CompactText(db::SymDisplay::fully_qualified(db, parent).text());
    item.name = compact_text::CompactText(db::sym_name(db, sym));
    item.location = location;
    item.kind = db::sym_outline_kind(db, sym);
    item.visibility = static_cast<uint8_t>(db.sym_data(sym).visibility);
    return {CursorTarget::Item{std::move(item)}};
  }
  case db::KibitzMode::Hover:
    return {CursorTarget::Hover{std::move(display), std::move(documentation), sym}};
  // Modes not named above share the definition answer, a list with exactly one target.
  default:
    return {CursorTarget::Definitions{
        {DefinitionTarget{std::move(display), std::move(documentation), location}}}};
  }
}

} // namespace kestrine::analysis

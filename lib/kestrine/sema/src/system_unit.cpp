
/*
 * Turns the built-in table into database records for a given unit. `declare_system_unit` creates a
 * type for each table entry, then a symbol for each table symbol, enters the symbols in the unit's
 * tables, and records the list of built-in types, with placeholder types on request. Table indices
 * count from one, so an index `i` maps to `made[i - 1]` and 0 to the null id. `special_type_count`
 * tells how many special types a version has.
 */
#include "kestrine/db/model.h"
#include "kestrine/sema/system_unit.h"
#include "kestrine/sema/system_builtins.h"
#include "support/fatal.h"

namespace kestrine {

namespace {

namespace t = kestrine::types;

t::TyData ty_data(const BuiltinTyData &d, const std::vector<db::TyId> &made, db::Database &db) {
  // `made` holds the types built so far, so an entry can refer to earlier entries; an index beyond
  // them gives the null id.
  auto ref = [&](Ty index) {
    return index == 0 || index > made.size() ? db::TyId() : made[index - 1];
  };
  switch (d.kind) {
  case BuiltinTyKind::Ordinal:
    return t::TyData::ordinal(static_cast<t::OrdRepr>(d.ord_repr), d.low, d.high,
                              static_cast<t::OrdKind>(d.ordinal_kind == 3 ? 3 : d.ordinal_kind),
                              d.bool_kind);
  case BuiltinTyKind::Float:
    return t::TyData{t::TyData::Float{static_cast<t::FloatKind>(d.float_kind)}};
  case BuiltinTyKind::String:
    // The second field is the maximum length for short strings and the code page for the other
    // kinds.
    return t::TyData{t::TyData::String{static_cast<t::StringKind>(d.string_kind),
                                       d.string_kind == 0 ? uint16_t{d.max_length} : d.code_page}};
  case BuiltinTyKind::Variant: return t::TyData{t::TyData::Variant{}};
  case BuiltinTyKind::File: return t::TyData{t::TyData::File{ref(d.element)}};
  case BuiltinTyKind::Text: return t::TyData{t::TyData::Text{}};
  case BuiltinTyKind::Pointer: return t::TyData{t::TyData::Pointer{ref(d.element)}};
  case BuiltinTyKind::Routine: {
    t::ProcDef def;
    // An element of 0 means a procedure, whose result is then the null id.
    def.kind = d.element ? t::MethodKind::Function : t::MethodKind::Procedure;
    def.result = ref(d.element);
    def.arg_count = {0, 255, false};
    return t::TyData{t::TyData::Proc{{}, db.new_proc_def(std::move(def))}};
  }
  case BuiltinTyKind::Untyped: return t::TyData::error();
  }
  return t::TyData::error();
}

} // namespace

uint8_t special_type_count(CompilerVersion version) {
  auto v = static_cast<uint8_t>(version);
  // Version values up to 2 give 7, 3 and 4 give 8, and 5 upwards 9.
  return v <= 2 ? 7 : v <= 4 ? 8 : 9;
}

std::vector<db::TyId> declare_system_unit(db::Database &db, db::UnitId unit,
                                          CompilerVersion version, TargetPlatform platform,
                                          bool placeholders) {
  SystemBuiltins builtins = declare_system_builtins(version, platform);
  db::SymId unit_sym = db.unit_data(unit).sym;
  db::TyId unit_ty = db.unit_ty(unit);
  std::vector<db::TyId> made;
  made.reserve(builtins.types.size());
  for (const BuiltinTyData &d : builtins.types)
    made.push_back(db.new_ty(t::Ty{ty_data(d, made, db), {}, unit_ty}));
  auto enter = [&](std::string_view name, db::SymId sym) {
    db::Unit &record = db.unit_data_for_update(unit);
    // The newest symbol replaces the old one in the table and links back to it when both are
    // methods. For `Abs` the chain runs from the Double overload to Int64 to Integer. A clash
    // between other kinds just replaces.
    db::SymId old = record.decls.insert_replace(name, 0, sym);
    if (old && db.sym_data(old).kind.is_method() && db.sym_data(sym).kind.is_method())
      db.sym_data_for_update(sym).kind.next_overload = old;
    record.symbol_table.insert_replace(name, 0, sym);
  };
  for (const BuiltinSym &s : builtins.syms) {
    db::TyId ty = s.ty == 0 ? db::TyId() : made[s.ty - 1];
    t::SymKind kind;
    switch (s.kind) {
    case BuiltinSymKind::Type: kind = t::SymKind::simple(t::SymKind::Tag::Type); break;
    case BuiltinSymKind::Constant: {
      kind = t::SymKind::constant(s.value.value_or(t::ConstValue::error()));
      break;
    }
    case BuiltinSymKind::Method:
      kind = t::SymKind::method(s.is_function ? t::MethodKind::Function : t::MethodKind::Procedure);
      break;
    }
    db::SymId sym = db::new_sym(db, s.name.view(), std::move(kind), t::Visibility::Public, s.flags,
                                ty, unit_sym);
    // A type is shown by the first name that declares it.
    if (s.kind == BuiltinSymKind::Type && ty && !db.ty_data(ty).sym)
      db.ty_data_for_update(ty).sym = sym;
    enter(s.name.view(), sym);
  }
  std::vector<db::TyId> types;
  types.reserve(kBuiltinTypeCount);
  // Unset slots are kept as null ids, so positions in this list still match the `BuiltinTypes`
  // slots.
  for (Ty ty : builtins.builtin_types)
    types.push_back(ty == 0 ? db::TyId() : made[ty - 1]);
  db.specify_unit_builtin_types(unit, db::BuiltinTypes{types});
  if (placeholders) {
    // Slots skipped in the loop keep the null id.
    db::SpecialTypes specials{};
    uint8_t count = special_type_count(version);
    for (uint8_t i = 0; i < t::kSpecialTypeCount; ++i) {
      auto which = static_cast<t::SpecialType>(i);
      // TClassHelperBase comes with 19.0, TCustomAttribute with 21.0.
      if (which == t::SpecialType::TClassHelperBase && count < 8)
        continue;
      if (which == t::SpecialType::TCustomAttribute && count < 9)
        continue;
      std::string_view name = t::special_type_name(which);
      // Symbol and type refer to each other, so the symbol is made without a type and gets it from
      // `set_sym_ty` once the type exists.
      db::SymId sym = db::new_sym(db, name, t::SymKind::simple(t::SymKind::Tag::Type),
                                  t::Visibility::Public, BuiltinSym::kFlags, {}, unit_sym);
      db::TyId ty = db.new_ty(t::Ty{t::TyData{t::TyData::Placeholder{}}, sym, unit_ty});
      db.set_sym_ty(sym, ty);
      specials[i] = ty;
      enter(name, sym);
    }
    db.specify_unit_special_types(unit, specials);
  }
  return types;
}

} // namespace kestrine

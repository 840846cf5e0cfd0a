// Builds small language models record by record, as declarations would: a unit, its
// types, members, routines and parameters. Every call must run inside `in_query`.
//
//   ModelBuilder m(db, "U");
//   SymId foo = m.type("TFoo");
//   m.object(foo, ObjectKind::Class);
//   SymId put = m.method(foo, "Put", MethodKind::Procedure, {{"A", m.integer()}});
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/db/model.h"
#include "test_db.h"

namespace kestrine::db::testing {

struct ParamSpec {
  std::string_view name;
  TyId ty; ///< null: an untyped parameter (the error type)
  ParamModifier modifier = ParamModifier::None;
};

class ModelBuilder {
public:
  ModelBuilder(Database &db, std::string_view unit_name) : db(db), u(make_unit(db, unit_name)) {}

  TyId ty(TyData data, SymId sym = {}, TyId scope = {}) {
    return db.new_ty(Ty{std::move(data), sym, scope});
  }
  /// A Type symbol under `parent` (the unit when null), its type set later.
  SymId type(std::string_view name, SymId parent = {}, TyId ty = {}) {
    return make_sym(db, name, SymKind::simple(SymKind::Tag::Type), parent ? parent : u.sym, ty);
  }
  /// A named type declared by a new Type symbol: "Integer", "string", ...
  TyId named(std::string_view name, TyData data) {
    SymId s = type(name);
    TyId t = ty(std::move(data), s, u.ty);
    db.set_sym_ty(s, t);
    return t;
  }
  TyId integer() {
    if (!integer_)
      integer_ =
          named("Integer", TyData::ordinal(OrdRepr::Int32, INT32_MIN, INT32_MAX, OrdKind::Integer));
    return integer_;
  }
  TyId string() {
    if (!string_)
      string_ = named("string", TyData{TyData::String{StringKind::UnicodeString, 0}});
    return string_;
  }
  TyId error() {
    if (!error_)
      error_ = ty(TyData::error());
    return error_;
  }
  /// Gives `sym` an Object type of `kind` (members are added by `member`).
  TyId object(SymId sym, ObjectKind kind, TyId base = {}, std::vector<TyId> interfaces = {},
              TypeArgsId args = {}) {
    ObjectDef def;
    def.kind = kind;
    def.base = base;
    def.interfaces = std::move(interfaces);
    TyId t = ty(TyData{TyData::Object{args, db.new_object_def(std::move(def))}}, sym, u.ty);
    db.set_sym_ty(sym, t);
    return t;
  }
  /// Enters `sym` into the member table of its parent's object type.
  SymId member(SymId sym) {
    SymId parent = db.sym_data(sym).parent;
    ObjectDefId def = ty_object_def(db, db.sym_ty(parent));
    db.object_def_data_for_update(def).members.insert_replace(
        sym_name(db, sym), uint8_t(sym_type_param_count(db, sym)), sym);
    return sym;
  }
  /// Enters `sym` into the unit's declarations (of the interface part when `intf`).
  SymId decl(SymId sym, UnitId unit = {}) {
    Unit &rec = db.unit_data_for_update(unit ? unit : u.unit);
    rec.decls.insert_replace(sym_name(db, sym), uint8_t(sym_type_param_count(db, sym)), sym);
    return sym;
  }
  /// Type parameters named `names` for `owner`, specified as its `sym_type_params`.
  std::vector<TyId> type_params(SymId owner, std::initializer_list<std::string_view> names) {
    TypeParams list;
    list.emplace();
    std::vector<TyId> types;
    uint8_t i = 0;
    for (std::string_view n : names) {
      SymId p = make_sym(db, n, SymKind::type_param(i), owner);
      TyData::TypeParam data;
      data.ordinal = i;
      TyId t = ty(TyData{std::move(data)}, p);
      db.set_sym_ty(p, t);
      list->push_back(p);
      types.push_back(t);
      ++i;
    }
    db.specify_sym_type_params(owner, std::move(list));
    return types;
  }
  TypeArgsId args(std::vector<TyId> types) {
    TypeArgs a;
    a.types.assign(types.begin(), types.end());
    return db.intern_type_args(std::move(a));
  }
  /// A Proc type declared by `owner` (null: anonymous) with parameters of `params`.
  TyId proc(SymId owner, MethodKind kind, std::initializer_list<ParamSpec> params, TyId result = {},
            uint16_t flags = 0) {
    ProcDef def;
    def.kind = kind;
    def.result = result;
    def.flags = flags;
    for (const ParamSpec &p : params)
      def.params.push_back(
          make_sym(db, p.name, SymKind::param(p.modifier), owner, p.ty ? p.ty : error()));
    return ty(TyData{TyData::Proc{{}, db.new_proc_def(std::move(def))}}, owner, u.ty);
  }
  /// A method of `parent` with its Proc type; `flags` as declared, `next` its next overload.
  SymId method(SymId parent, std::string_view name, MethodKind kind,
               std::initializer_list<ParamSpec> params, TyId result = {}, SymFlags flags = 0,
               SymId next = {}) {
    SymId m = new_sym(db, name, SymKind::method(kind, next), Visibility::Public, flags, {}, parent);
    db.set_sym_ty(m, proc(m, kind, params, result));
    return m;
  }

  Database &db;
  UnitFixture u;

private:
  TyId integer_, string_, error_;
};

/// The names of `syms`, in order.
inline std::vector<std::string> names(Database &db, const std::vector<SymId> &syms) {
  std::vector<std::string> out;
  for (SymId s : syms)
    out.emplace_back(sym_name(db, s));
  return out;
}

} // namespace kestrine::db::testing

// What the model tests name without qualification.
namespace kestrine::db {
using testing::in_query;
using testing::make_sym;
using testing::ModelBuilder;
using testing::names;
using Tag = SymKind::Tag;
} // namespace kestrine::db

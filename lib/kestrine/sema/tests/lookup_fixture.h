// Builds small language-model records for the lookup tests: units, classes with their
// members, routine types and scope stacks, all inside one pretend parse query.
//
//   LookupFixture f;
//   f.build([&] {
//     auto u = f.unit("Demo");
//     TyId foo = f.class_ty(u, "TFoo");
//     f.member(foo, "Bar", SymKind::simple(Tag::Field));
//   });
//   f.publish(u);   // the `unit` query answers u.info with u.unit
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/db/model.h"
#include "kestrine/sema/sema_scope.h"
#include "test_db.h"

namespace kestrine::sema::testing {

using db::testing::UnitFixture;
using types::ObjectDef;
using types::ObjectKind;
using types::SymKind;
using types::TyData;
using Tag = types::SymKind::Tag;

class LookupFixture : public ::testing::Test {
protected:
  /// Runs `f` inside the pretend query that creates the records.
  void build(const std::function<void()> &f) { db::testing::in_query(db, 1, f); }
  /// Makes the `unit` query give the fixture's unit record for its info (a write: call
  /// it outside `build`).
  void publish(const UnitFixture &u) { db.set_unit(u.info, u.unit); }

  UnitFixture unit(std::string_view name) { return db::testing::make_unit(db, name); }
  db::Unit &record(const UnitFixture &u) { return db.unit_data_for_update(u.unit); }

  TyId ty(TyData data, SymId sym = {}, TyId scope = {}) {
    return db.new_ty(types::Ty{std::move(data), sym, scope});
  }

  /// A Type symbol `name` under `parent`, declaring a new object type of `kind` written
  /// in `scope`; entered into `table` when given.
  TyId object_ty(std::string_view name, SymId parent, TyId scope,
                 ObjectKind kind = ObjectKind::Class, TyId base = {}, SymTable *table = nullptr) {
    SymId sym = db::testing::make_sym(db, name, SymKind::simple(Tag::Type), parent);
    ObjectDef def;
    def.kind = kind;
    def.base = base;
    TyId t = ty(TyData{TyData::Object{{}, db.new_object_def(std::move(def))}}, sym, scope);
    db.set_sym_ty(sym, t);
    if (table)
      table->insert_replace(name, 0, sym);
    return t;
  }
  /// A class declared at the top of unit `u` (in its symbol table and declarations).
  TyId class_ty(const UnitFixture &u, std::string_view name, TyId base = {},
                ObjectKind kind = ObjectKind::Class) {
    TyId t = object_ty(name, u.sym, u.ty, kind, base, &record(u).symbol_table);
    record(u).decls.insert_replace(name, 0, db.ty_data(t).sym);
    return t;
  }
  ObjectDef &def_of(TyId t) { return db.object_def_data_for_update(db::ty_object_def(db, t)); }

  /// A member of the object type `owner`.
  SymId member(TyId owner, std::string_view name, SymKind kind, TyId ty = {}) {
    SymId s = db::testing::make_sym(db, name, std::move(kind), db.ty_data(owner).sym, ty);
    def_of(owner).members.insert_replace(name, 0, s);
    return s;
  }
  /// A unit-level symbol of `u`.
  SymId global(const UnitFixture &u, std::string_view name, SymKind kind, TyId ty = {}) {
    SymId s = db::testing::make_sym(db, name, std::move(kind), u.sym, ty);
    record(u).symbol_table.insert_replace(name, 0, s);
    record(u).decls.insert_replace(name, 0, s);
    return s;
  }
  /// A procedural type declared by `sym` (a method when `scope` is an object type).
  TyId proc_ty(SymId sym, TyId scope, TyId result = {}) {
    types::ProcDef def;
    def.kind = result ? types::MethodKind::Function : types::MethodKind::Procedure;
    def.result = result;
    TyId t = ty(TyData{TyData::Proc{{}, db.new_proc_def(std::move(def))}}, sym, scope);
    db.set_sym_ty(sym, t);
    return t;
  }
  /// Generic type parameters of `owner`, in order; each a TypeParam symbol with a type.
  std::vector<SymId> type_params(SymId owner, std::vector<std::string_view> names) {
    absl::InlinedVector<SymId, 2> list;
    std::vector<SymId> out;
    for (size_t i = 0; i < names.size(); ++i) {
      SymId p =
          db::testing::make_sym(db, names[i], SymKind::type_param(static_cast<uint8_t>(i)), owner);
      db.set_sym_ty(p, ty(TyData{TyData::TypeParam{static_cast<uint8_t>(i), nullptr}}));
      list.push_back(p);
      out.push_back(p);
    }
    db.specify_sym_type_params(owner, db::TypeParams(std::move(list)));
    return out;
  }
  SymId var(std::string_view name, TyId ty = {}) {
    return db::testing::make_sym(db, name, SymKind::simple(Tag::Var), {}, ty);
  }

  /// The scope stack with only the unit record of `u`.
  std::vector<SemaScope> unit_stack(const UnitFixture &u) {
    std::vector<SemaScope> s;
    s.emplace_back(UnitScope{u.unit, {}, HelperMap{u.unit}});
    return s;
  }
  static ScopeIndex innermost(const std::vector<SemaScope> &s) {
    return ScopeIndex::from_position(s.size() - 1);
  }

  db::Database db;
};

} // namespace kestrine::sema::testing

// A unit in a database with the built-in types expression evaluation reads, builders of
// the few type records a test needs, and an `ExprContext` over them whose lookup sees
// the symbols a test enters (and, for a type, its members and its ancestors' members).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../db/tests/test_db.h"
#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "kestrine/sema/expr_eval.h"
#include "kestrine/sema/system_builtins.h"

namespace kestrine::sema::testing {

using types::ArgCount;
using types::BoolKind;
using types::FloatKind;
using types::kSymOverload;
using types::MethodKind;
using types::ObjectDef;
using types::ObjectDefId;
using types::ObjectKind;
using types::OrdKind;
using types::OrdRepr;
using types::ParamModifier;
using types::ProcDef;
using types::ProcDefId;
using types::StringKind;
using types::SymFlags;
using types::SymKind;
using types::TyData;
using types::Visibility;

// Answers the evaluator's questions from plain public fields, so a test sets up a case by
// assigning to them. No answer is cached here: a change to a field shows in the next call.
class FakeExprContext : public ExprContext {
public:
  using ExprContext::ExprContext;

  // Indexed by `BuiltinTypeEntry`. The vector has its full size from the start, so an entry nobody
  // fills reads as a null `TyId`, while a position beyond the table makes `at` throw.
  std::vector<TyId> builtins = std::vector<TyId>(kBuiltinTypeCount);
  double version = 36.0;
  /// Names visible from the current scope (ASCII case ignored through the table).
  SymTable scope;
  std::map<uint32_t, uint32_t> sizes;     ///< type id -> size
  std::map<SourcePos, std::string> texts; ///< literal start -> its text
  TyId scope_type;
  std::vector<SelfScope> selves;

  TyId builtin_type(uint8_t position) override { return builtins.at(position); }
  double compiler_version() override { return version; }
  // A null `start` asks for a name in the current scope and gives a result without a container.
  // Otherwise the walk goes from `start` up through the bases, and the nearest table with the name
  // wins, so a member of a derived class hides one of the same name in its ancestor.
  LookupResult lookup(TyId start, std::string_view name, uint8_t arity,
                      LookupFlags flags) override {
    db::Database &d = db();
    if (!start) {
      SymId s = scope.get(name, arity);
      return LookupResult{{}, s, bool(s), false};
    }
    // `InheritedOnly` passes over the table of `start` alone. The flag is cleared after the first
    // round, or the ancestors' tables would be skipped as well.
    bool skip_own = has(flags, LookupFlags::InheritedOnly);
    for (TyId cur = start; cur;) {
      if (!skip_own)
        if (const SymTable *t = db::ty_member_table(d, cur))
          if (SymId s = t->get(name, arity))
            return LookupResult{cur, s, true, false};
      skip_own = false;
      // A type without an object definition, or one without a base, ends the walk. The bases must
      // not form a circle, since visited types are not remembered.
      ObjectDefId def = db::ty_object_def(d, cur);
      cur = def ? d.object_def_data(def).base : TyId();
    }
    return LookupResult{};
  }
  std::optional<uint32_t> size_of(TyId ty) override {
    // A type without an entry has an unknown size, which is not the same as size 0.
    auto it = sizes.find(ty.as_u32());
    return it == sizes.end() ? std::nullopt : std::optional(it->second);
  }
  // The length is ignored: the start alone picks the text. An unknown start yields an empty
  // string.
  std::string source_text(SourcePos start, uint32_t) override { return texts[start]; }
  TyId scope_ty() override { return scope_type; }
  std::vector<SelfScope> self_scopes() override { return selves; }
};

/// One routine parameter for `routine`.
struct ParamSpec {
  std::string name;
  TyId ty;
  ParamModifier modifier = ParamModifier::None;
  std::optional<ConstValue> default_value = std::nullopt;
};

// Fills the context with the built-in types before the test body runs. Tests then declare symbols
// with `named`, `object`, `routine` and `variable`, and build operands with `lit` and `name`.
class ExprTest : public ::testing::Test {
protected:
  ExprTest() {
    // The unit comes first because `anon` and `named` put its type and symbol into the records
    // they make.
    unit = db::testing::make_unit(db, "Unit1");
    ctx.scope_type = unit.ty;
    auto ord = [&](BuiltinTypeEntry e, OrdRepr r, int64_t lo, int64_t hi, OrdKind k,
                   uint8_t sub = 0) {
      ctx.builtins[e] = named(builtin_name(e), TyData::ordinal(r, lo, hi, k, sub));
    };
    // Has to precede the file and pointer types below, which take this entry as their element or
    // target.
    ctx.builtins[kBuiltinAbsent] = anon(TyData::error());
    ord(kBuiltinShortInt, OrdRepr::Int8, -128, 127, OrdKind::Integer);
    ord(kBuiltinSmallInt, OrdRepr::Int16, -32768, 32767, OrdKind::Integer);
    ord(kBuiltinInteger, OrdRepr::Int32, INT32_MIN, INT32_MAX, OrdKind::Integer);
    ord(kBuiltinInt64, OrdRepr::Int64, INT64_MIN, INT64_MAX, OrdKind::Integer);
    ord(kBuiltinByte, OrdRepr::UInt8, 0, 255, OrdKind::Integer);
    ord(kBuiltinWord, OrdRepr::UInt16, 0, 65535, OrdKind::Integer);
    ord(kBuiltinCardinal, OrdRepr::UInt32, 0, 4294967295, OrdKind::Integer);
    // The bounds are signed 64-bit numbers, which cannot hold 18446744073709551615. The upper
    // bound is therefore -1, which has the same 64 bits.
    ord(kBuiltinUInt64, OrdRepr::UInt64, 0, -1, OrdKind::Integer);
    ctx.builtins[kBuiltinBoolean] = named("Boolean", TyData::boolean(BoolKind::Boolean));
    ord(kBuiltinAnsiChar, OrdRepr::UInt8, 0, 255, OrdKind::Char);
    ord(kBuiltinWideChar, OrdRepr::UInt16, 0, 65535, OrdKind::WChar);
    // Both entries hold one `TyId`, so a comparison of types by id finds Char and WideChar equal.
    // The same goes for string and UnicodeString below.
    ctx.builtins[kBuiltinChar] = ctx.builtins[kBuiltinWideChar];
    ctx.builtins[kBuiltinDouble] = named("Double", TyData{TyData::Float{FloatKind::Double}});
    ctx.builtins[kBuiltinExtended] = named("Extended", TyData{TyData::Float{FloatKind::Extended}});
    ctx.builtins[kBuiltinShortString] =
        named("ShortString", TyData{TyData::String{StringKind::ShortString, 255}});
    ctx.builtins[kBuiltinAnsiString] =
        named("AnsiString", TyData{TyData::String{StringKind::AnsiString}});
    ctx.builtins[kBuiltinString] =
        named("string", TyData{TyData::String{StringKind::UnicodeString}});
    ctx.builtins[kBuiltinUnicodeString] = ctx.builtins[kBuiltinString];
    ctx.builtins[kBuiltinVariant] = named("Variant", TyData{TyData::Variant{}});
    // Made without a symbol, so no name in the scope leads to it.
    ctx.builtins[kBuiltinFile] = anon(TyData{TyData::File{ctx.builtins[kBuiltinAbsent]}});
    ctx.builtins[kBuiltinPointer] =
        named("Pointer", TyData{TyData::Pointer{ctx.builtins[kBuiltinAbsent]}});
    ctx.builtins[kBuiltinPChar] =
        named("PChar", TyData{TyData::Pointer{ctx.builtins[kBuiltinChar]}});
    // Only these three types have a size at first; `size_of` gives `nullopt` for the others until
    // a test adds them to `sizes`.
    for (auto [e, size] : {std::pair{kBuiltinInteger, 4u}, {kBuiltinInt64, 8u}, {kBuiltinByte, 1u}})
      ctx.sizes[ctx.builtins[e].as_u32()] = size;
  }

  TyId t(BuiltinTypeEntry e) const { return ctx.builtins.at(e); }

  TyId anon(TyData data) { return db.new_ty(types::Ty{std::move(data), {}, unit.ty}); }
  /// A Type symbol of the unit with a new type of `data`; entered into the scope.
  TyId named(std::string_view name, TyData data) {
    // Symbol and type refer to each other. The symbol is made first, the type takes it, and
    // `set_sym_ty` then closes the link.
    SymId s = db::testing::make_sym(db, name, SymKind::simple(SymKind::Tag::Type), unit.sym);
    TyId ty = db.new_ty(types::Ty{std::move(data), s, unit.ty});
    db.set_sym_ty(s, ty);
    // A later type of the same name takes the place of the earlier one in the scope.
    ctx.scope.insert_replace(name, 0, s);
    return ty;
  }
  SymId type_sym(TyId ty) { return db.ty_data(ty).sym; }

  /// A class (or other object kind) with members filled by `members` (given the type).
  TyId object(std::string_view name, TyId base = {}, std::vector<TyId> interfaces = {},
              ObjectKind kind = ObjectKind::Class, uint8_t flags = 0) {
    // Sets only the kind, the flags, the base and the interfaces. A test adds the rest, members
    // included, through `def_of`.
    ObjectDefId def =
        db.new_object_def(ObjectDef{kind, flags, base, {}, std::move(interfaces), {}, {}, {}, 0});
    return named(name, TyData{TyData::Object{{}, def}});
  }
  // `ty` must be an object type, as the definition to change is reached through it.
  ObjectDef &def_of(TyId ty) { return db.object_def_data_for_update(db::ty_object_def(db, ty)); }

  ProcDefId signature(MethodKind kind, const std::vector<ParamSpec> &params, TyId result,
                      SymId owner = {}) {
    std::vector<SymId> syms;
    // Counts the parameters without a default value: `(A; B = 1)` gives `required` 1 and `count`
    // 2.
    uint8_t required = 0;
    for (const ParamSpec &p : params) {
      syms.push_back(db::testing::make_sym(db, p.name, SymKind::param(p.modifier, p.default_value),
                                           owner, p.ty));
      if (!p.default_value)
        ++required;
    }
    // The count is kept in 8 bits, so a signature can have at most 255 parameters.
    uint8_t count = static_cast<uint8_t>(params.size());
    return db.new_proc_def(
        ProcDef{kind, std::move(syms), result, 0, 0, 0, ArgCount{required, count, false}});
  }
  /// A procedural type of that signature.
  TyId proc_type(const std::vector<ParamSpec> &params, TyId result) {
    // A null `result` is what makes the type a procedure.
    return anon(TyData{TyData::Proc{
        {}, signature(result ? MethodKind::Function : MethodKind::Procedure, params, result)}});
  }
  /// A routine named `name` in `table` (the scope by default); an overload of an
  /// earlier one of the same name when `overload` is set (the newest heads the chain).
  SymId routine(std::string_view name, const std::vector<ParamSpec> &params, TyId result,
                bool overload = false, SymTable *table = nullptr,
                MethodKind kind = MethodKind::Function, SymId parent = {}) {
    SymTable &into = table ? *table : ctx.scope;
    // Read before the insertion below replaces the entry. Without `overload` the new routine
    // starts a chain of its own, and the earlier one can no longer be reached by name.
    SymId previous = overload ? into.get(name, 0) : SymId();
    // Corrects just the default kind for a routine without a result; a kind such as a constructor
    // stays as the caller gave it.
    if (!result && kind == MethodKind::Function)
      kind = MethodKind::Procedure;
    // The symbol exists before its type because `signature` makes it the owner of the parameters.
    SymId s = db::new_sym(db, name, SymKind::method(kind, previous), Visibility::Public,
                          overload ? kSymOverload : SymFlags(0), {}, parent ? parent : unit.sym);
    TyId ty = db.new_ty(
        types::Ty{TyData{TyData::Proc{{}, signature(kind, params, result, s)}}, s, unit.ty});
    db.set_sym_ty(s, ty);
    into.insert_replace(name, 0, s);
    return s;
  }
  SymId variable(std::string_view name, TyId ty) {
    SymId s = db::testing::make_sym(db, name, SymKind::simple(SymKind::Tag::Var), unit.sym, ty);
    ctx.scope.insert_replace(name, 0, s);
    return s;
  }

  /// A literal whose source text is `text`.
  ExprValue lit(LiteralKind kind, std::string text) {
    // Each literal gets a position of its own, so its text does not overwrite that of an earlier
    // one. The length passed on can be a plain 1, since `source_text` does not look at it.
    SourcePos pos = next_pos_++;
    ctx.texts[pos] = std::move(text);
    return literal_expr(ctx, kind, pos, 1);
  }
  ExprValue integer(std::string text) { return lit(LiteralKind::Integer, std::move(text)); }
  ExprValue str(std::string text) { return lit(LiteralKind::String, std::move(text)); }
  // A name that gives no expression comes back as an empty `ExprValue`, so a test can inspect the
  // result without unwrapping it.
  ExprValue name(std::string_view n, bool conditional = false) {
    return name_expr(ctx, nullptr, n, false, {}, conditional, false, true).value_or(ExprValue{});
  }

  // Names the types that the constructor's `ord` calls enter into the scope. The wide character is
  // called Char there, the name by which source text refers to it.
  static std::string_view builtin_name(BuiltinTypeEntry e) {
    switch (e) {
    case kBuiltinShortInt: return "ShortInt";
    case kBuiltinSmallInt: return "SmallInt";
    case kBuiltinInteger: return "Integer";
    case kBuiltinInt64: return "Int64";
    case kBuiltinByte: return "Byte";
    case kBuiltinWord: return "Word";
    case kBuiltinCardinal: return "Cardinal";
    case kBuiltinUInt64: return "UInt64";
    case kBuiltinAnsiChar: return "AnsiChar";
    case kBuiltinWideChar: return "Char";
    default: return "T";
    }
  }

  // The order of these members matters: the guard and the context are built from `db`, so it must
  // be constructed before them and destroyed after them. The guard also precedes `unit`, and the
  // constructor body that fills the database runs while its query is active.
  db::Database db;
  incr::ActiveQueryGuard query_ = db.runtime().local_state().push_active_query(
      incr::DatabaseKeyIndex{db.storage().unit_query.index(), incr::Id::from_u32(1)});
  db::testing::UnitFixture unit;
  FakeExprContext ctx{db};

private:
  SourcePos next_pos_ = 1;
};

} // namespace kestrine::sema::testing

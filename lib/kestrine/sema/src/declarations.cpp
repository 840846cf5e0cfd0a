// The declaration operations: symbols entered into the current declaration scope, the
// types they declare (structured types with their definitions, routine signatures,
// enumerations, pointers, arrays, sets, strings, subranges, class references, references
// by name), the type sections' forward declarations, and the matching of a routine
// implementation to its declaration.
#include "kestrine/db/model.h"
#include "kestrine/db/param_spelling.h"
#include "kestrine/db/sym_attributes.h"
#include "kestrine/types/class_operator.h"
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <string>

#include "builtin_names.h"
#include "kestrine/sema/predefined_symbols.h"
#include "kestrine/sema/sema.h"
#include "support/ascii.h"
#include "support/fatal.h"
#include "support/log.h"
#include "sema_internal.h"

namespace kestrine {

namespace t = kestrine::types;

namespace {
db::SymId sid(Sym s) { return db::SymId::from_u32(s); }
/// A symbol record equal to one of an earlier run of the same query is that record
/// again, with the type the earlier run gave it: the new declaration starts without one.
db::SymId fresh(db::Database &db, db::SymId sym) {
  if (db.sym_ty(sym))
    db.set_sym_ty(sym, db::TyId());
  return sym;
}
db::TyId tid(Ty t) { return db::TyId::from_u32(t); }

/// How many enclosing declarations a type-parameter numbering looks through.
constexpr uint32_t kMaxEnclosingDecls = 64;

/// The number of generic type parameters that `outer` and the types around it declare:
/// the ordinal the first parameter of a declaration inside `outer` takes. In
/// TOuter<A>.TInner<B>.M<C>, C is numbered 2. 0 without generic enclosing types.
uint8_t type_param_offset(db::Database &db, db::SymId outer) {
  // The nearest declaration with type parameters answers for all those around it, because its last
  // ordinal already counts theirs. For TOuter<A>.TInner<B>, B has ordinal 1 and the result is 2
  // without a visit to TOuter.
  for (uint32_t steps = 0; outer && steps < kMaxEnclosingDecls;
       ++steps, outer = db.sym_data(outer).parent) {
    const db::TypeParams &params = db.sym_type_params(outer);
    if (!params || params->empty())
      continue;
    db::TyId last = db.sym_ty(params->back());
    const t::TyData::TypeParam *p =
        last ? db.ty_data(last).data.get<t::TyData::TypeParam>() : nullptr;
    // If the last parameter has no TypeParam type, only this declaration's own parameters are
    // counted.
    return static_cast<uint8_t>(p ? p->ordinal + 1 : params->size());
  }
  return 0;
}

// Keeps `type_name` as the alias that named `sym`'s declared type `ty` when it is one: a
// type symbol whose type another symbol declares.
void store_type_alias(db::Database &db, db::SymId sym, db::SymId type_name, db::TyId ty) {
  // With TAlias = TFoo, a use written TAlias is recorded, while one written TFoo is not, as TFoo
  // declares the type itself. The test on the name's type drops a name that does not stand for
  // `ty`.
  if (!sym || !type_name || !ty || db.sym_ty(type_name) != ty || db.ty_data(ty).sym == type_name ||
      !db.sym_data(type_name).kind.is_type())
    return;
  db.specify_sym_type_alias(sym, type_name);
}

/// The database record of the attributes written before a declaration; `to_db` turns
/// the analysis's type ids into the database's.
template <class ToDb>
db::Shared<db::SymAttributes> attribute_record(const std::vector<AttributeValue> &list,
                                               ToDb to_db) {
  auto out = std::make_shared<db::SymAttributes>();
  out->list.reserve(list.size());
  for (const AttributeValue &a : list) {
    db::AttributeUse &use = out->list.emplace_back();
    use.target = to_db(a.ty);
    use.args.reserve(a.args.size());
    for (const AttributeArg &arg : a.args)
      use.args.push_back({arg.value ? *arg.value : t::ConstValue::error(), to_db(arg.ty)});
  }
  return out;
}

/// The keyword constraints of one group as `TypeParam::Keyword` bits.
uint8_t constraint_keywords(const GenericConstraintSet &set) {
  using K = t::TyData::TypeParam;
  uint8_t out = 0;
  if (set.class_pos)
    out |= K::kClass;
  if (set.record_pos)
    out |= K::kRecord;
  if (set.interface_pos)
    out |= K::kInterface;
  if (set.unmanaged_pos)
    out |= K::kUnmanaged;
  if (set.nonnull_pos)
    out |= K::kNonNull;
  if (set.constructor_pos)
    out |= K::kConstructor;
  return out;
}

/// A class operator Implicit or Explicit: its overloads differ only by result type.
bool is_conversion_operator(db::Database &db, db::SymId s) {
  const t::SymKind &kind = db.sym_data(s).kind;
  return kind.is_method() && kind.method_kind == t::MethodKind::ClassOperator &&
         t::class_operator_is_conversion(t::class_operator_from_stored_name(db::sym_name(db, s)));
}
} // namespace

// Declaration state that outlives a single declaration, made on first use by `decl()`. `groups` is
// a stack with one entry per open type section, so sections can nest and the last entry is the
// innermost.
struct Sema::DeclState {
  // A type declared ahead whose full declaration is still awaited. Name and arity identify it
  // together, so TFoo and TFoo<T> wait separately.
  struct Forward {
    Sym sym;
    std::string name;
    uint32_t arity;
  };
  // A use of a type name before its declaration; `ref` gets its symbol when the section ends.
  struct Pending {
    Sym owner;
    Ty ref; ///< the GenericInstance reference made for the name
    std::string name;
  };
  struct Group {
    std::vector<Forward> forwards;
    std::vector<Pending> pending;
    // Set by mark_decl_group and returned by end_type_section.
    bool cursor = false;
  };
  // The marked routines, the one part of this state that `carry` passes on.
  absl::flat_hash_set<Sym> seen;
  /// The types of completed forward declarations: the only ones that other classes may
  /// already derive from when their own base is set.
  absl::flat_hash_set<Ty> completed_forwards;
  std::vector<Group> groups;
  absl::flat_hash_map<Sym, uint8_t> type_arity; ///< the table arity of each type declared
};

// Takes the marked routines and the options; open type sections and completed forwards are not
// carried. `old_obj_warn` travels on its own because the snapshot holds just the switches, the
// alignment and the minimum enumeration size.
Sema::Carry Sema::carry() const {
  Carry out;
  if (const DeclState *d = decl_if())
    out.marked_routines.assign(d->seen.begin(), d->seen.end());
  out.switches = OptionSnapshot::save(options_);
  out.old_obj_warn = options_.old_obj_warn;
  return out;
}

// Marks are added to those already present, while the options are overwritten.
void Sema::take_carry(const Carry &carry) {
  for (Sym s : carry.marked_routines)
    decl().seen.insert(s);
  carry.switches.restore(options_);
  options_.old_obj_warn = carry.old_obj_warn;
}

Sema::DeclState &Sema::decl() {
  if (!decl_)
    decl_ = std::make_shared<DeclState>();
  return *decl_;
}

// ---- symbols -----------------------------------------------------------------------

Ty Sema::scope_ty() const {
  // Type-parameter and container scopes do not own what is declared under them, so the search goes
  // on to the scope around them. A result of 0 leaves a new symbol or type without an owner.
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    if (!std::holds_alternative<sema::WithTypeParamsScope>(*it) &&
        !std::holds_alternative<sema::WithContainerScope>(*it))
      return scope_record_ty(*db_, *it).as_u32();
  return 0;
}

Sym Sema::new_db_sym(std::string_view name, types::SymKind kind, types::Visibility visibility) {
  db::SymId parent;
  if (Ty scope = scope_ty())
    parent = db_->ty_data(tid(scope)).sym;
  // Symbols made while `module_` is unset carry the interface-parse flag. Code that calls
  // db::new_sym directly, as for parameters and enumeration copies, has to repeat this test.
  t::SymFlags flags = module_ ? 0 : t::kSymDeclaredByInterfaceParse;
  return fresh(*db_, db::new_sym(*db_, name, std::move(kind), visibility, flags, {}, parent))
      .as_u32();
}

db::TyId Sema::new_db_ty(types::TyData data, Sym sym) {
  return db_->new_ty(t::Ty{std::move(data), sid(sym), tid(scope_ty())});
}

// Enters the symbol into the table behind the current declaration scope and returns the symbol it
// displaced. A result of 0 means that nothing was displaced, but also that the scope had no table
// to take the symbol, so it does not prove that the name was entered.
Sym Sema::declare_in_scope(std::string_view name, uint8_t arity, Sym sym) {
  db::Database &db = *db_;
  sema::SemaScope &scope = decl_scope();
  if (auto *local = std::get_if<sema::LocalScope>(&scope))
    return local->insert(name, sid(sym)).as_u32();
  if (auto *params = std::get_if<sema::WithTypeParamsScope>(&scope))
    return params->type_params.insert_replace(name, arity, sid(sym)).as_u32();
  // A routine implementation that matches no declaration of the type: the type's
  // members are complete, and may belong to the interface part's parse.
  if (std::holds_alternative<sema::WithContainerScope>(scope))
    return 0;
  if (auto *object = std::get_if<sema::ObjectScope>(&scope)) {
    db::ObjectDefId def = object->ty ? db::ty_object_def(db, object->ty) : db::ObjectDefId();
    if (!def)
      return 0;
    // Members go into the type's definition in the database, not into the scope record, so a scope
    // opened later on the same type finds them.
    return db.object_def_data_for_update(def)
        .members.insert_replace(name, arity, sid(sym))
        .as_u32();
  }
  if (auto *e = std::get_if<sema::EnumScope>(&scope)) {
    db::EnumDefId def = e->ty ? db::ty_enum_def(db, e->ty) : db::EnumDefId();
    if (!def)
      return 0;
    return db.enum_def_data_for_update(def).members.insert_replace(name, arity, sid(sym)).as_u32();
  }
  db::Unit &record = db.unit_data_for_update(unit_);
  // Both tables take the name, but `symbol_table` decides what was displaced: it also holds the
  // copies of unscoped enumeration elements, which `decls` does not get.
  record.decls.insert_replace(name, arity, sid(sym));
  return record.symbol_table.insert_replace(name, arity, sid(sym)).as_u32();
}

// Makes the symbol, records its attributes and comment, then enters it into the scope. The meaning
// of `extra` follows the kind: a method kind, a parameter modifier, the arity of a type, the
// position of a type parameter, or 1 to set a property of a field or property symbol. The symbol
// has no type yet on return; set_sym_ty or one of the type constructors gives it one.
Sym Sema::declare(const DeclAttributes &prelude, const ParsedIdent &name, DeclKind kind,
                  uint8_t extra) {
  std::string text(name.name.view());
  // A special method may be stored under another name than the written one. The table entry, the
  // overload chain and the redeclaration message below all use the stored name.
  if (kind == DeclKind::Method)
    if (auto stored = t::stored_name(t::special_method(static_cast<t::MethodKind>(extra)), text))
      text = *stored;
  using Tag = t::SymKind::Tag;
  t::SymKind sym_kind;
  // Cleared for the kinds that the open visibility section does not govern; their symbols are
  // Public.
  bool current = true;
  switch (kind) {
  case DeclKind::Var:
    sym_kind = t::SymKind::simple(Tag::Var);
    current = false;
    break;
  case DeclKind::ThreadVar:
    sym_kind = t::SymKind::simple(Tag::ThreadVar);
    current = false;
    break;
  // The error constant holds the place of the value until set_constant_value supplies one; for
  // enumeration elements set_enum_value does so.
  case DeclKind::Const: sym_kind = t::SymKind::constant(t::ConstValue::error()); break;
  case DeclKind::TypedConst: sym_kind = t::SymKind::simple(Tag::TypedConstant); break;
  case DeclKind::ResourceString:
    sym_kind = t::SymKind::resource_string(t::ConstValue::error());
    break;
  case DeclKind::Type: sym_kind = t::SymKind::simple(Tag::Type); break;
  case DeclKind::EnumMember:
    sym_kind = t::SymKind::constant(t::ConstValue::error());
    current = false;
    break;
  case DeclKind::Field: sym_kind = t::SymKind::field(extra == 1); break;
  case DeclKind::Method: sym_kind = t::SymKind::method(static_cast<t::MethodKind>(extra)); break;
  case DeclKind::Property: sym_kind = t::SymKind::property(extra == 1); break;
  case DeclKind::Param:
    sym_kind = t::SymKind::param(static_cast<t::ParamModifier>(extra));
    current = false;
    break;
  case DeclKind::TypeParam:
    sym_kind = t::SymKind::type_param(extra);
    current = false;
    break;
  case DeclKind::Label:
    sym_kind = t::SymKind::simple(Tag::Label);
    current = false;
    break;
  default: fatal("Invalid declaration kind");
  }
  Sym sym = new_db_sym(text, std::move(sym_kind), current ? visibility_ : t::Visibility::Public);
  if (!prelude.list.empty())
    db_->specify_sym_attrs(sid(sym), attribute_record(prelude.list, [](Ty ty) { return tid(ty); }));
  if (prelude.doc_start != 0)
    db_->unit_data_for_update(unit_).doc_comments.insert_or_assign(
        sid(sym), SourceRange{prelude.doc_start, prelude.doc_start + prelude.doc_length});
  if (name.at_cursor) {
    log::debug("kestrine_sema::decl", "kibitz symbol {}", text);
    kibitz_.sym = sym;
  }
  // Remembered for add_to_decl_group, which receives just the symbol but has to file a forward
  // TFoo<T> under arity 1.
  if (kind == DeclKind::Type && extra != 0)
    decl().type_arity[sym] = extra;
  Sym displaced = 0;
  if (kind == DeclKind::TypeParam) {
    // The caller must have pushed a type-parameter scope on top: the names live there, not among
    // the members of the type or unit around it.
    auto *top = std::get_if<sema::WithTypeParamsScope>(&scopes_.back());
    if (!top)
      fatal("Expect WithTypeParams scope");
    top->type_params.insert_replace(text, 0, sid(sym));
  } else {
    // Only types are keyed by their arity, so TList and TList<T> can stand side by side; other
    // kinds are entered under 0, generic methods included.
    displaced = declare_in_scope(text, kind == DeclKind::Type ? extra : 0, sym);
  }
  if (displaced != 0) {
    const t::SymKind &old = db_->sym_data(sid(displaced)).kind;
    // A method over a method, or a property over a property, becomes the head of a chain: after A
    // and then B, the table holds B and B's next_overload is A. match_declared_routine walks this
    // newest-first order. Any other displacement is reported, and the new symbol stays in the
    // table.
    bool overload = (kind == DeclKind::Method && old.tag == Tag::Method) ||
                    (kind == DeclKind::Property && old.tag == Tag::Property);
    if (overload) {
      db_->sym_data_for_update(sid(sym)).kind.next_overload = sid(displaced);
    } else {
      report_semantic(name.range.start, name.range.length,
                      t::DiagnosticKind::IdentifierRedeclared(text));
    }
  }
  return sym;
}

void Sema::set_sym_ty(Sym sym, Ty ty) {
  // A type of 0 means unknown and leaves the type the symbol already has.
  if (sym == 0 || ty == 0)
    return;
  db::TyId t = tid(ty);
  if (t)
    db_->set_sym_ty(sid(sym), t);
}

void Sema::keep_type_alias(Sym sym, Sym type_name, Ty ty) {
  store_type_alias(*db_, sid(sym), sid(type_name), tid(ty));
}

void Sema::set_constant_value(Sym sym, const sema::ExprValue &value) {
  if (sym == 0 || !value.value)
    return;
  t::SymKind &kind = db_->sym_data_for_update(sid(sym)).kind;
  // Typed constants are not given a value here, and an unknown value returned above, leaving what
  // `declare` stored.
  if (kind.tag != t::SymKind::Tag::Constant && kind.tag != t::SymKind::Tag::ResourceString)
    return;
  kind.value = value.value;
}

Ty Sema::builtin_type_a() { return 0; } // untyped
Ty Sema::builtin_type_b() { return fold_type(kBuiltinString).as_u32(); }
Ty Sema::builtin_type_c() { return fold_type(kBuiltinFile).as_u32(); }

// ---- type sections -----------------------------------------------------------------

void Sema::begin_type_section(SourcePos) { decl().groups.emplace_back(); }

// Closes the innermost type section and tells whether mark_decl_group was called while it was
// open. Forward declarations still waiting are dropped together with the group.
bool Sema::end_type_section() {
  auto &d = decl();
  if (d.groups.empty())
    return false;
  DeclState::Group group = std::move(d.groups.back());
  d.groups.pop_back();
  // Names used before their declaration in the section now find it.
  for (const DeclState::Pending &p : group.pending) {
    // The lookup has to wait until here, when the types of the section have all been declared. If
    // the name is still missing, or names something other than a type, the reference keeps its
    // name and no symbol.
    Sym found = lookup(p.name);
    if (found != 0 && db_->sym_data(sid(found)).kind.is_type())
      db_->ty_data_for_update(tid(p.ref)).sym = sid(found);
  }
  return group.cursor;
}

// Finds the forward declaration that a full declaration completes and returns its symbol, or 0 if
// there is none. Going on with the same symbol keeps references made in between pointing at the
// finished type. Only the innermost section is searched.
Sym Sema::complete_forward_type(const DeclAttributes &prelude, const ParsedIdent &name,
                                uint32_t arity) {
  auto &d = decl();
  if (d.groups.empty())
    fatal("Expect type section");
  auto &forwards = d.groups.back().forwards;
  for (auto it = forwards.begin(); it != forwards.end(); ++it) {
    // The arity must agree, or a declaration of TFoo<T> would complete a forward TFoo.
    if (it->arity == arity && ascii_iequals(it->name, name.name.view())) {
      Sym sym = it->sym;
      // A forward is completed once: a further declaration of the same name gets 0 here.
      forwards.erase(it);
      // Other classes may have named this type as their base already, so set_object_base has to
      // walk the entire ancestor chain for it.
      if (db::TyId ty = db_->sym_ty(sid(sym)))
        d.completed_forwards.insert(ty.as_u32());
      // The comment before the completing declaration documents the type.
      if (prelude.doc_start != 0)
        db_->unit_data_for_update(unit_).doc_comments.insert_or_assign(
            sid(sym), SourceRange{prelude.doc_start, prelude.doc_start + prelude.doc_length});
      return sym;
    }
  }
  return 0;
}

Ty Sema::add_to_decl_group(Sym sym, uint8_t forward_kind) {
  auto &d = decl();
  if (d.groups.empty())
    fatal("Expect type section");
  // A type without an entry is not generic and is filed under arity 0.
  auto arity = d.type_arity.find(sym);
  d.groups.back().forwards.push_back(
      {sym, std::string(sym_name(sym)), arity != d.type_arity.end() ? arity->second : 0u});
  // The object type exists from the forward declaration on; the full declaration gets the same
  // type back from sym_type.
  return sym_type(sym, forward_kind == 2   ? ObjectKind::Interface
                       : forward_kind == 3 ? ObjectKind::DispInterface
                                           : ObjectKind::Class);
}

bool Sema::decl_group_has(Sym sym) const {
  const DeclState *d = decl_if();
  if (!d || d->groups.empty())
    return false;
  // True when the declaration of `sym` has used a name that the innermost section had not declared
  // yet.
  for (const auto &p : d->groups.back().pending)
    if (p.owner == sym)
      return true;
  return false;
}

void Sema::mark_decl_group(Sym sym) {
  if (!decl().groups.empty())
    decl().groups.back().cursor = true;
  kibitz_.sym = sym;
}

// Makes a reference that holds just a name, with no owner symbol. Inside a type section it is
// queued for end_type_section to bind; outside one nothing is queued and it stays a reference by
// name.
Ty Sema::forward_type_ref(Sym declaring, std::string_view name) {
  auto &d = decl();
  Ty ref = new_db_ty(t::TyData{t::TyData::GenericInstance{
                         db_->intern_sym_name(db::CompactText(name)), {}, {}}},
                     0)
               .as_u32();
  if (!d.groups.empty())
    d.groups.back().pending.push_back({declaring, ref, std::string(name)});
  return ref;
}

Ty Sema::find_scope_type(std::string_view name) const {
  Sym s = lookup(name);
  if (s == 0 || !db_->sym_data(sid(s)).kind.is_type())
    return 0;
  return db_->sym_ty(sid(s)).as_u32();
}

Sym Sema::complete_type_name(std::string_view name, bool attribute) {
  // An attribute written [Stored] may mean StoredAttribute. The long form is tried first and wins
  // when both exist.
  if (attribute)
    if (Sym s = lookup(std::string(name) + "Attribute"))
      return s;
  return lookup(name);
}

bool Sema::is_type_symbol(Sym sym) const {
  return sym != 0 && db_->sym_data(sid(sym)).kind.is_type();
}

bool Sema::is_enclosing_type(Sym sym) const {
  db::TyId ty = db_->sym_ty(sid(sym));
  // Only an unbroken run of object scopes counts, with type-parameter scopes passed over. Any
  // other scope ends the search, whereas current_type looks through it.
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    if (std::holds_alternative<sema::WithTypeParamsScope>(*it))
      continue;
    auto *object = std::get_if<sema::ObjectScope>(&*it);
    if (!object)
      return false;
    if (ty && object->ty == ty)
      return true;
  }
  return false;
}

void Sema::declare_type_params(Sym sym, const std::vector<GenericParamGroupDecl> &groups) {
  // A generic method of a generic class numbers its own parameters after the class's.
  db::SymId outer = sym != 0 ? db_->sym_data(sid(sym)).parent : db::SymId();
  std::vector<Sym> params = declare_type_param_syms(groups, type_param_offset(*db_, outer));
  // Without a symbol the parameters are still declared in the scope; there is just no owner to
  // attach the list to.
  if (sym == 0)
    return;
  absl::InlinedVector<db::SymId, 2> list;
  list.reserve(params.size());
  for (Sym p : params)
    list.push_back(sid(p));
  db_->specify_sym_type_params(sid(sym), db::TypeParams(std::in_place, list.begin(), list.end()));
}

void Sema::declare_scope_type_params(const std::vector<GenericParamGroupDecl> &groups) {
  // In the heading TFoo<T>.Put<U>, U is numbered after the parameters of TFoo, as in the
  // class, so that the heading's types are the declaration's.
  db::SymId container;
  // The innermost container decides. Without one, `container` stays null and the numbering starts
  // at 0.
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    if (auto *c = std::get_if<sema::WithContainerScope>(&*it)) {
      if (c->ty)
        container = db_->ty_data(c->ty).sym;
      break;
    }
  (void)declare_type_param_syms(groups, type_param_offset(*db_, container));
}

std::vector<Sym> Sema::declare_type_param_syms(const std::vector<GenericParamGroupDecl> &groups,
                                               uint8_t offset) {
  std::vector<Sym> out;
  // Runs on across the groups: in <A, B: class; C> the parameter C gets position 2.
  uint8_t position = 0;
  for (const auto &g : groups) {
    // The parameters of one group share its constraint types.
    std::shared_ptr<const std::vector<db::TyId>> constraints;
    if (g.constraints && !g.constraints->types.empty()) {
      std::vector<db::TyId> types;
      for (Ty c : g.constraints->types)
        if (db::TyId ty = tid(c))
          types.push_back(ty);
      if (!types.empty())
        constraints = std::make_shared<const std::vector<db::TyId>>(std::move(types));
    }
    uint8_t keywords = g.constraints ? constraint_keywords(*g.constraints) : 0;
    for (const auto &p : g.params) {
      Sym s = declare(p.prelude, p.name, DeclKind::TypeParam, position);
      // The symbol keeps the position within its own list, the type the ordinal over all lists
      // around it. U in TFoo<T>.Put<U> has position 0 and ordinal 1. same_type compares the
      // ordinals.
      auto ordinal = static_cast<uint8_t>(offset + position);
      db_->set_sym_ty(
          sid(s), new_db_ty(t::TyData{t::TyData::TypeParam{ordinal, constraints, keywords}}, s));
      ++position;
      out.push_back(s);
    }
  }
  return out;
}

// ---- type references ---------------------------------------------------------------

Ty Sema::resolve_type_name(Ty prefix, std::string_view name, std::span<const Ty> type_args,
                           bool attribute) {
  db::Database &db = *db_;
  // The first entry is the id that intern_type_args returned for the whole argument list, not the
  // type of the first argument.
  db::TypeArgsId args =
      type_args.empty() ? db::TypeArgsId() : db::TypeArgsId::from_u32(type_args[0]);
  // Table keys hold the arity in 8 bits, so a longer list is clamped to 255.
  uint8_t arity =
      args ? static_cast<uint8_t>(std::min<size_t>(db.type_args_data(args).types.size(), 255)) : 0;
  Sym found = 0;
  if (prefix == 0) {
    if (attribute)
      found = lookup(std::string(name) + "Attribute", arity);
    if (found == 0)
      found = lookup(name, arity);
  } else {
    found = lookup_member(prefix, name, arity);
  }
  if (found != 0 && !db.sym_data(sid(found)).kind.is_type_like())
    found = 0;
  // Also set to 0 when nothing was found, so that the name of an earlier reference does not
  // linger.
  last_named_type_ = found;
  if (found != 0) {
    // Without arguments the declared type itself is the answer. With arguments it serves only if
    // it carries the same interned list; otherwise TList<Integer> becomes a new instance record
    // bound to the symbol found. A symbol that has no type yet ends up there too.
    if (db::TyId ty = db.sym_ty(sid(found))) {
      if (!args)
        return ty.as_u32();
      if (db::ty_type_args(db, ty) == args)
        return ty.as_u32();
    }
  } else if (prefix == 0 && !args) {
    // The built-in names come last, so a declared type of the same name hides them. Qualified
    // names and names with type arguments do not reach this step.
    if (auto entry = sema_builtins::type_named(name))
      if (t::TyId builtin = fold_type(*entry))
        return builtin.as_u32();
  }
  // A reference by name, resolved when it is used; a name found nowhere never fails here.
  return db
      .new_ty(t::Ty{t::TyData{t::TyData::GenericInstance{
                        db.intern_sym_name(db::CompactText(name)), args, {}}},
                    sid(found), tid(scope_ty())})
      .as_u32();
}

Ty Sema::intern_type_args(std::span<const Ty> types) {
  t::TypeArgs args;
  // Null types are kept in the list, so its length stays the number of arguments written.
  for (Ty a : types)
    args.types.push_back(tid(a));
  return db_->intern_type_args(std::move(args)).as_u32();
}

// ---- type constructors -------------------------------------------------------------

namespace {
// Both conditions are needed for a 64-bit index. The two constructors of open arrays share this
// test so that their index types agree.
uint8_t open_index_is_64(const UnitOptions &o) {
  return static_cast<uint8_t>(o.compiler_version) >= 20 && kestrine::is_64bit(o.platform);
}
} // namespace

// The constructors that take a symbol follow one pattern: the new type records `sym` as its owner
// and becomes the type of that symbol. With `sym` 0 the type is anonymous and just returned.
Ty Sema::new_pointer_type(Sym sym, Ty target) {
  db::TyId ty = new_db_ty(t::TyData{t::TyData::Pointer{tid(target)}}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}
Ty Sema::new_file_type(Sym sym, Ty element) {
  db::TyId ty = new_db_ty(t::TyData{t::TyData::File{tid(element)}}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}
Ty Sema::new_set_type(Sym sym, Ty base) {
  db::TyId ty = new_db_ty(t::TyData{t::TyData::Set{tid(base)}}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}
Ty Sema::new_array_type(Sym sym, Ty index, Ty element) {
  db::TyId ty = new_db_ty(t::TyData{t::TyData::Array{tid(index), tid(element)}}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}
Ty Sema::new_dynamic_array_type(Sym sym, Ty element) {
  // The missing index is what marks the array as dynamic, and same_type tells it from an indexed
  // array by that.
  db::TyId ty = new_db_ty(t::TyData{t::TyData::Array{{}, tid(element)}}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}
// Takes no symbol, so the type stays anonymous. The index type sets it apart from a dynamic array,
// which has none.
Ty Sema::new_open_array_type(Ty element) {
  db::TyId index =
      db_->open_index_type(open_index_is_64(options_) ? t::OrdRepr::Int64 : t::OrdRepr::Int32);
  return db_->new_ty(t::Ty{t::TyData{t::TyData::Array{index, tid(element)}}, {}, tid(scope_ty())})
      .as_u32();
}
Ty Sema::new_array_of_const_type() {
  db::TyId index =
      db_->open_index_type(open_index_is_64(options_) ? t::OrdRepr::Int64 : t::OrdRepr::Int32);
  // Stays null when there is no System unit to supply TVarRec; the array type is made all the
  // same.
  db::TyId element;
  if (system_)
    element = db_->unit_special_types(system_)[static_cast<uint8_t>(t::SpecialType::TVarRec)];
  return db_->new_ty(t::Ty{t::TyData{t::TyData::Array{index, element}}, {}, tid(scope_ty())})
      .as_u32();
}
Ty Sema::new_short_string_type(Sym sym, const sema::ExprValue &length) {
  // Stays 0 when the length is unknown or outside 0..255: string[80] gives 80, string[300] gives
  // 0.
  uint16_t max = 0;
  std::optional<int64_t> n = length.value ? t::integral_value(*length.value) : std::nullopt;
  if (n && *n >= 0 && *n <= 255)
    max = static_cast<uint16_t>(*n);
  db::TyId ty = new_db_ty(t::TyData{t::TyData::String{t::StringKind::ShortString, max}}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}

Ty Sema::new_subrange_type(Sym sym, const sema::ExprValue &low, const sema::ExprValue &high) {
  // The low bound supplies the type, the high bound only if the low one has none. If that type is
  // no ordinal, or there is none, `data` keeps its default representation and kind.
  db::TyId base = low.ty ? low.ty : high.ty;
  t::TyData::Ordinal data;
  const t::TyData::Ordinal *from =
      base ? db_->ty_data(base).data.get<t::TyData::Ordinal>() : nullptr;
  if (from) {
    data.repr = from->repr;
    data.kind = from->kind;
    data.enum_def = from->enum_def;
    data.sub = from->kind == t::OrdKind::Enum ? 0 : from->sub;
  }
  std::optional<int64_t> low_n = low.value ? t::integral_value(*low.value) : std::nullopt;
  std::optional<int64_t> high_n = high.value ? t::integral_value(*high.value) : std::nullopt;
  // The bounds are set together or not at all, so a known bound is not paired with a default one.
  if (low_n && high_n) {
    data.low = *low_n;
    data.high = *high_n;
  }
  db::TyId ty = new_db_ty(t::TyData{data}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}

Ty Sema::new_enum_type(Sym sym, uint8_t mode) {
  t::EnumDef def;
  // Mode 0 keeps the default of EnumDef, 2 makes the enumeration scoped, and another value makes
  // it unscoped.
  if (mode != 0)
    def.scoped = mode == 2;
  db::EnumDefId id = db_->new_enum_def(std::move(def));
  // The bounds start as 0..0 and get their real values from set_enum_value, one element at a time.
  db::TyId ty =
      new_db_ty(t::TyData::ordinal(t::OrdRepr::Int32, 0, 0, t::OrdKind::Enum, 1, id), sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}

Ty Sema::new_error_type(Sym sym) {
  db::TyId ty = new_db_ty(t::TyData::error(), sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}

void Sema::set_enum_value(Sym element, int64_t value) {
  if (element == 0)
    return;
  db::Sym &s = db_->sym_data_for_update(sid(element));
  // A value within 32 bits is stored as an integer constant and a larger one as int64, so
  // 2147483648 is the first positive value of the second form.
  if (s.kind.tag == t::SymKind::Tag::Constant)
    s.kind.value =
        std::optional<t::ConstValue>(value >= INT32_MIN && value <= INT32_MAX
                                         ? t::ConstValue::integer(static_cast<int32_t>(value))
                                         : t::ConstValue::int64(value));
  // The bounds of the enumeration are the smallest and the largest value, whatever the
  // order the elements are written in: (A = 5, B = 1) is 1..5.
  db::TyId ty = db_->sym_ty(sid(element));
  // The element needs its enumeration type before this call; without it the constant is set but
  // the bounds are not.
  if (!ty)
    return;
  t::TyData &data = db_->ty_data_for_update(ty).data;
  auto *ord = std::get_if<t::TyData::Ordinal>(&data.payload);
  if (!ord || ord->kind != t::OrdKind::Enum)
    return;
  db::EnumDefId def = ord->enum_def;
  // The element is already among the members when its value arrives, so a size of 1 means the
  // first one. It must replace the initial 0..0, or (A = 5, B = 7) would become 0..7 instead of
  // 5..7.
  bool first = def && db_->enum_def_data(def).members.size() <= 1;
  if (first) {
    ord->low = ord->high = value;
  } else {
    ord->low = std::min(ord->low, value);
    ord->high = std::max(ord->high, value);
  }
}

void Sema::declare_in_enclosing_scope(Sym element, TextSpan name_range) {
  // An unscoped enumeration's elements are names of the unit too: a copy of each, with
  // its type and value, stands in the unit's own table and is found where the element is.
  if (element == 0)
    return;
  db::Database &db = *db_;
  db::SymId from = sid(element);
  std::string name(sym_name(element));
  // Points into the element's own record, so the value is copied into `kind` before a new symbol
  // record is made.
  const t::ConstValue *value = db.sym_data(from).kind.const_value();
  t::SymKind kind = t::SymKind::constant(value ? *value : t::ConstValue::error());
  t::SymFlags flags = t::kSymUnitEnumCopy | (module_ ? 0 : t::kSymDeclaredByInterfaceParse);
  db::SymId unit_sym = db.unit_data(unit_).sym;
  db::SymId copy =
      fresh(db, db::new_sym(db, name, std::move(kind), t::Visibility::Public, flags, {}, unit_sym));
  if (db::TyId ty = db.sym_ty(from))
    db.set_sym_ty(copy, ty);
  // The copy goes into `symbol_table` alone: `decls` lists what was declared in the unit, and the
  // element belongs to its enumeration.
  db::Unit &record = db.unit_data_for_update(unit_);
  if (record.symbol_table.insert_replace(name, 0, copy))
    report_semantic(name_range.start, name_range.length,
                    t::DiagnosticKind::IdentifierRedeclared(name));
  if (auto doc = record.doc_comments.find(from); doc != record.doc_comments.end()) {
    // Copied out first, as the insertion may invalidate what the iterator refers to.
    SourceRange range = doc->second;
    record.doc_comments.insert_or_assign(copy, range);
  }
  record.decl_locations.link_forward(from, copy);
}

// ---- structured types --------------------------------------------------------------

Ty Sema::sym_type(Sym sym, ObjectKind kind) {
  db::Database &db = *db_;
  // A symbol completed after a forward declaration already has its object type. Returning it keeps
  // earlier references valid; its kind stays the one given with the forward.
  if (sym != 0)
    if (db::TyId existing = db.sym_ty(sid(sym)))
      if (db.ty_data(existing).data.get<t::TyData::Object>())
        return existing.as_u32();
  t::ObjectDef def;
  def.kind = static_cast<t::ObjectKind>(kind);
  db::ObjectDefId id = db.new_object_def(std::move(def));
  db::TyId ty = new_db_ty(t::TyData{t::TyData::Object{{}, id}}, sym);
  if (sym != 0)
    db.set_sym_ty(sid(sym), ty);
  // Reached for a newly made type only, so completing a type does not list a helper a second time.
  if (t::is_helper(static_cast<t::ObjectKind>(kind)))
    db.unit_data_for_update(unit_).helpers.push_back(ty);
  return ty.as_u32();
}

namespace {
/// The definition of the object type of the innermost Object scope; stops without one.
db::ObjectDefId current_def(db::Database &db, Ty ty) {
  db::ObjectDefId def = ty ? db::ty_object_def(db, db::TyId::from_u32(ty)) : db::ObjectDefId();
  if (!def)
    fatal("Expect object scope");
  return def;
}
} // namespace

void Sema::set_implicit_base() {
  Ty self = current_type();
  db::ObjectDefId def = current_def(*db_, self);
  // Without a System unit there are no special types to inherit from, and the base stays as it is.
  if (!system_)
    return;
  t::SpecialType base;
  // Kinds that are not listed, such as records, get no implicit base.
  switch (db_->object_def_data(def).kind) {
  case t::ObjectKind::Class: base = t::SpecialType::TObject; break;
  case t::ObjectKind::Interface: base = t::SpecialType::IInterface; break;
  case t::ObjectKind::DispInterface: base = t::SpecialType::IDispatch; break;
  case t::ObjectKind::ClassHelper:
  case t::ObjectKind::RecordHelper: base = t::SpecialType::TClassHelperBase; break;
  default: return;
  }
  db::TyId ancestor = db_->unit_special_types(system_)[static_cast<uint8_t>(base)];
  // The special types come through here as well: TObject must not become its own base, which would
  // make the ancestor chain endless.
  if (ancestor && ancestor.as_u32() != self)
    db_->object_def_data_for_update(def).base = ancestor;
}

void Sema::set_object_flag(uint8_t bit) {
  db::ObjectDefId def = current_def(*db_, current_type());
  // `bit` is a position from 0 to 7; the cast keeps 8 bits, so a higher one would have no effect.
  db_->object_def_data_for_update(def).flags |= static_cast<uint8_t>(1u << bit);
}

void Sema::set_object_base(Ty base) {
  Ty self = current_type();
  db::ObjectDefId def = current_def(*db_, self);
  // A class may not inherit from itself, directly or through its ancestors: the walks
  // over the chain would never end. Only a completed forward declaration can already
  // be an ancestor of another class; any other can only name itself, so that a chain
  // of N classes costs N steps here, not N * N.
  db::TyId ancestor = tid(base);
  const DeclState *d = decl_if();
  // If false, the loop compares just the direct base with this type and then stops.
  bool may_have_heirs = !d || d->completed_forwards.contains(self);
  // Ends the walk on a chain that loops without passing through this type, which the comparison
  // with `self` would not notice.
  absl::flat_hash_set<uint32_t> seen;
  for (db::TyId t = ancestor; t && seen.insert(t.as_u32()).second;) {
    if (t.as_u32() == self) {
      db::SymId owner = db_->ty_data(tid(self)).sym;
      std::string name = owner ? std::string(db::sym_name(*db_, owner)) : std::string();
      // The message points at the type's name if its location is recorded, else at position 0 with
      // length 0.
      SourcePos at = 0;
      uint32_t length = 0;
      if (owner)
        if (auto ref = db_->unit_data(unit_).decl_locations.find(owner)) {
          const db::LocEntry &e = db_->unit_data(unit_).decl_locations.get(ref->latest);
          at = e.name_start;
          length = e.name_length;
        }
      report_semantic(at, length, t::DiagnosticKind::TypeNotCompletelyDefined(name));
      // The base stays as it was before the call: storing this one would close the loop that the
      // walk has just found.
      return;
    }
    if (!may_have_heirs)
      break;
    const t::TyData &data = db_->ty_data(t).data;
    if (auto *obj = data.get<t::TyData::Object>()) {
      t = db_->object_def_data(obj->def).base;
    } else if (data.get<t::TyData::GenericInstance>()) {
      // A base written by name or with type arguments is followed through its symbol. One not
      // bound to a symbol yet ends the walk.
      db::SymId s = db_->ty_data(t).sym;
      t = s ? db_->sym_ty(s) : db::TyId();
    } else {
      break;
    }
  }
  // A null base is stored too, which clears a base set earlier.
  db_->object_def_data_for_update(def).base = ancestor;
}

void Sema::set_object_interfaces(std::vector<Ty> interfaces) {
  db::ObjectDefId def = current_def(*db_, current_type());
  std::vector<db::TyId> list;
  for (Ty i : interfaces)
    list.push_back(tid(i));
  db_->object_def_data_for_update(def).interfaces = std::move(list);
}

void Sema::set_helper_target(Ty target) {
  db::TyId helper = tid(current_type());
  db::ObjectDefId def = current_def(*db_, current_type());
  db::TyId helped = tid(target);
  // The helper map below is keyed by type id. A reference by name is a record of its own, so it is
  // replaced by the type it stands for.
  if (helped)
    helped = db::ty_resolve_instance(*db_, helped);
  db_->object_def_data_for_update(def).helper_for = helped;
  auto *unit_scope = std::get_if<sema::UnitScope>(&scopes_.front());
  if (!unit_scope)
    kestrine::fatal("Expect global scope");
  // A later helper for the same type takes the place of an earlier one, as the language applies
  // only one helper to a type at a time.
  if (helped)
    unit_scope->helpers.map.insert_or_assign(helped, helper);
}

Ty Sema::set_class_ref_type(Sym sym, Ty target) {
  db::TyId ty = new_db_ty(t::TyData{t::TyData::ClassRef{tid(target)}}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}

Ty Sema::declare_type_copy(Sym sym, Ty ty) {
  db::TyId source = tid(ty);
  // The copy is a type of its own with the same content. An object's definition is held by id and
  // so stays shared with the source, while a scope's symbol table is duplicated below, so that
  // names entered into one do not appear in the other.
  t::TyData data = source ? db_->ty_data(source).data : t::TyData::error();
  if (auto *scope = std::get_if<t::TyData::Scope>(&data.payload))
    if (scope->table)
      scope->table = std::make_shared<t::SymTable>(*scope->table);
  db::TyId copy = new_db_ty(std::move(data), sym);
  if (sym)
    db_->set_sym_ty(sid(sym), copy);
  return copy.as_u32();
}

Ty Sema::declare_code_page_string(Sym sym, Ty, const std::optional<ConstValue> &value) {
  // Stays 0 when no value is known or it does not fit 16 bits: 1251 is kept, 70000 gives 0.
  uint16_t page = 0;
  if (std::optional<int64_t> n = value ? t::integral_value(*value) : std::nullopt;
      n && *n >= 0 && *n <= 65535)
    page = static_cast<uint16_t>(*n);
  db::TyId ty = new_db_ty(t::TyData{t::TyData::String{t::StringKind::AnsiString, page}}, sym);
  if (sym)
    db_->set_sym_ty(sid(sym), ty);
  return ty.as_u32();
}

Sym Sema::declare_invoke_method(Sym, bool is_function) {
  ParsedIdent name;
  name.name = compact_text::CompactText("Invoke");
  // Goes through `declare` like a written method, so Invoke lands in the table of the current
  // declaration scope and ordinary member lookup can find it.
  Sym sym =
      declare({}, name, DeclKind::Method,
              static_cast<uint8_t>(is_function ? MethodKind::Function : MethodKind::Procedure));
  db_->sym_data_for_update(sid(sym)).flags |= 1u << 10;
  return sym;
}

// ---- routines ----------------------------------------------------------------------

Ty Sema::declare_method(Sym sym, const RoutineSignature &signature) {
  db::Database &db = *db_;
  // `sym` is 0 for a signature that belongs to no routine symbol, as in set_property_signature;
  // there is then nothing to flag.
  if (sym != 0) {
    t::SymFlags flags = signature.hint_flags;
    if (signature.proc_flags & (1u << 1))
      flags |= t::kSymOverload;
    if (signature.proc_flags & (1u << 7))
      flags |= t::kSymOverride;
    add_sym_flags(sym, flags);
  }
  t::ProcDef def;
  // A method symbol passes on its own kind, such as constructor or class operator. Otherwise the
  // presence of a result type decides between function and procedure.
  def.kind = sym != 0 && db.sym_data(sid(sym)).kind.is_method()
                 ? db.sym_data(sid(sym)).kind.method_kind
             : signature.result != 0 ? t::MethodKind::Function
                                     : t::MethodKind::Procedure;
  def.result = tid(signature.result);
  def.call = signature.call_conv;
  def.flags = signature.proc_flags;
  if (signature.params) {
    uint8_t required = 0;
    for (const ParamDecl &p : *signature.params) {
      t::SymKind kind = t::SymKind::param(
          static_cast<t::ParamModifier>(p.modifier),
          p.default_value && p.default_value->value ? p.default_value->value : std::nullopt);
      // A default counts even if its value could not be computed: the parameter is optional
      // although its symbol carries no constant. With (A: Integer; B: Integer = X) one parameter
      // is required.
      if (!p.default_value)
        ++required;
      db::SymId param =
          fresh(db, db::new_sym(db, p.name.name.view(), std::move(kind), t::Visibility::Public,
                                module_ ? 0 : t::kSymDeclaredByInterfaceParse, {}, sid(sym)));
      db::TyId pty = tid(p.ty);
      if (pty)
        db.set_sym_ty(param, pty);
      if (!p.attributes.empty())
        db.specify_sym_attrs(param, attribute_record(p.attributes, [](Ty ty) { return tid(ty); }));
      if (!p.default_text.empty())
        db.specify_sym_param_spelling(
            param, std::make_shared<db::ParamSpelling>(db::ParamSpelling{p.default_text}));
      store_type_alias(db, param, sid(p.type_name), pty);
      // A name of length 0 has no place in the source to record.
      if (p.name.range.length != 0)
        db.unit_data_for_update(unit_).decl_locations.push_keyed(
            param, p.name.range.start, p.name.range.start + p.name.range.length, p.name.range.start,
            p.name.range.length);
      def.params.push_back(param);
    }
    // The counts are stored in 8 bits, hence the cap. Two parameters with one default give a
    // minimum of 1 and a maximum of 2.
    size_t n = std::min<size_t>(signature.params->size(), 255);
    def.arg_count = {std::min<uint8_t>(required, static_cast<uint8_t>(n)), static_cast<uint8_t>(n),
                     false};
  }
  db::ProcDefId id = db.new_proc_def(std::move(def));
  db::TyId ty = new_db_ty(t::TyData{t::TyData::Proc{{}, id}}, sym);
  if (sym != 0) {
    db.set_sym_ty(sid(sym), ty);
    // On a routine's symbol the alias names the result type, while on a parameter's symbol it
    // names the parameter's own type.
    store_type_alias(db, sid(sym), sid(signature.result_type_name), tid(signature.result));
  }
  return ty.as_u32();
}

bool Sema::is_abstract_routine(Ty routine) const {
  db::ProcDefId def = routine ? db::ty_proc_def(*db_, tid(routine)) : db::ProcDefId();
  return def && (db_->proc_def_data(def).flags & (1u << 5)) != 0;
}

void Sema::set_visibility(Visibility visibility) {
  visibility_ = static_cast<t::Visibility>(visibility);
}

void Sema::set_property_signature(Sym property, const std::vector<ParamDecl> &params, Ty ty) {
  RoutineSignature signature;
  signature.params = params;
  signature.result = ty;
  signature.proc_flags = 1u << 8;
  // Symbol 0 is passed so that declare_method neither flags the property nor gives it a type. Only
  // the definition is taken over, into a second Proc type that the property owns.
  db::ProcDefId def = db::ty_proc_def(*db_, tid(declare_method(0, signature)));
  // The property's own type is its signature.
  db::TyId sig = new_db_ty(t::TyData{t::TyData::Proc{{}, def}}, property);
  // declare_method would have chosen Procedure for a property whose type is 0; the signature
  // counts as a function either way.
  db_->proc_def_data_for_update(def).kind = t::MethodKind::Function;
  if (property)
    db_->set_sym_ty(sid(property), sig);
}

void Sema::set_default_property(Sym property) {
  db::ObjectDefId def = current_def(*db_, current_type());
  db_->object_def_data_for_update(def).default_property = sid(property);
}

void Sema::keep_property_specifiers(Sym property, std::string text) {
  if (property == 0 || text.empty())
    return;
  db_->unit_data_for_update(unit_).property_specifiers.insert_or_assign(sid(property),
                                                                        std::move(text));
}

void Sema::add_method_resolution(Ty interface_ty, std::string_view interface_method,
                                 std::string_view method) {
  // A clause such as `procedure IFoo.Run = DoRun` is kept as the interface type and two names. The
  // names are not looked up here, so DoRun may be declared further down in the class.
  db::ObjectDefId def = current_def(*db_, current_type());
  db_->object_def_data_for_update(def).method_resolutions.push_back(
      {tid(interface_ty), db::CompactText(interface_method), db::CompactText(method)});
}

Sym Sema::lookup_in_current_type(std::string_view name) const {
  Ty container = current_type();
  return container != 0 ? lookup_member(container, name) : 0;
}

Ty Sema::current_type() const {
  // The innermost object type, looking through other scopes such as those of routines. An object
  // scope without a type is passed over as well.
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    if (auto *object = std::get_if<sema::ObjectScope>(&*it); object && object->ty)
      return object->ty.as_u32();
  return 0;
}

bool Sema::in_interface_type() const {
  Ty ty = current_type();
  db::ObjectDefId def = ty ? db::ty_object_def(*db_, tid(ty)) : db::ObjectDefId();
  return def && t::is_interface(db_->object_def_data(def).kind);
}

Ty Sema::inherited_base_type() const {
  for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope) {
    auto *local = std::get_if<sema::LocalScope>(&*scope);
    // A local scope without a routine type or a Self type defers to the one around it, so the
    // innermost scope that has both decides.
    if (!local || !local->proc_ty || !local->self_ty || !*local->self_ty)
      continue;
    db::ObjectDefId def = db::ty_object_def(*db_, *local->self_ty);
    if (!def)
      return 0;
    const t::ObjectDef &d = db_->object_def_data(def);
    // In a helper, `inherited` reaches the methods of the type it helps.
    return (t::is_helper(d.kind) ? d.helper_for : d.base).as_u32();
  }
  return 0;
}

Sym Sema::lookup_routine_name(Ty container, std::string_view name, uint32_t arity) const {
  db::Database &db = *db_;
  uint8_t a = static_cast<uint8_t>(std::min<uint32_t>(arity, 255));
  // A type is accepted beside a method, as the name may be the container part of a heading, like
  // TFoo in TFoo.Run; member_container then turns it into the type to search.
  auto accept = [&](db::SymId s) -> Sym {
    if (!s)
      return 0;
    const t::SymKind &kind = db.sym_data(s).kind;
    return kind.is_method() || kind.is_type() ? s.as_u32() : 0;
  };
  if (container != 0) {
    db::ObjectDefId def = db::ty_object_def(db, tid(container));
    if (!def)
      return 0;
    const t::SymTable &members = db.object_def_data(def).members;
    if (Sym s = accept(members.get(name, a)))
      return s;
    // `declare` enters methods under arity 0, so Put<U>, asked for with arity 1, is found on this
    // second try.
    return a != 0 ? accept(members.get(name, 0)) : 0;
  }
  // The unit's own declarations, both parts; never a routine of another unit.
  const t::SymTable &table = db.unit_data(unit_).symbol_table;
  if (Sym s = accept(table.get(name, a)))
    return s;
  return a != 0 ? accept(table.get(name, 0)) : 0;
}

Ty Sema::member_container(Sym sym) const {
  if (sym == 0 || !db_->sym_data(sid(sym)).kind.is_type())
    return 0;
  db::TyId ty = db_->sym_ty(sid(sym));
  return ty && db_->ty_data(ty).data.get<t::TyData::Object>() ? ty.as_u32() : 0;
}

// Compares a type of an implementation heading with the one in the declaration. Named types
// normally resolve to one record and pass the first test; the rest covers records made anew for
// each heading. Forms not handled below, such as pointers and sets, are equal only as the same
// record.
bool Sema::same_type(types::TyId a, types::TyId b, uint32_t depth) const {
  if (a == b)
    return true;
  // Recursion goes through array elements; arrays nested beyond the depth limit count as
  // different.
  if (!a || !b || depth > 8)
    return false;
  db::Database &db = *db_;
  const t::Ty &x = db.ty_data(a);
  const t::Ty &y = db.ty_data(b);
  if (x.data.tag() != y.data.tag())
    return false;
  // Types written again in a heading are new records: compare what was written.
  if (auto *p = x.data.get<t::TyData::GenericInstance>()) {
    auto *q = y.data.get<t::TyData::GenericInstance>();
    if (!t::ascii_iequals(db.sym_name_data(p->name).view(), db.sym_name_data(q->name).view()))
      return false;
    size_t n = p->args ? db.type_args_data(p->args).types.size() : 0;
    size_t m = q->args ? db.type_args_data(q->args).types.size() : 0;
    return n == m;
  }
  if (auto *p = x.data.get<t::TyData::Array>()) {
    auto *q = y.data.get<t::TyData::Array>();
    return (!p->index) == (!q->index) && same_type(p->element, q->element, depth + 1);
  }
  // The ordinals line up because declare_scope_type_params numbers a heading's parameters with the
  // same offset as the class does.
  if (auto *p = x.data.get<t::TyData::TypeParam>())
    return p->ordinal == y.data.get<t::TyData::TypeParam>()->ordinal;
  // Two types that both failed to resolve count as equal, so an unknown type does not by itself
  // separate an implementation from its declaration.
  if (x.data.get<t::TyData::Error>())
    return true;
  if (auto *p = x.data.get<t::TyData::String>())
    return *p == *y.data.get<t::TyData::String>();
  return false;
}

Ty Sema::match_declared_routine(Sym sym, const RoutineSignature &signature) const {
  db::Database &db = *db_;
  // Walk the overload chain from the newest declaration.
  absl::flat_hash_set<uint32_t> seen;
  // `seen` ends the walk if the chain leads back to a symbol already tried.
  for (db::SymId s = sid(sym); s && seen.insert(s.as_u32()).second;
       s = db.sym_data(s).kind.overload_next()) {
    if (!db.sym_data(s).kind.is_method())
      return 0;
    db::TyId ty = db.sym_ty(s);
    db::ProcDefId def = ty ? db::ty_proc_def(db, ty) : db::ProcDefId();
    if (!def)
      continue;
    // A heading without a parameter list or result type matches a routine that is not
    // overloaded; of overloads, the one without parameters.
    const t::Sym &first = db.sym_data(sid(sym));
    bool overloaded = first.kind.overload_next() || s != sid(sym);
    // For a sole `procedure Run(A: Integer)` the heading `procedure Run;` matches here. With two
    // overloads it goes on to the count test with 0 and finds the one without parameters.
    if (!signature.params && signature.result == 0 && !overloaded)
      return ty.as_u32();
    const t::ProcDef &proc = db.proc_def_data(def);
    size_t count = signature.params ? signature.params->size() : 0;
    if (proc.params.size() != count)
      continue;
    bool same = true;
    for (size_t i = 0; i < count && same; ++i)
      same = same_type(db.sym_ty(proc.params[i]), tid((*signature.params)[i].ty), 0);
    // Only the overloads of a conversion operator differ by their result type.
    if (same && is_conversion_operator(db, s)) {
      // Both results must be present and equal, or both missing.
      db::TyId result = tid(signature.result);
      same = proc.result && result ? same_type(proc.result, result, 0) : !proc.result && !result;
    }
    if (same)
      return ty.as_u32();
  }
  return 0;
}

void Sema::record_param_locations(Ty routine, const RoutineSignature &signature) {
  db::ProcDefId def = routine ? db::ty_proc_def(*db_, tid(routine)) : db::ProcDefId();
  if (!def || !signature.params)
    return;
  // Taken by value, so the loop does not hold on to a database record while the unit is being
  // updated.
  std::vector<db::SymId> params = db_->proc_def_data(def).params;
  for (size_t i = 0; i < params.size() && i < signature.params->size(); ++i) {
    // The names in this heading become locations of the declaration's parameter symbols, paired by
    // position; where the lists differ in length, the shorter one ends the loop.
    const TextSpan &r = (*signature.params)[i].name.range;
    if (r.length != 0)
      db_->unit_data_for_update(unit_).decl_locations.push_keyed(
          params[i], r.start, r.start + r.length, r.start, r.length);
  }
}

Sym Sema::type_owner(Ty ty) const {
  if (ty == 0)
    return 0;
  return db_->ty_data(tid(ty)).sym.as_u32();
}

// The marks live in the declaration state, and `carry` hands them on to the next analysis.
void Sema::insert_seen_id(Sym sym) { decl().seen.insert(sym); }
void Sema::remove_seen_id(Sym sym) { decl().seen.erase(sym); }
// Asks through decl_if(), so that a mere question does not create the declaration state.
bool Sema::is_seen_id(Sym sym) const { return decl_if() && decl_if()->seen.contains(sym); }

AttributeValue Sema::make_attribute(Ty ty, std::vector<AttributeArg> args) {
  return {ty, std::move(args)};
}
AttributeArg Sema::make_attribute_arg(const sema::ExprValue &value) {
  return {value.value, value.ty.as_u32()};
}

} // namespace kestrine

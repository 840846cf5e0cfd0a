/*
 * Resolves names against a stack of scopes and the types reachable from them. NameLookup stops at
 * the first match, while CompletionWalk takes nearly the same path and gathers what it passes.
 * Both start either at a given type or at a scope index, and then go outward to the unit scope at
 * index 0. Within a type, a helper's members come before the type's own, and ancestors follow.
 * Each run resets the nesting depth and the set of expanded type parameters, which keep the
 * recursion finite. lookup_name wraps NameLookup and stores matches found through a uses clause in
 * the unit's imports table.
 */
#include "kestrine/sema/name_lookup.h"

#include <algorithm>
#include <optional>
#include <string>

#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include "kestrine/db/model.h"
#include "kestrine/db/used_units_cache.h"
#include "support/fatal.h"

namespace kestrine::sema {

namespace {

using types::ObjectDef;
using types::SymKind;
using types::TyData;

/// Bounds the nesting of type searches (helper of a helper, constraint of a constraint):
/// real code nests a few levels; a cycle in broken code ends here.
constexpr uint32_t kMaxTypeDepth = 64;
/// Bounds walks along enclosing-scope and pointer chains, which end within a few steps
/// in any unit the parser builds.
constexpr uint32_t kMaxChainSteps = 256;

/// The types an ancestor walk has met. Usual chains are short: a linear search over
/// inline storage beats hashing and allocates nothing for them; a longer chain moves to
/// a hash set, so a walk stays linear in the chain's length however deep it is.
class Visited {
public:
  explicit Visited(TyId first) { few_.push_back(first); }
  /// False when `ty` was met before. Amortised constant time.
  bool insert(TyId ty) {
    // A filled many_ marks the switch to hashing. few_ is empty from then on, so it must not be
    // consulted.
    if (!many_.empty())
      return many_.insert(ty).second;
    if (std::find(few_.begin(), few_.end(), ty) != few_.end())
      return false;
    if (few_.size() < kFewTypes) {
      few_.push_back(ty);
      return true;
    }
    // Reached with the 17th distinct type. The 16 earlier ones move over first, or a cycle back to
    // one of them would go unnoticed.
    many_.insert(few_.begin(), few_.end());
    few_.clear();
    return many_.insert(ty).second;
  }

private:
  /// The longest chain kept in inline storage.
  static constexpr size_t kFewTypes = 16;
  absl::InlinedVector<TyId, kFewTypes> few_; ///< the types met while few
  absl::flat_hash_set<TyId> many_;           ///< every type met, once past `kFewTypes`
};

bool is_helper_type(db::Database &db, TyId ty) {
  ObjectDefId def = db::ty_object_def(db, ty);
  return def && types::is_helper(db.object_def_data(def).kind);
}

/// Counts one level of type-search nesting for the scope of an object.
class DepthGuard {
public:
  // Holds a reference to the walk's counter, so the destructor undoes the step on each early
  // return of the caller. The counter must outlive the guard.
  explicit DepthGuard(uint32_t &depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard &) = delete;
  DepthGuard &operator=(const DepthGuard &) = delete;
  // The guard's own step is already counted, so 64 nested levels pass and the 65th is refused.
  // lookup_in_type and type_members both take a guard, so searching a type and then its members
  // uses two levels.
  bool too_deep() const { return depth_ > kMaxTypeDepth; }

private:
  uint32_t &depth_;
};

/// The type a lookup searches for `ty`: its instance root with `SearchUses`, a class
/// reference's class (adding `ClassMembers`) or a pointer's final target. Null when a
/// step leads nowhere.
TyId searched_type(db::Database &db, TyId ty, LookupFlags &flags) {
  // A type without an instance root stays as it is, so the search still goes ahead with it.
  if (has(flags, LookupFlags::SearchUses))
    if (TyId root = db::ty_instance_root(db, ty))
      ty = root;
  const TyData &data = db.ty_data(ty).data;
  if (const auto *ref = data.get<TyData::ClassRef>()) {
    // Changes the caller's flags, so the restriction to class members also holds for the ancestors
    // searched afterwards.
    flags |= LookupFlags::ClassMembers;
    return ref->class_ty ? db::ty_resolve_instance(db, ref->class_ty) : TyId();
  }
  // Follows pointer to pointer until something else is reached. The step bound ends a chain that
  // loops, and the search then finds nothing.
  for (uint32_t steps = 0; steps < kMaxChainSteps; ++steps) {
    const auto *ptr = db.ty_data(ty).data.get<TyData::Pointer>();
    if (!ptr)
      return ty;
    if (!ptr->target)
      return {};
    ty = db::ty_resolve_instance(db, ptr->target);
  }
  return {}; // a pointer that points at itself
}

/// The next ancestor of `ty` for a member search: its base, made an instance root with
/// `SearchUses` and instantiated with `ty`'s own type arguments. Null at the chain's end.
TyId next_ancestor(db::Database &db, TyId ty, LookupFlags flags) {
  ObjectDefId def = db::ty_object_def(db, ty);
  if (!def)
    return {};
  TyId base = db.object_def_data(def).base;
  if (!base)
    return {};
  if (has(flags, LookupFlags::SearchUses))
    if (base = db::ty_instance_root(db, base); !base)
      return {};
  // The base is written in terms of the declaring type's parameters. For an instance of TBox<T>
  // with Integer, a base TBase<T> has to be resolved with Integer too, or its members would still
  // speak of T.
  types::TypeArgsId args = db::ty_type_args(db, ty);
  if (!args)
    return base;
  return db.generic_instance_resolve(
      db.intern_generic_instance(types::GenericInstance{base, args}));
}

// Relies on the unit scope sitting at the bottom of the stack. Gives null for an empty stack or
// another kind of scope there, and callers then do without helpers and the analysed unit.
UnitScope *unit_record(std::span<SemaScope> scopes) {
  return scopes.empty() ? nullptr : std::get_if<UnitScope>(&scopes[0]);
}

} // namespace

// ---- NameLookup ----

NameLookup::NameLookup(db::Database &db, std::span<SemaScope> scopes, std::string_view name,
                       uint8_t arity, ScopeIndex start)
    : db_(&db), scopes_(scopes), name_(name), arity_(arity),
      hash_(types::name_key_hash(name, {}, arity)), start_(start) {}

// A start type replaces the scope search altogether: when it has no match, the scopes are not
// tried. Clearing the state first lets one object run several times, as lookup_name does for
// attributes.
bool NameLookup::run(TyId start_ty, LookupFlags flags) {
  result_ = {};
  type_depth_ = 0;
  expanded_params_.clear();
  if (start_ty)
    return lookup_in_type(start_ty, flags);
  if (start_.is_null())
    return false;
  KESTRINE_ASSERT(start_.position() < scopes_.size(), "scope index past the scope stack");
  // Counts down so that the innermost scope wins: position 2 visits scopes 2, 1 and 0. Testing
  // before the decrement keeps the unsigned index from wrapping.
  for (size_t i = start_.position() + 1; i-- > 0;)
    if (walk_scope(scopes_[i], flags))
      return true;
  return false;
}

// Searches one scope and reports whether result_ was set. The order inside a local scope is what
// implements hiding: with targets and locals by depth, then the procedure's type parameters, then
// the members of the enclosing types.
bool NameLookup::walk_scope(SemaScope &scope, LookupFlags flags) {
  db::Database &db = *db_;
  auto scope_chain = [&](TyId ty) {
    // Goes from a type to the type that encloses it, so a nested type's method also sees the outer
    // type's names, with the inner ones first.
    for (uint32_t steps = 0; ty && steps < kMaxChainSteps; ++steps, ty = db.ty_data(ty).scope)
      if (object_scope(ty, flags))
        return true;
    return false;
  };
  if (auto *local = std::get_if<LocalScope>(&scope)) {
    // A with target hides the locals declared before its statement; a local declared
    // inside the statement's body hides the target.
    SymId named = arity_ == 0 && has(flags, LookupFlags::AttributeSuffix)
                      ? local->symbols.get_attribute(name_)
                      : local->symbols.get(name_, arity_);
    // Stays empty when the name is no local or has no recorded depth. In that case each with
    // target is tried ahead of the table.
    std::optional<uint32_t> named_depth;
    if (named) {
      std::span<const SymTable::Entry> entries = local->symbols.entries();
      // symbol_depths runs parallel to the table's entries. The second bound covers a depth list
      // that is shorter than the table.
      for (size_t i = 0; i < entries.size() && i < local->symbol_depths.size(); ++i)
        if (entries[i].sym == named)
          named_depth = local->symbol_depths[i];
    }
    // Goes from the innermost with outward and stops at the first one not deeper than the local.
    // With a local at depth 2, a target at depth 3 is searched before it and a target at depth 2
    // after it.
    auto with = local->with_scopes.rbegin();
    for (; with != local->with_scopes.rend() && !(named_depth && with->depth <= *named_depth);
         ++with)
      if (lookup_in_type(with->ty, flags))
        return true;
    if (try_table(local->symbols, {}, flags))
      return true;
    // Continues with the targets the local would have hidden. This matters when the table refused
    // the local, such as a variable under TypesOnly.
    for (; with != local->with_scopes.rend(); ++with)
      if (lookup_in_type(with->ty, flags))
        return true;
    if (local->proc_ty)
      if (SymId owner = db.ty_data(local->proc_ty).sym; owner && try_type_params(owner, {}, flags))
        return true;
    return local->self_ty && scope_chain(*local->self_ty);
  }
  if (auto *object = std::get_if<ObjectScope>(&scope))
    return object_scope(object->ty, flags);
  if (auto *e = std::get_if<EnumScope>(&scope))
    return e->def && try_table(db.enum_def_data(e->def).members, e->ty, flags);
  if (auto *params = std::get_if<WithTypeParamsScope>(&scope))
    return try_table(params->type_params, {}, flags);
  if (auto *container = std::get_if<WithContainerScope>(&scope))
    return scope_chain(container->ty);
  return unit_scope(std::get<UnitScope>(scope), flags);
}

// Goes from near to far: the unit's own symbols and its interface's, namespaces, remembered
// imports, then the used units. Without SearchUses it ends before the imports.
bool NameLookup::unit_scope(UnitScope &scope, LookupFlags flags) {
  db::Database &db = *db_;
  UnitId unit = scope.unit;
  UnitId intf = db.unit_intf(unit);
  if (try_unit_tables(unit, flags))
    return true;
  if (try_table(db.unit_data(unit).namespaces, {}, flags))
    return true;
  // The names of the interface part's uses clause stay visible in the implementation.
  if (intf && try_table(db.unit_data(intf).namespaces, {}, flags))
    return true;
  if (!has(flags, LookupFlags::SearchUses))
    return false;
  // Holds matches that lookup_name stored earlier, so a repeated name skips the walk over the uses
  // clauses. A match here does not get the ViaUses mark and so is not stored again.
  if (try_table(scope.imports, {}, flags))
    return true;
  // Where the search of `from`'s uses stops depends on the name and the flags alone.
  db::UsedUnitsCache &cache = db.used_units_cache();
  const uint64_t run = db.runtime().local_state().active_run();
  // The flags belong to the key because they change the answer: under TypesOnly, a unit that has
  // the name as a variable does not end the search. Adding 1 keeps the value above zero.
  const uint32_t question = uint32_t{1} + static_cast<uint16_t>(flags);
  auto search_uses = [&](UnitId from) {
    const db::UsedUnitsCache::Key key{from, hash_, name_, arity_, question};
    return cache.search(
        run, key, db.unit_data(from).uses, [&](types::UnitInfoId info) { return db.unit(info); },
        [&](UnitId used) { return try_unit_table(used, flags | LookupFlags::ViaUses); });
  };
  // The implementation's own uses clause comes first, so its units hide equal names from the
  // interface's clause.
  return search_uses(unit) || (intf && search_uses(intf));
}

// Writes result_ just on success, so a failed attempt leaves it untouched. A symbol refused under
// TypesOnly counts as no match in this table, and the caller goes on to the next place.
bool NameLookup::try_table(const SymTable &table, TyId container, LookupFlags flags) {
  SymId sym = arity_ == 0 && has(flags, LookupFlags::AttributeSuffix)
                  ? table.get_attribute(name_)
                  : table.get_hashed(name_, arity_, hash_);
  if (!sym)
    return false;
  if (has(flags, LookupFlags::TypesOnly) && !db_->sym_data(sym).kind.is_type_like())
    return false;
  result_ = LookupResult{container, sym, true, has(flags, LookupFlags::ViaUses)};
  return true;
}

// Replaces the empty container set by try_table with the unit's type, so the result tells which
// unit owns the symbol.
bool NameLookup::try_unit_table(UnitId unit, LookupFlags flags) {
  if (!try_table(db_->unit_data(unit).symbol_table, {}, flags))
    return false;
  result_.container = db_->unit_ty(unit);
  return true;
}

bool NameLookup::try_unit_tables(UnitId unit, LookupFlags flags) {
  if (try_unit_table(unit, flags))
    return true;
  UnitId intf = db_->unit_intf(unit);
  return intf && try_unit_table(intf, flags);
}

// Compares names directly, ignoring ASCII case, as the parameters are a plain list and not a
// hashed table. AttributeSuffix has no effect here: the bare name is compared.
bool NameLookup::try_type_params(SymId owner, TyId container, LookupFlags flags) {
  db::Database &db = *db_;
  const db::TypeParams &params = db.sym_type_params(owner); // reads make no writes: stays valid
  if (!params)
    return false;
  for (SymId param : *params) {
    if (!types::ascii_iequals(db::sym_name(db, param), name_) ||
        db::sym_type_param_count(db, param) != arity_)
      continue;
    // Ends the search of this list rather than trying the next parameter, since the name has
    // already been matched.
    if (has(flags, LookupFlags::TypesOnly) && !db.sym_data(param).kind.is_type_like())
      return false;
    result_ = LookupResult{container, param, true, false};
    return true;
  }
  return false;
}

// Looks at an object type as an enclosing scope, which adds its type parameters to its members.
// Members come first and so hide a type parameter of the same name. Types without an object
// definition add nothing.
bool NameLookup::object_scope(TyId ty, LookupFlags flags) {
  db::Database &db = *db_;
  ObjectDefId def = db::ty_object_def(db, ty);
  if (!def)
    return false;
  if (lookup_in_type(ty, flags))
    return true;
  if (SymId owner = db.ty_data(ty).sym; owner && try_type_params(owner, ty, flags))
    return true;
  // type_members has covered the helped type's direct members at most, and this call also reaches
  // its ancestors. NoHelpers keeps the search from coming back to this same helper.
  TyId helped = db.object_def_data(def).helper_for;
  return helped && lookup_in_type(helped, flags | LookupFlags::NoHelpers);
}

// Searches a type and then its ancestors, nearest first. InheritedOnly leaves out the type's own
// members, as for a call that starts at the base.
bool NameLookup::lookup_in_type(TyId ty, LookupFlags flags) {
  db::Database &db = *db_;
  DepthGuard guard(type_depth_);
  if (guard.too_deep())
    return false;
  ty = searched_type(db, ty, flags);
  if (!ty)
    return false;
  if (!has(flags, LookupFlags::InheritedOnly) && type_members(ty, flags))
    return true;
  // The visited set ends cycles of inheritance (class TA(TB) ... class TB(TA)).
  Visited visited{ty};
  // A helper's chain is followed through helpers alone. The walk stops at the first ancestor that
  // is not one, so ordinary base classes are not searched as if the helper derived from them.
  bool from_helper = is_helper_type(db, ty);
  for (TyId t = next_ancestor(db, ty, flags); t; t = next_ancestor(db, t, flags)) {
    if (!visited.insert(t))
      return false;
    if (from_helper && !is_helper_type(db, t))
      return false;
    if (type_members(t, flags))
      return true;
  }
  return false;
}

// Searches one type without its ancestors, which lookup_in_type walks. What counts as a member
// depends on the type's tag, and tags not listed have none.
bool NameLookup::type_members(TyId ty, LookupFlags flags) {
  db::Database &db = *db_;
  DepthGuard guard(type_depth_);
  if (guard.too_deep())
    return false;
  // The helper goes first, so its member hides one of the same name in the type itself. NoHelpers
  // is added for the nested search, or a helper's lookup could ask for helpers again.
  if (!has(flags, LookupFlags::NoHelpers))
    if (UnitScope *unit = unit_record(scopes_))
      if (TyId helper = unit->helpers.find(db, ty, has(flags, LookupFlags::SearchUses));
          helper && lookup_in_type(helper, flags | LookupFlags::NoHelpers))
        return true;
  const TyData &data = db.ty_data(ty).data;
  switch (data.tag()) {
  case TyData::Tag::Ordinal: {
    const auto &o = *data.get<TyData::Ordinal>();
    return o.kind == types::OrdKind::Enum && o.sub == 1 && o.enum_def &&
           try_table(db.enum_def_data(o.enum_def).members, ty, flags);
  }
  case TyData::Tag::Object: {
    const ObjectDef &def = db.object_def_data(data.get<TyData::Object>()->def);
    if (try_table(def.members, ty, flags))
      return true;
    if (!types::is_helper(def.kind) || !def.helper_for)
      return false;
    if (def.base && is_helper_type(db, def.base))
      return false; // the ancestor walk reaches the helped type through the base helper
    // Searches the helped type's direct members alone. Its ancestors are left to object_scope.
    return type_members(def.helper_for, flags | LookupFlags::NoHelpers);
  }
  case TyData::Tag::TypeParam: {
    const auto &param = *data.get<TyData::TypeParam>();
    // Each parameter's constraints are searched once per run: constraints that name
    // each other (T: U; U: T) end here.
    if (!param.constraints || !expanded_params_.insert(ty).second)
      return false;
    // Copy: the search may create types and move the records.
    std::vector<TyId> constraints = *param.constraints;
    for (TyId c : constraints)
      if (c && lookup_in_type(c, flags))
        return true;
    return false;
  }
  case TyData::Tag::Unit: return try_unit_tables(data.get<TyData::Unit>()->unit, flags);
  // A scope node can carry a symbol table, a unit or both, and the table is tried first.
  case TyData::Tag::Scope: {
    const auto &node = *data.get<TyData::Scope>();
    if (node.table && try_table(*node.table, {}, flags))
      return true;
    UnitScope *analysed = unit_record(scopes_);
    if (!node.unit || !analysed)
      return false;
    // Another unit offers just the table of the unit found for it. The analysed unit, named by its
    // own name, offers its own symbols and its interface's.
    if (node.unit != db.unit_data(analysed->unit).info) {
      UnitId named = db.unit(node.unit);
      return named && try_unit_table(named, flags);
    }
    return try_unit_tables(analysed->unit, flags);
  }
  default: return false;
  }
}

// ---- Sema's lookup with the imports cache ----

LookupResult lookup_name(db::Database &db, std::span<SemaScope> scopes, TyId start_ty,
                         std::string_view name, uint8_t arity, LookupFlags flags) {
  // An empty stack would make size() - 1 wrap round to a huge position.
  KESTRINE_ASSERT(!scopes.empty(), "lookup over an empty scope stack");
  NameLookup lookup(db, scopes, name, arity, ScopeIndex::from_position(scopes.size() - 1));
  LookupFlags used = flags;
  bool found;
  // An attribute Foo is tried as FooAttribute first and as plain Foo second. Both attempts accept
  // types alone, so a variable called Foo does not match. used remembers which attempt succeeded,
  // as the cache key below depends on it.
  if (has(flags, LookupFlags::Attribute)) {
    used = flags | LookupFlags::TypesOnly | LookupFlags::AttributeSuffix;
    found = lookup.run(start_ty, used);
    if (!found) {
      used = (flags | LookupFlags::TypesOnly) & ~LookupFlags::AttributeSuffix;
      found = lookup.run(start_ty, used);
    }
  } else {
    found = lookup.run(start_ty, flags);
  }
  LookupResult result = lookup.result();
  if (!found)
    return result;
  // Only matches from a uses clause are stored. Those from the unit itself are found early in
  // unit_scope anyway.
  if (result.via_uses) {
    UnitScope *unit = unit_record(scopes);
    if (!unit)
      kestrine::fatal("entered unreachable code");
    // Keyed as the hit was: an attribute found by its suffix must not answer a plain
    // lookup of the bare name later.
    if (arity == 0 && has(used, LookupFlags::AttributeSuffix))
      unit->imports.insert_replace(std::string(name) + "Attribute", 0, result.sym);
    else
      unit->imports.insert_replace(name, arity, result.sym);
  }
  return result;
}

// ---- CompletionWalk ----

CompletionWalk::CompletionWalk(db::Database &db, std::span<SemaScope> scopes, ScopeIndex start)
    : db_(&db), scopes_(scopes), start_(start) {}

// Does not clear symbols_, so several runs on one object add up. Symbols arrive in search order,
// nearest first, and hidden or repeated ones are kept, so a consumer that wants unique names has
// to drop the later ones.
void CompletionWalk::run(TyId start_ty, LookupFlags flags) {
  type_depth_ = 0;
  expanded_params_.clear();
  if (start_ty) {
    lookup_in_type(start_ty, flags);
    return;
  }
  if (start_.is_null())
    return;
  KESTRINE_ASSERT(start_.position() < scopes_.size(), "scope index past the scope stack");
  for (size_t i = start_.position() + 1; i-- > 0;)
    walk_scope(scopes_[i], flags);
}

// The filters rank: InstanceMembers beats ClassMembers, which beats TypesOnly. A search through a
// class reference gets ClassMembers from searched_type and so keeps class members alone, unless
// InstanceMembers was asked for.
void CompletionWalk::add_sym(SymId sym, LookupFlags flags) {
  const SymKind &kind = db_->sym_data(sym).kind;
  bool keep = has(flags, LookupFlags::InstanceMembers) ? !kind.is_class_member()
              : has(flags, LookupFlags::ClassMembers)  ? kind.is_class_member()
              : has(flags, LookupFlags::TypesOnly)     ? kind.is_type_like()
                                                       : true;
  if (keep)
    symbols_.push_back(sym);
}

void CompletionWalk::add_table(const SymTable &table, LookupFlags flags) {
  for (const SymTable::Entry &e : table)
    add_sym(e.sym, flags);
}

void CompletionWalk::add_type_params(SymId owner, LookupFlags flags) {
  const db::TypeParams &params = db_->sym_type_params(owner); // reads make no writes: stays valid
  if (!params)
    return;
  for (SymId param : *params)
    add_sym(param, flags);
}

// Follows NameLookup::walk_scope without early exits. With targets come before the locals whatever
// their depth, since hiding does not remove anything here and depth would change just the order.
void CompletionWalk::walk_scope(SemaScope &scope, LookupFlags flags) {
  db::Database &db = *db_;
  auto scope_chain = [&](TyId ty) {
    for (uint32_t steps = 0; ty && steps < kMaxChainSteps; ++steps, ty = db.ty_data(ty).scope)
      object_scope(ty, flags);
  };
  if (auto *local = std::get_if<LocalScope>(&scope)) {
    for (auto it = local->with_scopes.rbegin(); it != local->with_scopes.rend(); ++it)
      lookup_in_type(it->ty, flags);
    add_table(local->symbols, flags);
    if (local->proc_ty)
      if (SymId owner = db.ty_data(local->proc_ty).sym)
        add_type_params(owner, flags);
    if (local->self_ty)
      scope_chain(*local->self_ty);
  } else if (auto *object = std::get_if<ObjectScope>(&scope)) {
    object_scope(object->ty, flags);
  } else if (auto *e = std::get_if<EnumScope>(&scope)) {
    if (e->def)
      add_table(db.enum_def_data(e->def).members, flags);
  } else if (auto *params = std::get_if<WithTypeParamsScope>(&scope)) {
    add_table(params->type_params, flags);
  } else if (auto *container = std::get_if<WithContainerScope>(&scope)) {
    scope_chain(container->ty);
  } else {
    unit_scope(std::get<UnitScope>(scope), flags);
  }
}

void CompletionWalk::unit_scope(UnitScope &scope, LookupFlags flags) {
  db::Database &db = *db_;
  UnitId unit = scope.unit;
  UnitId intf = db.unit_intf(unit);
  add_table(db.unit_data(unit).symbol_table, flags);
  if (intf)
    add_table(db.unit_data(intf).symbol_table, flags);
  add_table(db.unit_data(unit).namespaces, flags);
  if (intf)
    add_table(db.unit_data(intf).namespaces, flags);
  if (!has(flags, LookupFlags::SearchUses))
    return;
  // A symbol remembered here can be added again below from the table of the unit it came from.
  add_table(scope.imports, flags);
  auto add_uses = [&](UnitId from) {
    const std::vector<types::UnitInfoId> &uses = db.unit_data(from).uses;
    // Goes backwards so that later units come first: uses A, B lists B's symbols before A's. Units
    // the database cannot supply are skipped.
    for (size_t i = uses.size(); i-- > 0;)
      if (UnitId used = db.unit(uses[i]))
        add_table(db.unit_data(used).symbol_table, flags | LookupFlags::ViaUses);
  };
  add_uses(unit);
  if (intf)
    add_uses(intf);
}

void CompletionWalk::object_scope(TyId ty, LookupFlags flags) {
  db::Database &db = *db_;
  ObjectDefId def = db::ty_object_def(db, ty);
  if (!def)
    return;
  lookup_in_type(ty, flags);
  if (SymId owner = db.ty_data(ty).sym)
    add_type_params(owner, flags);
  // Brings in the helped type's ancestors. Its direct members may already have been added through
  // type_members, which gives duplicates.
  if (TyId helped = db.object_def_data(def).helper_for)
    lookup_in_type(helped, flags | LookupFlags::NoHelpers);
}

void CompletionWalk::lookup_in_type(TyId ty, LookupFlags flags) {
  db::Database &db = *db_;
  DepthGuard guard(type_depth_);
  if (guard.too_deep())
    return;
  ty = searched_type(db, ty, flags);
  if (!ty)
    return;
  if (!has(flags, LookupFlags::InheritedOnly))
    type_members(ty, flags);
  Visited visited{ty};
  bool from_helper = is_helper_type(db, ty);
  for (TyId t = next_ancestor(db, ty, flags); t; t = next_ancestor(db, t, flags)) {
    // Ends on a repeated type, which would otherwise loop and add the same members without end,
    // and where a helper's chain leaves the helpers.
    if (!visited.insert(t) || (from_helper && !is_helper_type(db, t)))
      return;
    type_members(t, flags);
  }
}

// Mirrors NameLookup::type_members, but a helper's members are added alongside the type's own
// rather than in place of them.
void CompletionWalk::type_members(TyId ty, LookupFlags flags) {
  db::Database &db = *db_;
  DepthGuard guard(type_depth_);
  if (guard.too_deep())
    return;
  if (!has(flags, LookupFlags::NoHelpers))
    if (UnitScope *unit = unit_record(scopes_))
      if (TyId helper = unit->helpers.find(db, ty, has(flags, LookupFlags::SearchUses)))
        lookup_in_type(helper, flags | LookupFlags::NoHelpers);
  const TyData &data = db.ty_data(ty).data;
  switch (data.tag()) {
  case TyData::Tag::Ordinal: {
    const auto &o = *data.get<TyData::Ordinal>();
    if (o.kind == types::OrdKind::Enum && o.sub == 1 && o.enum_def)
      add_table(db.enum_def_data(o.enum_def).members, flags);
    return;
  }
  case TyData::Tag::Object: {
    const ObjectDef &def = db.object_def_data(data.get<TyData::Object>()->def);
    add_table(def.members, flags);
    // When the base is a helper too, the ancestor walk gets to the helped type through it, so
    // adding it here would list its members twice.
    if (types::is_helper(def.kind) && def.helper_for && !(def.base && is_helper_type(db, def.base)))
      type_members(def.helper_for, flags | LookupFlags::NoHelpers);
    return;
  }
  case TyData::Tag::TypeParam: {
    const auto &param = *data.get<TyData::TypeParam>();
    if (!param.constraints || !expanded_params_.insert(ty).second)
      return;
    // Copied because the nested searches may create types and move the record this list lives in.
    std::vector<TyId> constraints = *param.constraints;
    for (TyId c : constraints)
      if (c)
        lookup_in_type(c, flags);
    return;
  }
  case TyData::Tag::Unit: {
    UnitId unit = data.get<TyData::Unit>()->unit;
    add_table(db.unit_data(unit).symbol_table, flags);
    if (UnitId intf = db.unit_intf(unit))
      add_table(db.unit_data(intf).symbol_table, flags);
    return;
  }
  case TyData::Tag::Scope: {
    const auto &node = *data.get<TyData::Scope>();
    if (node.table)
      add_table(*node.table, flags);
    UnitScope *analysed = unit_record(scopes_);
    if (!node.unit || !analysed)
      return;
    UnitId named =
        node.unit == db.unit_data(analysed->unit).info ? analysed->unit : db.unit(node.unit);
    if (!named)
      return;
    add_table(db.unit_data(named).symbol_table, flags);
    // The interface's symbols are added for the analysed unit alone. Another unit contributes just
    // its own table.
    if (UnitId intf = db.unit_intf(named); intf && named == analysed->unit)
      add_table(db.unit_data(intf).symbol_table, flags);
    return;
  }
  default: return;
  }
}

} // namespace kestrine::sema

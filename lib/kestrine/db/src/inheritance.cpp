// Generic instances and inheritance, with the bodies of `GenericInstance_resolve` and
// `ObjectDef_inherited_members`.
#include "kestrine/db/inheritance.h"

#include <algorithm>
#include <functional>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"

namespace kestrine::db {

namespace {

using Tag = SymKind::Tag;

const TyData &data_of(Database &db, TyId ty) { return db.ty_data(ty).data; }
// A null type counts as not an object, whereas `data_of` expects a type that exists.
bool is_object(Database &db, TyId ty) { return ty && data_of(db, ty).tag() == TyData::Tag::Object; }

/// Bounds the recursion of `ty_same_type` through nested arrays and arguments.
constexpr uint32_t kMaxSameTypeDepth = 64;

bool same_type(Database &db, TyId a, TyId b, uint32_t depth) {
  if (a == b)
    return true;
  // Two nulls were already equal above, so a null here has a non-null partner. Types nested deeper
  // than the limit count as different, which also ends the comparison of types that contain
  // themselves.
  if (!a || !b || depth > kMaxSameTypeDepth)
    return false;
  const TyData &x = data_of(db, a);
  const TyData &y = data_of(db, b);
  if (x.tag() != y.tag())
    return false;
  // Argument lists are interned, so equal ids settle the matter at once; different ids may still
  // hold types that are the same in structure, hence the pairwise comparison.
  auto same_args = [&](TypeArgsId p, TypeArgsId q) {
    if (p == q)
      return true;
    if (!p || !q)
      return false;
    // Copies: comparing may resolve nothing, but the interned tables may grow meanwhile.
    auto u = db.type_args_data(p).types, v = db.type_args_data(q).types;
    if (u.size() != v.size())
      return false;
    for (size_t i = 0; i < u.size(); ++i)
      if (!same_type(db, u[i], v[i], depth + 1))
        return false;
    return true;
  };
  switch (x.tag()) {
  case TyData::Tag::Array: {
    const auto &p = *x.get<TyData::Array>();
    const auto &q = *y.get<TyData::Array>();
    return p.index == q.index && same_type(db, p.element, q.element, depth + 1);
  }
  case TyData::Tag::TypeParam:
    // Only the position counts, not the name or the owner: the T of one generic method equals the
    // U of another if both come first. This lets signatures of separately declared generic methods
    // match.
    return x.get<TyData::TypeParam>()->ordinal == y.get<TyData::TypeParam>()->ordinal;
  case TyData::Tag::GenericInstance: {
    TyData::GenericInstance p = *x.get<TyData::GenericInstance>();
    TyData::GenericInstance q = *y.get<TyData::GenericInstance>();
    if (p.name != q.name || !same_args(p.args, q.args))
      return false;
    // A missing qualifier list and an empty one are treated alike.
    size_t np = p.qualifiers ? p.qualifiers->size() : 0,
           nq = q.qualifiers ? q.qualifiers->size() : 0;
    if (np != nq)
      return false;
    for (size_t i = 0; i < np; ++i)
      if ((*p.qualifiers)[i].name != (*q.qualifiers)[i].name ||
          !same_args((*p.qualifiers)[i].args, (*q.qualifiers)[i].args))
        return false;
    return true;
  }
  // The remaining kinds, such as objects and pointers, are the same only if their ids are, and
  // that was tested at the top.
  default: return false;
  }
}

/// A new type with `data`, declared and scoped like `like`.
TyId new_like(Database &db, TyId like, TyData data) {
  // The record is copied before the new type is added, since adding types may move the records.
  Ty g = db.ty_data(like);
  return db.new_ty(Ty{std::move(data), g.sym, g.scope});
}

/// The next ancestor type of an Object type, or null.
TyId base_of(Database &db, TyId ty) {
  ObjectDefId def = ty_object_def(db, ty);
  return def ? object_def_base_ty(db, def) : TyId();
}

/// Whether following the bases from `def` returns to a definition met before.
bool base_chain_is_cyclic(Database &db, ObjectDefId def) {
  // The set starts with `def`, so a chain that leads straight back to it is noticed too. The walk
  // ends at a missing base or at the first repeat.
  absl::flat_hash_set<ObjectDefId> seen{def};
  for (ObjectDefId d = object_def_base_def(db, def); d; d = object_def_base_def(db, d))
    if (!seen.insert(d).second)
      return true;
  return false;
}

bool inheritable(const Sym &s) {
  // This relies on the order of the enumerators: whatever ranks below StrictProtected stays with
  // its own class.
  if (s.visibility < Visibility::StrictProtected)
    return false;
  switch (s.kind.tag) {
  case Tag::Constant:
  case Tag::TypedConstant:
  case Tag::Field:
  case Tag::Property: return true;
  case Tag::Method:
    return s.kind.method_kind != MethodKind::ClassConstructor &&
           s.kind.method_kind != MethodKind::ClassDestructor &&
           s.kind.method_kind != MethodKind::ClassOperator;
  default: return false;
  }
}

/// The inherited members of `def` given those of its base definition.
std::vector<SymId>
inherited_members(Database &db, ObjectDefId def,
                  const std::function<std::vector<SymId>(ObjectDefId)> &of_base) {
  // The candidates are the base's own members followed by what the base inherits, so nearer
  // declarations come first. `of_base` supplies the second part, which lets the query and the walk
  // through a loop share this filter.
  ObjectDefId base = object_def_base_def(db, def);
  if (!base)
    return {};
  std::vector<SymId> candidates;
  for (const SymTable::Entry &e : db.object_def_data(base).members)
    candidates.push_back(e.sym);
  std::vector<SymId> further = of_base(base);
  candidates.insert(candidates.end(), further.begin(), further.end());
  std::vector<SymId> out;
  for (SymId c : candidates) {
    const Sym candidate = db.sym_data(c);
    if (!inheritable(candidate))
      continue;
    SymId own = db.object_def_data(def).members.get(
        sym_name(db, c), static_cast<uint8_t>(sym_type_param_count(db, c)));
    if (own == c)
      continue; // a member of `def` itself, met again through a loop of bases
    if (own) {
      const Sym &found = db.sym_data(own);
      // An own member of another kind hides the inherited one, as when a field takes the name of a
      // method.
      if (found.kind.tag != candidate.kind.tag)
        continue; // hidden
      // An override replaces exactly the member it overrides. Any other inherited member of the
      // same name and kind stays in the list, so a redeclared method without the override flag
      // does not remove the one from the base.
      if ((found.flags & kSymOverride) && sym_overridden_member(db, own) == c)
        continue;
    }
    out.push_back(c);
  }
  return out;
}

/// The inherited members without the query, for a base chain that loops: each
/// definition of the loop is expanded once.
std::vector<SymId> inherited_members_in_cycle(Database &db, ObjectDefId def,
                                              absl::flat_hash_set<ObjectDefId> &open) {
  // `open` holds the definitions on the current path, and meeting one again adds nothing. If A
  // derives from B and B from A, then B collects the members of A, and A collects those of B plus
  // its own, which the filter drops again because they are found in A itself.
  if (!open.insert(def).second)
    return {};
  std::vector<SymId> out = inherited_members(
      db, def, [&](ObjectDefId base) { return inherited_members_in_cycle(db, base, open); });
  open.erase(def);
  return out;
}

// Null for anything but a method, and for a method whose type is missing or has no procedure
// definition.
ProcDefId proc_def_of_method(Database &db, SymId sym) {
  if (db.sym_data(sym).kind.tag != Tag::Method)
    return {};
  TyId ty = db.sym_ty(sym);
  return ty ? ty_proc_def(db, ty) : ProcDefId();
}

/// One resolution of a pair with every pair it nests. A type that names itself in its
/// own definition (type TArr<T> = array of TArr<T>) asks again for a pair that is still
/// open; substitution leaves such a pair alone, as it does past `kMaxInstanceDepth` open
/// pairs. The nested pairs are resolved here rather than by the query, and each once,
/// so that the answer depends on the outermost pair alone and never on what another
/// caller resolved before.
class Resolution {
public:
  explicit Resolution(Database &db) : db_(db) {}

  /// The pair `key` with its arguments substituted.
  TyId resolve(GenericInstanceId key) {
    // The key must be on the stack before the work starts, because the nested substitutions look
    // there to notice a pair that is still being resolved.
    open_.push_back(key);
    TyId out = resolve_open(key);
    open_.pop_back();
    return out;
  }

private:
  TyId resolve_open(GenericInstanceId key);
  TyId substitute(TyId ty, TypeArgsId args) {
    if (!args)
      return ty;
    // Interning gives equal pairs equal keys, so the open and finished pairs can be compared by
    // id.
    GenericInstanceId key = db_.intern_generic_instance(GenericInstance{ty, args});
    // Returning `ty` unchanged is what ends the recursion. The depth test comes before the lookup
    // of finished pairs, so at the limit even a pair already resolved is left as it is.
    if (open_.size() >= kMaxInstanceDepth ||
        std::find(open_.begin(), open_.end(), key) != open_.end())
      return ty;
    if (auto done = resolved_.find(key); done != resolved_.end())
      return done->second;
    TyId out = resolve(key);
    // The result is stored only once it is complete; until then the pair is found among the open
    // ones.
    resolved_.emplace(key, out);
    return out;
  }
  // Turns a GenericInstance into its declared type with the arguments filled in; other types come
  // back unchanged.
  TyId resolve_instance_step(TyId ty) {
    auto instance = ty_instance_generic(db_, ty);
    return instance ? substitute(instance->first, instance->second) : ty;
  }

  Database &db_;
  std::vector<GenericInstanceId> open_;                   ///< outermost first
  absl::flat_hash_map<GenericInstanceId, TyId> resolved_; ///< the nested pairs done
};

TyId Resolution::resolve_open(GenericInstanceId key) {
  const GenericInstance pair = db_.generic_instance_data(key);
  TyId g = pair.generic;
  // Expected to be non-null, since the cases below read the list without a test; both substitution
  // functions return early on null before making a pair.
  TypeArgsId args = pair.args;
  const TyData data = data_of(db_, g); // a copy: new types may move the records
  // The element or target of an array or pointer, with a GenericInstance resolved first.
  auto substituted = [&](TyId inner) { return substitute(resolve_instance_step(inner), args); };
  switch (data.tag()) {
  case TyData::Tag::Array: {
    TyData::Array a = *data.get<TyData::Array>();
    if (!a.element)
      return g;
    TyId element = substituted(a.element);
    // If nothing changed, the type itself is returned, so no needless type is made and callers can
    // detect a change by comparing ids. The other cases keep to the same rule.
    return element == a.element ? g : new_like(db_, g, TyData{TyData::Array{a.index, element}});
  }
  case TyData::Tag::Pointer: {
    TyData::Pointer p = *data.get<TyData::Pointer>();
    if (!p.target)
      return g;
    TyId target = substituted(p.target);
    return target == p.target ? g : new_like(db_, g, TyData{TyData::Pointer{target}});
  }
  case TyData::Tag::Object:
  case TyData::Tag::Proc: {
    TypeArgsId own = ty_type_args(db_, g);
    if (!own) {
      // A generic type as declared lists no arguments of its own: the instance takes
      // `args` for its parameters, so that its members' types substitute them.
      SymId sym = db_.ty_data(g).sym;
      // The instance is made only if the number of arguments equals the number of declared
      // parameters; two arguments for a one-parameter type leave it unchanged.
      size_t count = db_.type_args_data(args).types.size();
      if (!sym || count == 0 || sym_type_param_count(db_, sym) != count)
        return g;
      if (const auto *o = data.get<TyData::Object>())
        return new_like(db_, g, TyData{TyData::Object{args, o->def}});
      return new_like(db_, g, TyData{TyData::Proc{args, data.get<TyData::Proc>()->def}});
    }
    if (own == args)
      return g;
    // A copy, because substituting an entry may intern further lists. With `args` <Integer>, the
    // list <T, string> becomes <Integer, string>.
    TypeArgs list = db_.type_args_data(own);
    for (TyId &t : list.types)
      t = substitute(t, args);
    TypeArgsId next = db_.intern_type_args(std::move(list));
    // Interned lists with equal content share an id, so this means no entry changed.
    if (next == own)
      return g;
    if (const auto *o = data.get<TyData::Object>())
      return new_like(db_, g, TyData{TyData::Object{next, o->def}});
    return new_like(db_, g, TyData{TyData::Proc{next, data.get<TyData::Proc>()->def}});
  }
  case TyData::Tag::TypeParam: {
    uint8_t ordinal = data.get<TyData::TypeParam>()->ordinal;
    const TypeArgs &list = db_.type_args_data(args);
    // The ordinal counts from zero: with arguments <Integer, string>, ordinal 1 gives string,
    // while ordinal 2 is out of range and leaves the parameter in place.
    return ordinal < list.types.size() ? list.types[ordinal] : g;
  }
  default: return g;
  }
}

} // namespace

TyId ty_substitute(Database &db, TyId ty, TypeArgsId args) {
  if (!args)
    return ty;
  // Goes through the query, which starts a fresh `Resolution`; the substitution nested inside one
  // calls its own member function instead, so that it sees the open pairs.
  return db.generic_instance_resolve(db.intern_generic_instance(GenericInstance{ty, args}));
}

TyId ty_resolve_instance_step(Database &db, TyId ty) {
  auto instance = ty_instance_generic(db, ty);
  return instance ? ty_substitute(db, instance->first, instance->second) : ty;
}

TyId object_def_base_ty(Database &db, ObjectDefId def) {
  TyId base = db.object_def_data(def).base;
  if (!base)
    return {};
  base = ty_resolve_instance_step(db, base);
  // A base that does not resolve to an object type counts as no base, which ends the walks up the
  // ancestors.
  return is_object(db, base) ? base : TyId();
}

ObjectDefId object_def_base_def(Database &db, ObjectDefId def) {
  TyId base = object_def_base_ty(db, def);
  return base ? ty_object_def(db, base) : ObjectDefId();
}

std::vector<TyId> ty_ancestors(Database &db, TyId ty) {
  std::vector<TyId> out;
  // Starting with `ty` keeps it out of its own ancestors when the bases loop. The nearest ancestor
  // comes first.
  absl::flat_hash_set<TyId> seen{ty};
  for (TyId t = base_of(db, ty); t && seen.insert(t).second; t = base_of(db, t))
    out.push_back(t);
  return out;
}

bool ty_inherits_from(Database &db, TyId a, TyId c) {
  // Holds for types of every kind, before the test for objects.
  if (a == c)
    return true;
  if (!is_object(db, a) || !is_object(db, c))
    return false;
  ObjectDefId c_def = ty_object_def(db, c);
  TypeArgsId c_args = ty_type_args(db, c);
  bool c_is_interface = is_interface(db.object_def_data(c_def).kind);
  absl::flat_hash_set<TyId> seen;
  for (TyId t = a; t && seen.insert(t).second; t = base_of(db, t)) {
    // The definition alone is not enough: TList<Integer> and TList<string> share one, but neither
    // inherits from the other.
    if (ty_object_def(db, t) == c_def && ty_type_args(db, t) == c_args)
      return true;
    if (!c_is_interface)
      continue;
    std::vector<TyId> interfaces = db.object_def_data(ty_object_def(db, t)).interfaces;
    // Each listed interface is compared with `c` itself; its own ancestors are not searched here.
    for (TyId e : interfaces)
      if (ty_resolve_instance_step(db, e) == c)
        return true;
  }
  return false;
}

// Collects the interfaces listed by a class and its base classes, with the ancestors of each, and
// orders them so that ancestors come first: a class listing IB, which derives from IA, gives IA,
// IB. Other kinds of type give an empty result.
std::vector<TyId> ty_implemented_interfaces(Database &db, TyId ty) {
  if (!is_object(db, ty) || db.object_def_data(ty_object_def(db, ty)).kind != ObjectKind::Class)
    return {};
  // An insertion-ordered graph: nodes in order, each with its successors in order.
  std::vector<TyId> nodes;
  absl::flat_hash_map<TyId, std::vector<TyId>> edges;
  auto add_node = [&](TyId n) {
    // The map has no stable order, so `nodes` records the order of first insertion and keeps the
    // result repeatable.
    if (edges.try_emplace(n).second)
      nodes.push_back(n);
  };
  auto add_edge = [&](TyId from, TyId to) {
    // The target must be added before the reference below is taken, since inserting into the map
    // can move its values.
    add_node(to);
    std::vector<TyId> &out = edges[from];
    if (std::find(out.begin(), out.end(), to) == out.end())
      out.push_back(to);
  };
  absl::flat_hash_set<ObjectDefId> defs_seen;
  for (ObjectDefId def = ty_object_def(db, ty); def && defs_seen.insert(def).second;
       def = object_def_base_def(db, def)) {
    std::vector<TyId> interfaces = db.object_def_data(def).interfaces;
    for (TyId listed : interfaces) {
      TyId e = listed;
      // A generic interface is replaced by its declared type with the listed arguments
      // substituted, so that the walk over its ancestors starts from a resolved type.
      if (data_of(db, e).tag() == TyData::Tag::GenericInstance) {
        SymId sym = ty_decl_sym(db, e);
        if (sym && db.sym_data(sym).kind.tag == Tag::Type && db.sym_ty(sym))
          e = ty_substitute(db, db.sym_ty(sym), ty_type_args(db, e));
      }
      add_node(e);
      absl::flat_hash_set<TyId> seen{e};
      for (TyId a = base_of(db, e); a; a = base_of(db, a)) {
        // The edge is added before the test for a repeat, so a loop among the ancestors leaves a
        // self edge or a cycle in the graph for the sort to find.
        add_edge(e, a);
        if (!seen.insert(a).second)
          break;
      }
    }
  }
  // Depth-first finishing order; a cycle (or a self edge) empties the result.
  enum class Mark : uint8_t { New, Open, Done };
  absl::flat_hash_map<TyId, Mark> marks;
  std::vector<TyId> order;
  for (TyId root : nodes) {
    if (marks[root] != Mark::New)
      continue;
    // Each expanded node goes back on the stack below its successors with the flag set, so it is
    // written to `order` only after all of them.
    std::vector<std::pair<TyId, bool>> stack{{root, false}}; // (node, successors done)
    while (!stack.empty()) {
      auto [n, finished] = stack.back();
      stack.pop_back();
      if (finished) {
        marks[n] = Mark::Done;
        order.push_back(n);
        continue;
      }
      Mark &m = marks[n];
      // A node may be pushed by two predecessors before it is visited; the later entry finds it
      // done.
      if (m == Mark::Done)
        continue;
      if (m == Mark::Open)
        return {};
      // Set before the loop below, where `marks[s]` may insert an entry and invalidate `m`.
      m = Mark::Open;
      stack.push_back({n, true});
      for (TyId s : edges[n]) {
        Mark sm = marks[s];
        if (sm == Mark::Open)
          return {};
        if (sm == Mark::New)
          stack.push_back({s, false});
      }
    }
  }
  return order;
}

SymId object_def_find_member_by_signature(Database &db, ObjectDefId def, SymId sym) {
  ProcDefId signature;
  if (db.sym_data(sym).kind.tag == Tag::Method)
    if (TyId t = db.sym_ty(sym); t && data_of(db, t).tag() == TyData::Tag::Proc)
      signature = ty_proc_def(db, t);
  std::string name(sym_name(db, sym));
  auto arity = static_cast<uint8_t>(sym_type_param_count(db, sym));
  absl::flat_hash_set<ObjectDefId> seen;
  // The search begins with `def` itself and then goes up its bases; `seen` ends it if they loop.
  for (ObjectDefId d = def; d && seen.insert(d).second; d = object_def_base_def(db, d)) {
    SymId m = db.object_def_data(d).members.get(name, arity);
    if (!m)
      continue;
    const Sym &found = db.sym_data(m);
    // A member of another kind does not end the search; the walk goes on in the base.
    if (found.kind.tag != Tag::Method && found.kind.tag != Tag::Property)
      continue;
    // Without a signature to compare, or without overloads to choose from, name and arity decide.
    if (!signature || !found.is_overload())
      return m;
    absl::flat_hash_set<SymId> chain;
    for (SymId o = m; o && chain.insert(o).second; o = db.sym_data(o).kind.overload_next())
      if (ProcDefId p = proc_def_of_method(db, o); p && proc_def_same_signature(db, p, signature))
        return o;
    // If no overload fits, the first one found is returned and the bases are not searched further.
    return m;
  }
  return {};
}

SymId sym_overridden_member(Database &db, SymId sym) {
  const Sym s = db.sym_data(sym);
  // Only methods and properties flagged as overrides, and declared inside a parent, can have an
  // answer.
  if (!(s.flags & kSymOverride) || (s.kind.tag != Tag::Method && s.kind.tag != Tag::Property) ||
      !s.parent)
    return {};
  ObjectDefId owner = sym_object_def(db, s.parent);
  if (!owner)
    return {};
  TyId base = db.object_def_data(owner).base;
  if (!base)
    return {};
  std::string name(sym_name(db, sym));
  auto arity = static_cast<uint8_t>(sym_type_param_count(db, sym));
  absl::flat_hash_set<TyId> seen;
  if (s.kind.tag == Tag::Property) {
    for (TyId t = ty_resolve_instance_step(db, base); t && seen.insert(t).second;
         t = base_of(db, t)) {
      const SymTable *table = ty_member_table(db, t);
      // Properties are matched by name and arity alone. The nearest member of that name decides:
      // if it is not a property, the result is null and no further ancestor is tried.
      if (SymId m = table ? table->get(name, arity) : SymId())
        return db.sym_data(m).kind.tag == Tag::Property ? m : SymId();
    }
    return {};
  }
  ProcDefId signature = proc_def_of_method(db, sym);
  if (!signature)
    return {};
  // The first step takes the base's declaring symbol's type, later steps resolve.
  SymId base_sym = ty_decl_sym(db, base);
  TyId t = base_sym ? db.sym_ty(base_sym) : TyId();
  for (; t && seen.insert(t).second; t = base_of(db, t)) {
    const SymTable *table = ty_member_table(db, t);
    SymId m = table ? table->get(name, arity) : SymId();
    if (!m)
      continue;
    const Sym &found = db.sym_data(m);
    // A member flagged neither overload nor override is the only candidate here, so it is accepted
    // without comparing signatures, provided it is a method with a type.
    if (!(found.flags & (kSymOverload | kSymOverride)))
      return found.kind.tag == Tag::Method && db.sym_ty(m) ? m : SymId();
    absl::flat_hash_set<SymId> chain;
    // If no overload in this ancestor has the signature, the outer loop goes on to the next one;
    // an entry without a procedure definition ends the whole search.
    for (SymId o = m; o && chain.insert(o).second; o = db.sym_data(o).kind.overload_next()) {
      ProcDefId p = proc_def_of_method(db, o);
      if (!p)
        return {};
      if (proc_def_same_signature(db, p, signature))
        return o;
    }
  }
  return {};
}

SymId ty_default_property(Database &db, TyId ty) {
  if (!is_object(db, ty))
    return {};
  absl::flat_hash_set<TyId> seen;
  // Starts with the type itself, so a default property declared there takes precedence over an
  // inherited one.
  for (TyId t = ty; t && seen.insert(t).second; t = base_of(db, t))
    if (SymId p = db.object_def_data(ty_object_def(db, t)).default_property)
      return p;
  return {};
}

bool proc_def_same_signature(Database &db, ProcDefId a, ProcDefId b) {
  const ProcDef &x = db.proc_def_data(a);
  const ProcDef &y = db.proc_def_data(b);
  // Compares the number of parameters, the method kind and each parameter's type; the result type
  // plays no part, so two functions that differ only there have the same signature.
  if (x.params.size() != y.params.size() || x.kind != y.kind)
    return false;
  std::vector<SymId> xp = x.params, yp = y.params;
  for (size_t i = 0; i < xp.size(); ++i) {
    TyId p = xp[i] ? db.sym_ty(xp[i]) : TyId(), q = yp[i] ? db.sym_ty(yp[i]) : TyId();
    // A parameter without a type matches only another one without a type.
    if (p.is_null() != q.is_null() || (p && !ty_same_type(db, p, q)))
      return false;
  }
  return true;
}

bool ty_same_type(Database &db, TyId a, TyId b) { return same_type(db, a, b, 0); }

// ---- Query bodies ----

TyId queries::generic_instance_resolve::execute(Database &db, GenericInstanceId key) {
  return Resolution(db).resolve(key);
}

std::vector<SymId> queries::object_def_inherited_members::execute(Database &db, ObjectDefId def) {
  // Must be tested first: on a looping chain the query would end up asking for its own result.
  // Such chains are walked directly, with `open` to stop at a repeat; otherwise each base's list
  // comes from the query.
  if (base_chain_is_cyclic(db, def)) {
    absl::flat_hash_set<ObjectDefId> open;
    return inherited_members_in_cycle(db, def, open);
  }
  return inherited_members(db, def,
                           [&](ObjectDefId base) { return db.object_def_inherited_members(base); });
}

} // namespace kestrine::db

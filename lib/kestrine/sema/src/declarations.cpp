// The declaration operations of the first version of analysis: symbols with their kind,
// container and routine parameters, type ids handed out by name, the type sections'
// forward declarations and the routines waiting for their bodies.
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <string>

#include "builtin_names.h"
#include "kestrine/sema/sema.h"
#include "kestrine/utils/fatal.h"

namespace kestrine {

using sema_builtins::iequals;

namespace {
// Symbol kinds as `classify_name` reads them.
constexpr uint8_t kTypeKind = 0, kConstKind = 1, kOtherKind = 2;
// Type ids above the built-in ones.
constexpr Ty kFirstDeclaredTy = 0x10000;
constexpr Ty kUntypedTy = kFirstDeclaredTy - 1;

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
} // namespace

struct Sema::DeclState {
  struct SymInfo {
    std::string name;
    DeclKind kind = DeclKind::Var;
    uint8_t extra = 0;
    Ty ty = 0;
    Ty container = 0; ///< the structured type it is a member of
  };
  struct RoutineInfo {
    Sym sym = 0;
    std::vector<Ty> params;
    Ty result = 0;
    bool abstract = false;
  };
  struct Forward {
    Sym sym;
    std::string name;
    uint32_t arity;
  };
  struct Group {
    std::vector<Forward> forwards;
    std::vector<Sym> pending;
    bool cursor = false;
  };
  absl::flat_hash_map<Sym, SymInfo> syms;
  absl::flat_hash_map<Ty, Sym> owners;
  absl::flat_hash_map<Ty, RoutineInfo> routines;
  absl::flat_hash_set<Ty> structured;
  absl::flat_hash_map<std::string, Ty> named_types;
  absl::flat_hash_set<Sym> seen;
  std::vector<Group> groups;
  Ty next_ty = kFirstDeclaredTy;

  Ty new_ty(Sym owner) {
    Ty t = next_ty++;
    if (owner != 0) {
      owners[t] = owner;
      auto it = syms.find(owner);
      if (it != syms.end()) it->second.ty = t;
    }
    return t;
  }
};

Sema::DeclState& Sema::decl() {
  if (!decl_) decl_ = std::make_shared<DeclState>();
  return *decl_;
}

Sym Sema::declare(const DeclAttributes& prelude, const ParsedIdent& name, DeclKind kind, uint8_t extra) {
  (void)prelude;
  uint8_t code = kind == DeclKind::Type || kind == DeclKind::TypeParam ? kTypeKind
                 : kind == DeclKind::Const || kind == DeclKind::EnumMember ? kConstKind
                                                                            : kOtherKind;
  Sym sym = new_sym(std::string(name.name.view()), code);
  decl().syms[sym] = {std::string(name.name.view()), kind, extra, 0, current_type()};
  return sym;
}

void Sema::set_sym_ty(Sym sym, Ty ty) {
  auto& d = decl();
  auto it = d.syms.find(sym);
  if (it == d.syms.end()) return;
  it->second.ty = ty;
}

void Sema::set_constant_value(Sym, const TypedExpr&) {}
Ty Sema::builtin_type_a() { return kUntypedTy; }
Ty Sema::builtin_type_b() { return sema_builtins::kString; }
Ty Sema::builtin_type_c() { return sema_builtins::kFile; }

void Sema::begin_type_section(SourcePos) { decl().groups.emplace_back(); }

bool Sema::end_type_section() {
  auto& d = decl();
  if (d.groups.empty()) return false;
  bool cursor = d.groups.back().cursor;
  d.groups.pop_back();
  return cursor;
}

Sym Sema::complete_forward_type(const DeclAttributes&, const ParsedIdent& name, uint32_t arity) {
  auto& d = decl();
  if (d.groups.empty()) fatal("Expect type section");
  auto& forwards = d.groups.back().forwards;
  for (auto it = forwards.begin(); it != forwards.end(); ++it) {
    if (it->arity == arity && iequals(it->name, name.name.view())) {
      Sym sym = it->sym;
      forwards.erase(it);
      return sym;
    }
  }
  return 0;
}

Ty Sema::add_to_decl_group(Sym sym, uint8_t forward_kind) {
  auto& d = decl();
  if (d.groups.empty()) fatal("Expect type section");
  auto it = d.syms.find(sym);
  std::string name = it != d.syms.end() ? it->second.name : std::string();
  d.groups.back().forwards.push_back({sym, std::move(name), 0});
  return sym_type(sym, forward_kind == 2   ? ObjectKind::Interface
                       : forward_kind == 3 ? ObjectKind::DispInterface
                                           : ObjectKind::Class);
}

bool Sema::decl_group_has(Sym sym) const {
  const DeclState* d = decl_if();
  if (!d || d->groups.empty()) return false;
  for (Sym s : d->groups.back().pending)
    if (s == sym) return true;
  return false;
}

void Sema::mark_decl_group(Sym) {
  if (!decl().groups.empty()) decl().groups.back().cursor = true;
}

Ty Sema::forward_type_ref(Sym declaring, std::string_view) {
  auto& d = decl();
  if (!d.groups.empty()) d.groups.back().pending.push_back(declaring);
  return d.new_ty(0);
}

Ty Sema::find_scope_type(std::string_view) const { return 0; }
Sym Sema::complete_type_name(std::string_view, bool) { return 0; }
bool Sema::is_enclosing_type(Sym) const { return false; }

void Sema::declare_type_params(Sym, const std::vector<GenericParamGroupDecl>& groups) {
  declare_scope_type_params(groups);
}

void Sema::declare_scope_type_params(const std::vector<GenericParamGroupDecl>& groups) {
  uint8_t ordinal = 0;
  for (const auto& g : groups)
    for (const auto& p : g.params) declare(p.prelude, p.name, DeclKind::TypeParam, ordinal++);
}

Ty Sema::resolve_type_name(Ty prefix, std::string_view name, std::span<const Ty> type_args, bool) {
  // The same written name gives the same id, so that signatures compare.
  if (prefix == 0 && type_args.empty())
    if (auto t = sema_builtins::type_named(name)) return *t;
  std::string key = std::to_string(prefix) + ':' + folded(name);
  for (Ty a : type_args) key += ',' + std::to_string(a);
  auto& d = decl();
  auto [it, inserted] = d.named_types.try_emplace(key, 0);
  if (inserted) it->second = d.new_ty(0);
  return it->second;
}

Ty Sema::intern_type_args(std::span<const Ty> types) {
  std::string key = "<";
  for (Ty a : types) key += std::to_string(a) + ',';
  auto& d = decl();
  auto [it, inserted] = d.named_types.try_emplace(key, 0);
  if (inserted) it->second = d.new_ty(0);
  return it->second;
}

Ty Sema::new_pointer_type(Sym sym, Ty) { return decl().new_ty(sym); }
Ty Sema::new_file_type(Sym sym, Ty) { return decl().new_ty(sym); }
Ty Sema::new_set_type(Sym sym, Ty) { return decl().new_ty(sym); }
Ty Sema::new_array_type(Sym sym, Ty, Ty) { return decl().new_ty(sym); }
Ty Sema::new_dynamic_array_type(Sym sym, Ty) { return decl().new_ty(sym); }
Ty Sema::new_open_array_type(Ty) { return decl().new_ty(0); }
Ty Sema::new_array_of_const_type() { return decl().new_ty(0); }
Ty Sema::new_short_string_type(Sym sym, const TypedExpr&) { return decl().new_ty(sym); }
Ty Sema::new_subrange_type(Sym sym, const TypedExpr&, const TypedExpr&) { return decl().new_ty(sym); }
Ty Sema::new_enum_type(Sym sym, uint8_t) { return decl().new_ty(sym); }
Ty Sema::new_error_type(Sym sym) { return decl().new_ty(sym); }
void Sema::set_enum_value(Sym, int64_t) {}
void Sema::declare_in_enclosing_scope(Sym, TextSpan) {}

Ty Sema::sym_type(Sym sym, ObjectKind) {
  auto& d = decl();
  if (sym != 0) {
    auto it = d.syms.find(sym);
    if (it != d.syms.end() && it->second.ty != 0 && d.structured.contains(it->second.ty)) return it->second.ty;
  }
  Ty t = d.new_ty(sym);
  d.structured.insert(t);
  return t;
}

void Sema::set_implicit_base() {}
void Sema::set_object_flag(uint8_t) {}
void Sema::set_object_base(Ty) {}
void Sema::set_object_interfaces(std::vector<Ty>) {}
void Sema::set_helper_target(Ty) {}
Ty Sema::set_class_ref_type(Sym sym, Ty) { return decl().new_ty(sym); }
Ty Sema::declare_type_copy(Sym sym, Ty) { return decl().new_ty(sym); }
Ty Sema::declare_code_page_string(Sym sym, Ty, const std::optional<ConstValue>&) { return decl().new_ty(sym); }

Sym Sema::declare_invoke_method(Sym, bool is_function) {
  ParsedIdent name;
  name.name = compact_text::CompactText("Invoke");
  return declare({}, name, DeclKind::Method,
                 static_cast<uint8_t>(is_function ? MethodKind::Function : MethodKind::Procedure));
}

Ty Sema::declare_method(Sym sym, const RoutineSignature& signature) {
  auto& d = decl();
  Ty t = d.new_ty(sym);
  DeclState::RoutineInfo info{sym, {}, signature.result, (signature.proc_flags & (1u << 5)) != 0};
  if (signature.params)
    for (const ParamDecl& p : *signature.params) info.params.push_back(p.ty);
  d.routines[t] = std::move(info);
  return t;
}

bool Sema::is_abstract_routine(Ty routine) const {
  const DeclState* d = decl_if();
  if (!d) return false;
  auto it = d->routines.find(routine);
  return it != d->routines.end() && it->second.abstract;
}

void Sema::set_visibility(Visibility) {}
void Sema::set_property_signature(Sym property, const std::vector<ParamDecl>&, Ty ty) { set_sym_ty(property, ty); }
void Sema::set_default_property(Sym) {}
void Sema::add_method_resolution(Ty, std::string_view, std::string_view) {}

Sym Sema::lookup_in_current_type(std::string_view name) const {
  const DeclState* d = decl_if();
  Ty container = current_type();
  if (!d || container == 0) return 0;
  for (const auto& [sym, info] : d->syms)
    if (info.container == container && iequals(info.name, name)) return sym;
  return 0;
}

Sym Sema::lookup_routine_name(Ty container, std::string_view name, uint32_t arity) const {
  (void)arity;
  const DeclState* d = decl_if();
  if (!d) return 0;
  // The latest declaration wins; only this unit's own symbols are searched.
  Sym best = 0;
  for (const auto& [sym, info] : d->syms) {
    if (info.container != container || !iequals(info.name, name)) continue;
    if (info.kind != DeclKind::Method && info.kind != DeclKind::Type) continue;
    if (sym > best) best = sym;
  }
  return best;
}

Ty Sema::member_container(Sym sym) const {
  const DeclState* d = decl_if();
  if (!d) return 0;
  auto it = d->syms.find(sym);
  if (it == d->syms.end() || it->second.kind != DeclKind::Type) return 0;
  return d->structured.contains(it->second.ty) ? it->second.ty : 0;
}

Ty Sema::match_declared_routine(Sym sym, const RoutineSignature& signature) const {
  const DeclState* d = decl_if();
  if (!d) return 0;
  auto found = d->syms.find(sym);
  if (found == d->syms.end() || found->second.kind != DeclKind::Method) return 0;
  const auto& target = found->second;
  std::vector<Ty> params;
  if (signature.params)
    for (const ParamDecl& p : *signature.params) params.push_back(p.ty);
  for (const auto& [ty, routine] : d->routines) {
    auto s = d->syms.find(routine.sym);
    if (s == d->syms.end() || s->second.container != target.container || !iequals(s->second.name, target.name))
      continue;
    // A heading without a parameter list or result type matches any declaration.
    if (!signature.params && signature.result == 0) return ty;
    if (routine.params != params) continue;
    if (signature.result != 0 && routine.result != signature.result) continue;
    return ty;
  }
  return 0;
}

void Sema::record_param_locations(Ty, const RoutineSignature&) {}

Sym Sema::type_owner(Ty ty) const {
  const DeclState* d = decl_if();
  if (!d) return 0;
  auto it = d->owners.find(ty);
  return it == d->owners.end() ? 0 : it->second;
}

void Sema::insert_seen_id(Sym sym) { decl().seen.insert(sym); }
void Sema::remove_seen_id(Sym sym) { decl().seen.erase(sym); }
bool Sema::is_seen_id(Sym sym) const { return decl_if() && decl_if()->seen.contains(sym); }

AttributeValue Sema::make_attribute(Ty ty, std::vector<AttributeArg> args) { return {ty, std::move(args)}; }
AttributeArg Sema::make_attribute_arg(const TypedExpr& value) { return {value.value, value.ty}; }

} // namespace kestrine

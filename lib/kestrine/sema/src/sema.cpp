/*
 * Keeps the state of one unit while it is parsed: a stack of scopes, a source map, the diagnostics
 * and the symbol under the cursor. The constructor opens the unit scope and loads the built-in
 * types of System, and declarations and name lookups then work on the scope stack, with System as
 * the last place searched. Lasting facts about the unit go into the database record, while what
 * the caller needs afterwards gathers in `results_`, and some facts go to both. Scopes must be
 * pushed and popped in pairs, and `finish` ends the object's useful life by moving the results and
 * the source map out.
 */
#include "kestrine/db/inheritance.h"
#include "kestrine/db/model.h"
#include "kestrine/db/parse_queries.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/source_text.h"
#include "kestrine/sema/sema.h"

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "builtin_names.h"
#include "kestrine/sema/name_lookup.h"
#include "kestrine/sema/system_builtins.h"
#include "kestrine/sema/unit_names.h"
#include "kestrine/sema/system_unit.h"
#include "kestrine/platform/windows_path.h"
#include "kestrine/source/line_map.h"
#include "support/fatal.h"
#include "support/log.h"
#include "sema_internal.h"
#include "support/ascii.h"

namespace kestrine {

using namespace sema_builtins;
namespace t = kestrine::types;

namespace {
constexpr std::string_view kSemaTarget = "kestrine_sema";
} // namespace

std::string FileLocation::display() const {
  return fmt::format("{}:{}:{}", path, line + 1, column + 1);
}

// `scopes_` starts with the unit scope, which `pop_scope` refuses to remove, so the stack is not
// empty between calls and `scopes_.back()` can be used without a check.
Sema::Sema(db::Database &db, db::UnitId unit, bool module, const types::CompilerOptions &options,
           std::vector<std::string> include_dirs)
    : db_(&db), unit_(unit), module_(module), options_(options),
      include_dirs_(std::move(include_dirs)) {
  const db::Unit &record = db.unit_data(unit);
  db::UnitInfo info = db.unit_info_data(record.info);
  package_ = info.package;
  file_ = SourceFile{info.source.file.as_u32()};
  source_map_ = std::make_shared<SourceMap>(file_);
  unit_sym_ = record.sym.as_u32();
  scopes_.emplace_back(sema::UnitScope{unit, {}, sema::HelperMap{unit}});
  if (module)
    intf_ = db.unit_intf(unit);
  // This must come last: it reads `unit_`, `module_`, `package_` and, for the System unit itself,
  // `intf_`.
  load_system();
}
Sema::~Sema() = default;
Sema::Sema(Sema &&) noexcept = default;
Sema &Sema::operator=(Sema &&) noexcept = default;

// There are three outcomes. System's own module pass reads the types its interface already
// declared, System's other pass declares them itself, and any other unit asks the package for
// System and takes the types and TObject from there. In the two System cases `system_` and
// `tobject_` are not set here.
void Sema::load_system() {
  db::UnitInfo info = db_->unit_info_data(db_->unit_data(unit_).info);
  if (db::is_system_unit_name(info.name.view())) {
    if (module_) {
      builtin_tys_ = db_->unit_builtin_types(intf_).types;
    } else {
      builtin_tys_ =
          declare_system_unit(*db_, unit_, options_.compiler_version, options_.platform, true);
    }
  } else {
    db::UnitInfoId system = db_->package_resolve_unit(
        db_->intern_unit_ref(db::UnitRef{db::CompactText("System"), package_}));
    // This test has to stand before the request for the unit below, which would otherwise ask for
    // a unit whose parse is still active. After the early return `system_` stays null, so
    // `fold_type` yields null types and `find_name` has no System to fall back on.
    if (db::unit_parse_active(*db_, system))
      return; // System is parsed below this unit
    system_ = db_->unit(system);
    builtin_tys_ = db_->unit_builtin_types(system_).types;
    tobject_ = db_->unit_special_types(system_)[static_cast<uint8_t>(t::SpecialType::TObject)];
  }
}

// TObject is not part of the built-in list and has an entry number of its own. An entry past the
// end of the list gives a null type, which is also what every list entry gives while the list is
// empty.
db::TyId Sema::fold_type(uint8_t entry) const {
  if (entry == kTObjectEntry)
    return tobject_;
  return entry < builtin_tys_.size() ? builtin_tys_[entry] : db::TyId();
}

// ---- files -------------------------------------------------------------------------

std::string_view Sema::file_text(SourceFile file) {
  // An unreadable file and an empty one look the same here; callers that must tell them apart use
  // `source_text`.
  return source_text(file).value_or(std::string_view());
}

// Remembers the last answer, including a failed read, because positions are often resolved in the
// same file many times in a row. The answer holds for one database run only, since the text may
// differ in the next, and with no active run (0) the database is asked each time.
std::optional<std::string_view> Sema::source_text(SourceFile file) {
  if (file.id == 0)
    return std::nullopt;
  const uint64_t run = db_->runtime().local_state().active_run();
  if (run != 0 && last_text_.run == run && last_text_.file.id == file.id)
    return last_text_.text;
  db::SourceFileId id = db::SourceFileId::from_u32(file.id);
  const std::string &text = db_->source_file_text(id);
  // The database reads a file it cannot read (missing, a pipe, a device) as ""; an empty
  // text is only a text when the file is a regular one. Asking never waits on a pipe.
  std::optional<std::string_view> read(text);
  if (text.empty() && !db::source_file_problem(*db_, id).empty())
    read = std::nullopt;
  last_text_ = {run, file, read};
  return read;
}

std::string Sema::file_path(SourceFile file) const {
  if (file.id == 0)
    return {};
  return db_->source_file_path(db::SourceFileId::from_u32(file.id));
}

// The package's own search comes first, then the include directories in their given order, and the
// first hit wins. When nothing matches, the result has id 0, which the other file methods treat as
// no file.
SourceFile Sema::resolve_include_file(std::string_view path, SourceFile including) {
  db::SourceFileId file =
      db::resolve_include_file(*db_, package_, path, db::SourceFileId::from_u32(including.id));
  for (size_t i = 0; !file && i < include_dirs_.size(); ++i)
    if (Result<db::SourceFileId> found =
            db_->source_file_for_path(platform::join_windows_path(include_dirs_[i], path)))
      file = *found;
  return {file.as_u32()};
}

std::optional<SourcePos> Sema::add_include_region(SourceFile file, uint64_t length,
                                                  SourcePos directive, uint32_t directive_length) {
  auto start = source_map_->add_region(file, length, directive, directive_length);
  if (!start)
    return std::nullopt;
  return *start;
}

// Position 0 means no position and gives the start of the main file, shown as 1:1. Otherwise the
// source map turns the position into a file and an offset, so a place inside an include is
// reported in the included file.
FileLocation Sema::file_location(SourcePos pos) {
  if (pos == 0)
    return {file_path(file_), 0, 0};
  FileOffset at = source_map_->resolve_offset(pos);
  const LineMap *map = nullptr;
  for (const auto &[file, lines] : line_maps_)
    if (file == at.file)
      map = &lines;
  // A line map is built the first time a location in its file is needed and kept for later calls.
  // The pointer goes into `line_maps_`, so it must not be held across another insertion.
  if (!map)
    map = &line_maps_.emplace_back(at.file, LineMap(file_text(at.file))).second;
  LineCol lc = map->line_col(at.offset);
  return {file_path(at.file), lc.line, lc.column};
}

std::string Sema::range_text(SourcePos start, uint32_t length) {
  return std::string(range_view(start, length));
}

// The view borrows the file's text; `range_text` makes a copy for callers that keep it. The length
// is cut at the end of the file: offset 10 and length 5 in a text of 12 characters give 2
// characters.
std::string_view Sema::range_view(SourcePos start, uint32_t length) {
  if (start == 0)
    return {};
  FileOffset at = source_map_->resolve_offset(start);
  std::string_view text = file_text(at.file);
  // `substr` throws when the offset lies past the end, which can happen when the file could not be
  // read and its text is therefore empty.
  if (at.offset > text.size())
    return {};
  return text.substr(at.offset, length);
}

void Sema::report_diagnostic(SourcePos start, uint32_t length, types::DiagnosticKind diagnostic) {
  results_.diagnostics.push_back({start, length, std::move(diagnostic), DiagnosticOrigin::Syntax});
}

// Goes into the same list as the syntax diagnostics, in order of reporting, and only the origin
// differs. The location is worked out just for the log, so the cost of a line map is not paid when
// logging is off.
void Sema::report_semantic(SourcePos start, uint32_t length, const types::DiagnosticKind &kind) {
  if (log_enabled(Level::Info, kSemaTarget)) {
    FileLocation at = file_location(start);
    log::info(kSemaTarget, "[Error] {}: {}", at.display(), kind.message());
  }
  results_.diagnostics.push_back({start, length, kind, DiagnosticOrigin::Semantic});
}

// ---- scopes ------------------------------------------------------------------------

types::TyId scope_record_ty(db::Database &db, const sema::SemaScope &scope) {
  // A scope that stands for no type, such as the one holding type parameters, gives a null type.
  if (auto *u = std::get_if<sema::UnitScope>(&scope))
    return db.unit_ty(u->unit);
  if (auto *o = std::get_if<sema::ObjectScope>(&scope))
    return o->ty;
  if (auto *e = std::get_if<sema::EnumScope>(&scope))
    return e->ty;
  if (auto *c = std::get_if<sema::WithContainerScope>(&scope))
    return c->ty;
  if (auto *l = std::get_if<sema::LocalScope>(&scope))
    return l->proc_ty;
  return {};
}

// With and Block requests add no entry to the stack; they open a block inside the local scope on
// top. The other kinds push one entry. `pop_scope` undoes either form, so each push that took
// effect needs exactly one pop.
void Sema::push_scope(ScopeRequest request) {
  using K = ScopeRequest::Kind;
  db::Database &db = *db_;
  db::TyId ty = db::TyId::from_u32(request.ty);
  if (request.kind == K::With || request.kind == K::Block) {
    auto *top = std::get_if<sema::LocalScope>(&scopes_.back());
    // A with statement or a block only makes sense inside a routine, so any other scope on top is
    // a fatal error and not a diagnostic.
    if (!top)
      fatal("Expect local scope for with/block scope");
    top->open_block(request.kind == K::With ? ty : db::TyId());
    return;
  }
  switch (request.kind) {
  case K::TypeMembers:
    // The scope saves the current visibility before it is reset to Public, so members of a nested
    // type start afresh and `pop_scope` can give the outer type its visibility back. A null type
    // gets a scope without a definition.
    scopes_.emplace_back(
        sema::ObjectScope{ty, ty ? db::ty_object_def(db, ty) : db::ObjectDefId(), visibility_});
    visibility_ = t::Visibility::Public;
    return;
  case K::EnumMembers:
    scopes_.emplace_back(sema::EnumScope{ty, ty ? db::ty_enum_def(db, ty) : db::EnumDefId()});
    return;
  case K::WithTypeParams: scopes_.emplace_back(sema::WithTypeParamsScope{}); return;
  case K::WithContainer: scopes_.emplace_back(sema::WithContainerScope{ty}); return;
  // Makes a procedure symbol with an empty signature, then leaves the switch to share the code for
  // local scopes below. The type must be declared first because that code reads the routine's
  // symbol from it.
  case K::PseudoRoutine: {
    Sym sym = new_db_sym(request.name, t::SymKind::method(t::MethodKind::Procedure),
                         t::Visibility::Public);
    db.sym_data_for_update(db::SymId::from_u32(sym)).flags |= (1u << 10) | (1u << 11);
    ty = db::TyId::from_u32(declare_method(sym, RoutineSignature{}));
    break;
  }
  case K::Local: break;
  default: return;
  }
  // With a null type the scope is pushed empty: there is no Self, Result or parameter to enter.
  sema::LocalScope scope{ty};
  if (ty) {
    // Self of a method, Result of a function, then the parameters are the first locals.
    db::SymId routine = db.ty_data(ty).sym;
    db::SymId owner = routine ? db.sym_data(routine).parent : db::SymId();
    t::SymFlags flags = module_ ? 0 : 1;
    auto local = [&](std::string_view name, t::SymKind kind, db::TyId local_ty) {
      db::SymId sym =
          db::new_sym(db, name, std::move(kind), t::Visibility::Public, flags, {}, routine);
      db.set_sym_ty(sym, local_ty); // a record of an earlier run keeps no stale type
      scope.insert(name, sym);
    };
    // Self exists only when the routine's parent symbol is a type that already has its type set,
    // so a plain routine, whose parent is no type, gets none.
    if (owner && db.sym_data(owner).kind.is_type())
      if (db::TyId self = db.sym_ty(owner)) {
        scope.self_ty = self;
        local("Self", t::SymKind::param(t::ParamModifier::None), self);
      }
    if (auto def = db::ty_proc_def(db, ty)) {
      const t::ProcDef &proc = db.proc_def_data(def);
      // A constructor gets no Result variable even when its definition carries a result type.
      if (proc.result && proc.kind != t::MethodKind::Constructor)
        local("Result", t::SymKind::simple(t::SymKind::Tag::Var), proc.result);
      std::vector<db::SymId> params = proc.params;
      for (db::SymId p : params)
        scope.insert(db::sym_name(db, p), p);
    }
  }
  scopes_.emplace_back(std::move(scope));
}

// Open blocks of a local scope are closed first, one per call. A routine scope with two blocks
// open therefore takes three calls: two lower the depth to 0 and the third removes the scope.
void Sema::pop_scope() {
  sema::SemaScope &top = scopes_.back();
  if (auto *local = std::get_if<sema::LocalScope>(&top); local && local->depth > 0) {
    local->close_block();
    return;
  }
  if (scopes_.size() == 1)
    fatal("Cannot end global scope");
  // `object` points into the top entry, so the visibility must be read before that entry is
  // removed.
  if (auto *object = std::get_if<sema::ObjectScope>(&top))
    visibility_ = object->old_vis;
  scopes_.pop_back();
}

// Stays true inside with statements and blocks, as these live within the local scope. It is false
// in a type declared inside a routine, because only the top entry is looked at.
bool Sema::in_routine_scope() const {
  return std::holds_alternative<sema::LocalScope>(scopes_.back());
}

sema::SemaScope &Sema::decl_scope() { return scopes_.back(); }

// ---- lookup ------------------------------------------------------------------------

Sym Sema::lookup_member(Ty container, std::string_view name, uint8_t arity) const {
  db::Database &db = *db_;
  absl::flat_hash_set<uint32_t> seen;
  db::TyId ty = db::TyId::from_u32(container);
  // Each turn moves to another type: the base of an object, the class behind a class reference, or
  // the type a generic instance was found as. Broken code can make a class its own ancestor, so a
  // type seen before ends the search with 0.
  while (ty && seen.insert(ty.as_u32()).second) {
    const t::TyData &data = db.ty_data(ty).data;
    if (auto *obj = data.get<t::TyData::Object>()) {
      const t::ObjectDef &def = db.object_def_data(obj->def);
      // The type's own members are tried before its base, so a redeclared member hides the
      // inherited one.
      if (db::SymId s = def.members.get(name, arity))
        return s.as_u32();
      ty = def.base;
    } else if (auto *ord = data.get<t::TyData::Ordinal>()) {
      if (!ord->enum_def || ord->sub != 1)
        return 0;
      return db.enum_def_data(ord->enum_def).members.get(name, arity).as_u32();
    } else if (auto *u = data.get<t::TyData::Unit>()) {
      return db.unit_data(u->unit).decls.get(name, arity).as_u32();
    } else if (data.get<t::TyData::GenericInstance>()) {
      // A reference by name: the symbol it was found as, when it was.
      db::SymId owner = db.ty_data(ty).sym;
      ty = owner ? db.sym_ty(owner) : db::TyId();
    } else if (auto *ref = data.get<t::TyData::ClassRef>()) {
      ty = ref->class_ty;
    } else {
      return 0;
    }
  }
  return 0;
}

// The scopes are searched first, and System's symbol table is tried only for an unqualified name
// they did not hold. Declarations in the unit can thus hide those of System. A lookup that starts
// in a given type gets no such fallback.
sema::LookupResult Sema::find_name(db::TyId start, std::string_view name, uint8_t arity,
                                   sema::LookupFlags flags) const {
  sema::LookupResult found = sema::lookup_name(*db_, scopes_, start, name, arity, flags);
  if (found.found || start || !system_)
    return found;
  db::SymId sym = db_->unit_data(system_).symbol_table.get(name, arity);
  // A request for types only must not be answered with a routine or variable of System, so the
  // failed result is returned instead.
  if (!sym ||
      (sema::has(flags, sema::LookupFlags::TypesOnly) && !db_->sym_data(sym).kind.is_type_like()))
    return found;
  return sema::LookupResult{db_->unit_ty(system_), sym, true, true};
}

Sym Sema::lookup(std::string_view name, uint8_t arity) const {
  sema::LookupResult found = find_name({}, name, arity, sema::LookupFlags::SearchUses);
  return found.found ? found.sym.as_u32() : 0;
}

// Returns 0 for a type or type parameter, 1 for a constant and 2 for everything else, unknown
// names included. A declared symbol decides before the built-in names do: a variable named like a
// built-in type gives 2, not 0.
uint8_t Sema::classify_name(std::string_view name) const {
  if (Sym s = lookup(name)) {
    const t::SymKind &kind = db_->sym_data(db::SymId::from_u32(s)).kind;
    if (kind.tag == t::SymKind::Tag::Type || kind.tag == t::SymKind::Tag::TypeParam)
      return 0;
    if (kind.tag == t::SymKind::Tag::Constant)
      return 1;
    return 2;
  }
  if (type_named(name))
    return 0;
  if (is_constant_name(name))
    return 1;
  return 2;
}

// ---- unit structure ----------------------------------------------------------------

void Sema::add_implicit_uses() {
  // System uses nothing implicitly, SysInit uses only System, and every other unit uses System and
  // then SysInit. Without these exceptions the two units would use themselves.
  std::string_view own = db_->unit_info_data(db_->unit_data(unit_).info).name.view();
  if (db::is_system_unit_name(own))
    return;
  use_unit(db::CompactText("System"), {});
  if (!db::is_sysinit_unit_name(own))
    use_unit(db::CompactText("SysInit"), {});
}

Sym Sema::declare_unit_heading(HeadingKind kind, const QualifiedIdent &name, SourcePos doc_start,
                               uint32_t doc_length) {
  std::string_view text = name.value_text.view();
  // The length is unsigned, so a range that ends before it starts would wrap to a huge number; it
  // becomes 0 instead.
  uint32_t length = name.range.end >= name.range.start ? name.range.end - name.range.start : 0;
  // A span start of 0 means the name's range has no place in a single file. The length is then 0,
  // and the location recorded below falls back to the start of the range with an empty name.
  TextSpan span = source_map_->range_to_span(name.range);
  if (span.start == 0)
    length = 0;
  // Indexed by the value of `HeadingKind`, so the words must keep the order of its enumerators.
  // The third kind has no word, and its label begins with a space.
  static constexpr std::string_view kWords[] = {"unit", "program", "", "package"};
  std::string label = fmt::format("{} {}", kWords[static_cast<uint8_t>(kind)], text);
  results_.named_locations.push_back({label, name.range.start, length});
  db::MainSourceKind source_kind = db_->unit_info_data(db_->unit_data(unit_).info).source.kind;
  db::Unit &record = db_->unit_data_for_update(unit_);
  record.decl_locations.push_named(db::LocName::header(source_kind, db::CompactText(text)),
                                   name.range.start, name.range.start + length,
                                   span.start != 0 ? span.start : name.range.start,
                                   span.start != 0 ? span.length : 0);
  if (doc_start != 0)
    record.doc_comments.insert_or_assign(db::SymId::from_u32(unit_sym_),
                                         SourceRange{doc_start, doc_start + doc_length});
  sema::register_unit_name(*db_, unit_, text, db_->unit_data(unit_).info, module_);
  if (name.kibitz)
    kibitz_.sym = unit_sym_;
  results_.unit_name = std::string(text);
  return unit_sym_;
}

// Flags are only added, never cleared. The unit's own flags are copied to the results as well, so
// they must be changed through this method for the two to agree.
void Sema::add_sym_flags(Sym sym, uint16_t mask) {
  if (sym == 0)
    return;
  db::Sym &s = db_->sym_data_for_update(db::SymId::from_u32(sym));
  s.flags |= mask;
  if (sym == unit_sym_)
    results_.unit_flags = s.flags;
  keep_deprecation_message(sym, mask);
}

// Call this before the flags are added: `add_sym_flags` stores the remembered message with the
// symbol. The old message is dropped first, so a directive without a constant string does not
// inherit the text of an earlier one.
void Sema::note_deprecation(const std::optional<sema::ExprValue> &message) {
  deprecation_message_.reset();
  if (message && message->value && message->value->kind() == types::ConstValue::Kind::String)
    deprecation_message_ = message->value->as_string();
}

void Sema::keep_deprecation_message(Sym sym, uint16_t flags) {
  if (sym == 0 || !(flags & types::kSymDeprecated) || !deprecation_message_)
    return;
  db_->unit_data_for_update(unit_).deprecation_messages.insert_or_assign(db::SymId::from_u32(sym),
                                                                         *deprecation_message_);
}

// The results receive every location, even for symbol 0, but the database record is keyed by
// symbol and so takes only real ones.
void Sema::record_sym_location(Sym sym, SourcePos start, SourcePos end, SourcePos name_start,
                               uint32_t name_length) {
  results_.sym_locations.push_back({sym, start, end, name_start, name_length});
  if (sym != 0)
    db_->unit_data_for_update(unit_).decl_locations.push_keyed(db::SymId::from_u32(sym), start, end,
                                                               name_start, name_length);
}

// The section names listed here are stored as bare tags and any other name as text, so a caller
// must spell a section exactly as below to get its tag.
void Sema::record_named_location(std::string name, SourcePos start, uint32_t length) {
  using Tag = db::LocName::Tag;
  db::LocName loc = name == "interface section"        ? db::LocName::of(Tag::InterfaceSection)
                    : name == "implementation section" ? db::LocName::of(Tag::ImplementationSection)
                    : name == "initialization section" ? db::LocName::of(Tag::InitializationSection)
                    : name == "finalization section"   ? db::LocName::of(Tag::FinalizationSection)
                    : name == "requires"               ? db::LocName::of(Tag::Requires)
                                                       : db::LocName::text(Tag::OwnedName, name);
  db_->unit_data_for_update(unit_).decl_locations.push_named(std::move(loc), start, start + length,
                                                             start, length);
  // `name` is moved here and must not be read afterwards.
  results_.named_locations.push_back({std::move(name), start, length});
}

db::UnitId Sema::use_unit(const compact_text::CompactText &name, SourcePos at) {
  db::Database &db = *db_;
  db::UnitInfoId info = db.package_resolve_unit(db.intern_unit_ref(db::UnitRef{name, package_}));
  // A unit whose interface is being parsed further up uses this one in its interface: a
  // cycle the compiler rejects. The unit counts as missing here.
  if (!module_ && db::unit_parse_active(db, info)) {
    report_semantic(at, static_cast<uint32_t>(name.size()),
                    types::DiagnosticKind::CircularUnitReference(name.str()));
    return {};
  }
  db::UnitId used = db.unit(info);
  sema::add_used_unit(db, unit_, name.view(), info, module_);
  return used;
}

void Sema::import_used_unit(const QualifiedIdent &name) {
  std::string_view own = db_->unit_info_data(db_->unit_data(unit_).info).name.view();
  // Unit names ignore case, so a unit that lists itself in any spelling is skipped.
  if (ascii_iequals(name.value_text.view(), own))
    return;
  // Recorded before the unit is resolved, so the list also contains a unit that `use_unit` then
  // rejects as circular.
  results_.imported_units.emplace_back(name.value_text.view());
  db::UnitId used = use_unit(name.value_text, name.range.start);
  if (name.kibitz && used)
    kibitz_.sym = db_->unit_data(used).sym.as_u32();
}

// Only notes the entry for the results and loads no unit. Backslashes in the path become slashes:
// ..\lib\a.pas is kept as ../lib/a.pas.
void Sema::add_uses_entry(const QualifiedIdent &name, std::optional<std::string> path) {
  if (path)
    for (char &c : *path)
      if (c == '\\')
        c = '/';
  results_.uses.push_back({std::string(name.value_text.view()), name.range, std::move(path)});
  if (name.kibitz)
    kibitz_.main_used_unit = name;
}

void Sema::resolve_uses_list() {}

void Sema::add_required_package(const QualifiedIdent &name) {
  results_.required_packages.emplace_back(name.value_text.view());
}

// ---- code completion ---------------------------------------------------------------

namespace {
// Property override chains of broken code can loop: a walk stops after this many steps.
constexpr int kMaxOverrideSteps = 64;

/// The symbol of the type a symbol stands for in a request for its type: a method's
/// result type, any other symbol's own type, the generic instance resolved; null when
/// there is none.
db::SymId type_target(db::Database &db, db::SymId s) {
  // An overriding property may leave out its type, so the walk goes to the earliest property it
  // overrides and reads the type there. It also stops when a property names itself as overridden.
  if (db.sym_data(s).kind.tag == t::SymKind::Tag::Property &&
      (db.sym_data(s).flags & t::kSymOverride)) {
    int steps = 0;
    for (db::SymId o = db::sym_overridden_member(db, s); o && o != s && steps < kMaxOverrideSteps;
         o = db::sym_overridden_member(db, o), ++steps)
      s = o;
  }
  db::TyId ty;
  if (db.sym_data(s).kind.tag == t::SymKind::Tag::Method) {
    db::TyId routine = db::sym_method_ty(db, s);
    t::ProcDefId def = routine ? db::ty_proc_def(db, routine) : t::ProcDefId();
    // A method without a result, such as a procedure, leaves the type null, and so there is no
    // target.
    ty = def ? db.proc_def_data(def).result : db::TyId();
  } else {
    ty = db.sym_ty(s);
  }
  return ty ? db.ty_data(db::ty_resolve_instance(db, ty)).sym : db::SymId();
}
} // namespace

// In TypeDefinition mode a match replaces the cursor symbol with the symbol of its type. The
// answer is then false, and the cursor symbol 0, when the type has no symbol.
bool Sema::is_cursor_symbol(Sym sym, KibitzMode mode) {
  if (sym == 0 || sym != kibitz_.sym)
    return false;
  if (mode != KibitzMode::TypeDefinition)
    return true;
  kibitz_.sym = type_target(*db_, db::SymId::from_u32(sym)).as_u32();
  return kibitz_.sym != 0;
}

// An expression without a symbol leaves the cursor state as it was. In TypeDefinition mode a
// symbol without a type target clears it and returns false.
bool Sema::record_cursor_target(const sema::ExprValue &value, KibitzMode mode) {
  if (!value.sym)
    return false;
  db::SymId sym = value.sym;
  if (mode == KibitzMode::TypeDefinition) {
    db::SymId target = type_target(*db_, sym);
    kibitz_.sym = target.as_u32();
    kibitz_.expr_ty = target ? db_->sym_ty(target).as_u32() : 0;
    return target.as_u32() != 0;
  }
  kibitz_.sym = value.sym.as_u32();
  // A routine named at the cursor shows its own type, also where the name calls it (the
  // value's type is then the result's). A value whose type is its symbol's type merely
  // resolved shows the type as declared: a generic instance keeps its type arguments
  // (TBox<Integer>), which the resolved generic type need not list.
  db::TyId declared = db_->sym_ty(sym);
  bool as_declared = db_->sym_data(sym).kind.is_method() ||
                     (declared && value.ty && db::ty_resolve_instance(*db_, declared) == value.ty);
  kibitz_.expr_ty = (as_declared ? declared : value.ty).as_u32();
  return true;
}

// ---- statements --------------------------------------------------------------------

Sym Sema::declare_local_var(const DeclAttributes &prelude, const ParsedIdent &name) {
  return declare(prelude, name, DeclKind::Var);
}

void Sema::set_local_var_ty(Sym sym, Ty ty) { set_sym_ty(sym, ty); }

Ty Sema::local_var_ty(Sym sym) const {
  if (sym == 0)
    return 0;
  return db_->sym_ty(db::SymId::from_u32(sym)).as_u32();
}

std::string_view Sema::sym_name(Sym sym) const {
  return sym != 0 ? db::sym_name(*db_, db::SymId::from_u32(sym)) : std::string_view();
}

// A name at the cursor overwrites the cursor symbol even when the lookup fails, which sets it to
// 0.
Sym Sema::resolve_name(const ParsedIdent &name) {
  Sym sym = lookup(name.name.view());
  if (name.at_cursor)
    kibitz_.sym = sym;
  return sym;
}

// Drops the diagnostics reported after the list had `count` entries: with 5 entries and a count of
// 3, the last two go. A count at or above the size changes nothing.
void Sema::truncate_diagnostics(size_t count) {
  std::vector<ReportedDiagnostic> &list = results_.diagnostics;
  if (count < list.size())
    list.erase(list.begin() + static_cast<ptrdiff_t>(count), list.end());
}

// The kept regions are copied into a new map, so whoever shares the old one still sees all its
// regions.
void Sema::truncate_include_regions(size_t count) {
  std::span<const IncludeRegion> regions = source_map_->regions();
  if (count >= regions.size())
    return;
  // Positions are handed out in order, so adding the kept regions again gives them back.
  auto map = std::make_shared<SourceMap>(source_map_->main_file());
  for (size_t i = 0; i < count; ++i)
    (void)map->add_region(regions[i].file, regions[i].length, regions[i].directive_pos,
                          regions[i].directive_length);
  // `regions` views the old map's storage, so the map may be replaced only after the loop has read
  // it.
  source_map_ = std::move(map);
}

// Leaves the object without a source map, so positions can no longer be resolved through it.
SemaResults Sema::finish() && {
  SemaResults out = std::move(results_);
  out.source_map = std::move(source_map_);
  return out;
}

} // namespace kestrine

#include "kestrine/sema/sema.h"

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "builtin_names.h"
#include "kestrine/source/line_map.h"
#include "kestrine/syntax/literals.h"
#include "kestrine/utils/fatal.h"

namespace kestrine {

using namespace sema_builtins;

namespace {
enum SymKind : uint8_t { kTypeSym = 0, kConstSym = 1, kOtherSym = 2, kUnitSym = 3, kNamespaceSym = 4 };
}

struct Sema::Scope {
  ScopeRequest::Kind kind;
  Ty ty = 0;
  std::string name;
  uint32_t block_depth = 0;
  bool is_routine() const {
    return kind == ScopeRequest::Kind::Local || kind == ScopeRequest::Kind::PseudoRoutine;
  }
};

struct Sema::Symbol {
  std::string name;
  uint8_t kind = kOtherSym;
  uint16_t flags = 0;
  Ty ty = 0;
  bool hidden = false; ///< declared in a block that has closed
};

std::string FileLocation::display() const { return fmt::format("{}:{}:{}", path, line + 1, column + 1); }

Sema::Sema(SourceStore& sources, SourceFile file, CompilerOptions options)
    : sources_(&sources), file_(file), options_(std::move(options)),
      source_map_(std::make_shared<SourceMap>(file)) {
  scopes_.push_back({ScopeRequest::Kind::TypeMembers, 0, "global", 0});
}
Sema::~Sema() = default;
Sema::Sema(Sema&&) noexcept = default;
Sema& Sema::operator=(Sema&&) noexcept = default;

// ---- files -------------------------------------------------------------------------

std::string_view Sema::file_text(SourceFile file) { return sources_->text(file).value_or(std::string_view()); }
std::optional<std::string_view> Sema::source_text(SourceFile file) { return sources_->text(file); }
std::string Sema::file_path(SourceFile file) const { return sources_->path(file); }

SourceFile Sema::resolve_include_file(std::string_view path, SourceFile including) {
  return sources_->resolve_include(path, including);
}

std::optional<SourcePos> Sema::add_include_region(SourceFile file, uint64_t length, SourcePos directive,
                                                  uint32_t directive_length) {
  auto start = source_map_->add_region(file, length, directive, directive_length);
  if (!start) return std::nullopt;
  return *start;
}

FileLocation Sema::file_location(SourcePos pos) {
  if (pos == 0) return {file_path(file_), 0, 0};
  FileOffset at = source_map_->resolve_offset(pos);
  const LineMap* map = nullptr;
  for (const auto& [file, lines] : line_maps_)
    if (file == at.file) map = &lines;
  if (!map) map = &line_maps_.emplace_back(at.file, LineMap(file_text(at.file))).second;
  LineCol lc = map->line_col(at.offset);
  return {file_path(at.file), lc.line, lc.column};
}

std::string Sema::range_text(SourcePos start, uint32_t length) {
  if (start == 0) return {};
  FileOffset at = source_map_->resolve_offset(start);
  std::string_view text = file_text(at.file);
  if (at.offset > text.size()) return {};
  return std::string(text.substr(at.offset, length));
}

void Sema::report_diagnostic(SourcePos start, uint32_t length, Diagnostic diagnostic) {
  results_.diagnostics.push_back({start, length, std::move(diagnostic), DiagnosticOrigin::Syntax});
}

// ---- scopes ------------------------------------------------------------------------

void Sema::push_scope(ScopeRequest request) {
  using K = ScopeRequest::Kind;
  if (request.kind == K::With || request.kind == K::Block) {
    if (!scopes_.back().is_routine()) fatal("Expect local scope for with/block scope");
    ++scopes_.back().block_depth;
    block_marks_.push_back(symbols_.size());
    return;
  }
  scopes_.push_back({request.kind, request.ty, std::move(request.name), 0});
}

void Sema::pop_scope() {
  Scope& top = scopes_.back();
  if (top.is_routine() && top.block_depth > 0) {
    --top.block_depth;
    if (!block_marks_.empty()) {
      for (size_t i = block_marks_.back(); i < symbols_.size(); ++i) symbols_[i].hidden = true;
      block_marks_.pop_back();
    }
    return;
  }
  if (scopes_.size() == 1) fatal("Cannot end global scope");
  scopes_.pop_back();
}

bool Sema::in_routine_scope() const { return scopes_.back().is_routine(); }
size_t Sema::scope_depth() const { return scopes_.size(); }

const Sema::Symbol* Sema::lookup(std::string_view name) const {
  for (auto it = symbols_.rbegin(); it != symbols_.rend(); ++it)
    if (!it->hidden && iequals(it->name, name)) return &*it;
  return nullptr;
}

uint8_t Sema::classify_name(std::string_view name) const {
  if (const Symbol* s = lookup(name)) return s->kind == kTypeSym ? 0 : s->kind == kConstSym ? 1 : 2;
  if (type_named(name)) return 0;
  if (constant_named(name, options_)) return 1;
  return 2;
}

// ---- unit structure ----------------------------------------------------------------

Sym Sema::new_sym(std::string name, uint8_t kind) {
  symbols_.push_back({std::move(name), kind, 0});
  return static_cast<Sym>(symbols_.size());
}

void Sema::add_implicit_uses() {
  // Imports come with the database; until then only the order of the calls matters.
}

Sym Sema::declare_unit_heading(HeadingKind kind, const QualifiedIdent& name, SourcePos doc_start,
                               uint32_t doc_length) {
  (void)doc_start;
  (void)doc_length;
  std::string_view text = name.value_text.view();
  for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1))
    new_sym(std::string(text.substr(0, dot)), kNamespaceSym);
  unit_sym_ = new_sym(std::string(text), kUnitSym);
  static constexpr std::string_view kWords[] = {"unit", "program", "", "package"};
  uint32_t length = name.range.end >= name.range.start ? name.range.end - name.range.start : 0;
  if (source_map_->range_to_span(name.range).start == 0) length = 0;
  record_named_location(fmt::format("{} {}", kWords[static_cast<uint8_t>(kind)], text), name.range.start, length);
  results_.unit_name = std::string(text);
  return unit_sym_;
}

void Sema::add_sym_flags(Sym sym, uint16_t mask) {
  if (sym == 0 || sym > symbols_.size()) return;
  symbols_[sym - 1].flags |= mask;
  if (sym == unit_sym_) results_.unit_flags = symbols_[sym - 1].flags;
}

void Sema::record_sym_location(Sym sym, SourcePos start, SourcePos end, SourcePos name_start,
                               uint32_t name_length) {
  results_.sym_locations.push_back({sym, start, end, name_start, name_length});
}

void Sema::record_named_location(std::string name, SourcePos start, uint32_t length) {
  results_.named_locations.push_back({std::move(name), start, length});
}

void Sema::import_used_unit(const QualifiedIdent& name) {
  if (iequals(name.value_text.view(), results_.unit_name)) return;
  results_.imported_units.emplace_back(name.value_text.view());
}

void Sema::add_uses_entry(const QualifiedIdent& name, std::optional<std::string> path) {
  if (path)
    for (char& c : *path)
      if (c == '\\') c = '/';
  results_.uses.push_back({std::string(name.value_text.view()), name.range, std::move(path)});
  if (name.kibitz) kibitz_.main_used_unit = name;
}

void Sema::resolve_uses_list() {}

void Sema::add_required_package(const QualifiedIdent& name) {
  results_.required_packages.emplace_back(name.value_text.view());
}

// ---- expressions -------------------------------------------------------------------

TypedExpr Sema::literal_value(uint8_t kind, SourcePos start, uint32_t length) {
  std::string text = range_text(start, length);
  switch (kind) {
  case 0: {
    auto v = parse_int_literal(text);
    if (!v) return TypedExpr::constant(ConstValue::error("invalid integer"), kInteger);
    uint64_t n = *v;
    Ty ty = n <= 127 ? kShortInt : n <= 255 ? kByte : n <= 32767 ? kSmallInt : n <= 65535 ? kWord
          : n <= 2147483647u ? kInteger : n <= 4294967295u ? kCardinal : kInt64;
    return TypedExpr::constant(ConstValue::integer(static_cast<int64_t>(n)), ty);
  }
  case 1: {
    auto v = parse_real_literal(text);
    if (!v) return TypedExpr::constant(ConstValue::error("invalid real"), kExtended);
    return TypedExpr::constant(ConstValue::extended(*v), kExtended);
  }
  case 2: {
    auto v = parse_string_literal(text);
    if (!v) return TypedExpr::constant(ConstValue::error("invalid string"), kString);
    // One character up to U+FFFF (one to three UTF-8 bytes) is a Char.
    size_t chars = 0;
    for (unsigned char c : *v) chars += (c & 0xC0) != 0x80;
    bool one_char = chars == 1 && v->size() <= 3;
    return TypedExpr::constant(ConstValue::string(std::move(*v)), one_char ? kChar : kString);
  }
  default: return TypedExpr::constant(ConstValue::integer(0), kPointer);
  }
}

TypedExpr Sema::resolve_designator(const TypedExpr* prefix, std::string_view name,
                                   std::span<const Ty> type_args, bool at_cursor, bool conditional,
                                   bool inherited) {
  (void)type_args;
  (void)at_cursor;
  (void)inherited;
  if (prefix) return TypedExpr::unknown();
  if (conditional) {
    TypedExpr special;
    if (iequals(name, "defined")) special.special = SpecialRoutine::Defined;
    else if (iequals(name, "declared")) special.special = SpecialRoutine::Declared;
    else if (iequals(name, "sizeof")) special.special = SpecialRoutine::SizeOf;
    if (special.special != SpecialRoutine::None) return special;
  }
  if (const Symbol* s = lookup(name)) {
    TypedExpr v;
    v.sym = static_cast<Sym>(s - symbols_.data()) + 1;
    return v;
  }
  if (auto c = constant_named(name, options_)) return *c;
  if (auto t = type_named(name)) {
    TypedExpr v;
    v.ty = *t;
    return v;
  }
  return TypedExpr::unknown();
}

TypedExpr Sema::implicit_call(TypedExpr routine) { return routine; }
bool Sema::is_implicit_call(const TypedExpr&) const { return false; }

TypedExpr Sema::call_value(TypedExpr callee, std::span<TypedExpr> args) {
  // A typecast of a constant to an integer type keeps the value.
  if (!callee.value && callee.sym == 0 && is_integer_type(callee.ty) && args.size() == 1 &&
      args[0].value && args[0].value->is_ordinal())
    return TypedExpr::constant(ConstValue::integer(args[0].value->i), callee.ty);
  return TypedExpr::unknown();
}

TypedExpr Sema::index_value(TypedExpr, std::span<TypedExpr>) { return TypedExpr::unknown(); }
TypedExpr Sema::deref_value(TypedExpr) { return TypedExpr::unknown(); }

TypedExpr Sema::set_constructor_value(std::span<SetElement>) { return TypedExpr::unknown(); }

TypedExpr Sema::conditional_value(TypedExpr condition, TypedExpr then_value, TypedExpr else_value) {
  if (condition.value && condition.value->kind == ConstValue::Kind::Boolean)
    return condition.value->i ? then_value : else_value;
  return TypedExpr::unknown();
}

TypedExpr Sema::bool_constant(bool value) { return TypedExpr::constant(ConstValue::boolean(value), kBoolean); }

bool Sema::is_declared(const QualifiedIdent& name) const {
  std::string_view text = name.value_text.view();
  if (text.starts_with("System.") || text.starts_with("system.")) text.remove_prefix(7);
  return lookup(text) || type_named(text) || constant_named(text, options_);
}

TypedExpr Sema::size_of_value(const TypedExpr& argument) {
  if (auto size = size_of(argument.ty, options_))
    return TypedExpr::constant(ConstValue::integer(*size), kInteger);
  return TypedExpr::constant(ConstValue::error("size unknown"), kInteger);
}

TypedExpr Sema::builtin_string_type_expr() { return {std::nullopt, 0, kString, false, SpecialRoutine::None}; }
TypedExpr Sema::builtin_file_type_expr() { return {std::nullopt, 0, kFile, false, SpecialRoutine::None}; }
TypedExpr Sema::inherited_call() { return TypedExpr::unknown(); }
TypedExpr Sema::anonymous_method_value(Ty routine_type) {
  return {std::nullopt, 0, routine_type, false, SpecialRoutine::None};
}

bool Sema::is_cursor_symbol(Sym sym, KibitzMode) const { return sym != 0 && sym == kibitz_.sym; }

bool Sema::record_cursor_target(const TypedExpr& value, KibitzMode) {
  if (value.sym == 0) return false;
  kibitz_.sym = value.sym;
  kibitz_.expr_ty = value.ty;
  return true;
}

// ---- statements --------------------------------------------------------------------

Sym Sema::declare_local_var(const DeclAttributes& prelude, const ParsedIdent& name) {
  return declare(prelude, name, DeclKind::Var);
}

void Sema::set_local_var_ty(Sym sym, Ty ty) {
  set_sym_ty(sym, ty);
  if (sym != 0 && sym <= symbols_.size()) symbols_[sym - 1].ty = ty;
}

Ty Sema::local_var_ty(Sym sym) const { return sym != 0 && sym <= symbols_.size() ? symbols_[sym - 1].ty : 0; }

std::string_view Sema::sym_name(Sym sym) const {
  return sym != 0 && sym <= symbols_.size() ? std::string_view(symbols_[sym - 1].name) : std::string_view();
}

Sym Sema::resolve_name(const ParsedIdent& name) {
  const Symbol* s = lookup(name.name.view());
  Sym sym = s ? static_cast<Sym>(s - symbols_.data()) + 1 : 0;
  if (name.at_cursor) kibitz_.sym = sym;
  return sym;
}

TypedExpr Sema::typed_expr(TypedExpr value) const {
  if (value.ty == 0) value.ty = local_var_ty(value.sym);
  return value;
}

Ty Sema::for_in_element_type(const TypedExpr& collection) const {
  switch (typed_expr(collection).ty) {
  case kString: case kWideString: return kChar;
  case kAnsiString: case kShortString: return kAnsiChar;
  default: return 0;
  }
}

void Sema::truncate_diagnostics(size_t count) {
  if (count < results_.diagnostics.size()) results_.diagnostics.resize(count);
}

void Sema::truncate_include_regions(size_t count) {
  std::span<const IncludeRegion> regions = source_map_->regions();
  if (count >= regions.size()) return;
  // Positions are handed out in order, so adding the kept regions again gives them back.
  auto map = std::make_shared<SourceMap>(source_map_->main_file());
  for (size_t i = 0; i < count; ++i)
    (void)map->add_region(regions[i].file, regions[i].length, regions[i].directive_pos, regions[i].directive_length);
  source_map_ = std::move(map);
}

SemaResults Sema::finish() && {
  SemaResults out = std::move(results_);
  out.source_map = std::move(source_map_);
  return out;
}

} // namespace kestrine

// ---- declarations: the innermost structured type ----------------------------------

namespace kestrine {
Ty Sema::current_type() const {
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    if (it->kind == ScopeRequest::Kind::TypeMembers && it->ty != 0) return it->ty;
  return 0;
}
} // namespace kestrine

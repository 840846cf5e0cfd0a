// Semantic analysis of one unit, as the parser drives it.
//
// The parser calls these operations while it parses: it opens and closes scopes,
// declares the unit and what it uses, reports diagnostics, and hands every complete
// sub-expression over to get its type and folded value back. This first version does
// what changes the parse itself: the scope stack (anonymous methods parse only inside
// routines), name classification, and folding of integer, real, string and Boolean
// constants, of `Defined`, `Declared` and `SizeOf`, and of `CompilerVersion` and
// `RTLVersion`, so that {$IF CompilerVersion >= 35} is decided:
//
//   Sema sema(store, file, options);
//   TypedExpr v = sema.binary_op(BinOp::GreaterEqual,
//       sema.resolve_designator(nullptr, "CompilerVersion", ...), sema.literal_value(...));
//   v.value->kind == ConstValue::Kind::Boolean
//
// Symbols, types and declarations grow into full analysis behind the same calls.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/sema/compiler_options.h"
#include "kestrine/sema/diagnostic.h"
#include "kestrine/sema/kibitz.h"
#include "kestrine/sema/names.h"
#include "kestrine/sema/source_store.h"
#include "kestrine/sema/typed_expr.h"
#include "kestrine/source/line_map.h"
#include "kestrine/source/source_map.h"

namespace kestrine {

/// A scope to open; the numbers of the kinds are fixed.
struct ScopeRequest {
  enum class Kind : uint8_t {
    TypeMembers = 0, EnumMembers = 1, WithTypeParams = 2, WithContainer = 3, Local = 4,
    PseudoRoutine = 5, ///< "initialization@" or "finalization@": a routine scope
    With = 6, Block = 7,
  };
  Kind kind = Kind::Block;
  Ty ty = 0;
  std::string name; ///< PseudoRoutine: its name

  static ScopeRequest block() { return {Kind::Block, 0, {}}; }
  static ScopeRequest pseudo_routine(std::string name) { return {Kind::PseudoRoutine, 0, std::move(name)}; }
};

/// Kind of a source-file heading.
enum class HeadingKind : uint8_t { Unit = 0, ProgramOrLibrary = 1, Package = 3 };

/// A location entry recorded for a heading, clause, section or used unit.
struct NamedLocation {
  std::string name; ///< "interface section", "interface uses", "System.SysUtils (uses)" ...
  SourcePos start = 0;
  uint32_t length = 0;
};

struct SymLocation {
  Sym sym = 0;
  SourcePos decl_start = 0;
  SourcePos decl_end = 0;
  SourcePos name_start = 0;
  uint32_t name_length = 0;
};

struct UsesEntry {
  std::string name;
  SourceRange range;
  std::optional<std::string> path; ///< `in` path with every backslash made a slash
};

/// (file path, 0-based line, 0-based column); displayed 1-based as "path:line:column".
struct FileLocation {
  std::string path;
  uint32_t line = 0;
  uint32_t column = 0;
  std::string display() const;
};

/// A set constructor element: `low` or `low..high`.
struct SetElement {
  TypedExpr low;
  std::optional<TypedExpr> high;
};

/// What analysis hands back when the parse ends.
struct SemaResults {
  std::vector<ReportedDiagnostic> diagnostics;
  std::vector<NamedLocation> named_locations;
  std::vector<SymLocation> sym_locations;
  std::vector<UsesEntry> uses;              ///< program uses and package contains entries
  std::vector<std::string> imported_units;  ///< unit uses, in order
  std::vector<std::string> required_packages;
  std::string unit_name;
  uint16_t unit_flags = 0;
  std::shared_ptr<const SourceMap> source_map;
};

class Sema {
public:
  /// `sources` must outlive the context; `file` is the unit's main file.
  Sema(SourceStore& sources, SourceFile file, CompilerOptions options);
  ~Sema();
  Sema(Sema&&) noexcept;
  Sema& operator=(Sema&&) noexcept;

  // Files and positions.
  SourceFile file() const { return file_; }
  /// The file's text; empty when it cannot be read.
  std::string_view file_text(SourceFile file);
  std::optional<std::string_view> source_text(SourceFile file);
  std::string file_path(SourceFile file) const;
  SourceFile resolve_include_file(std::string_view path, SourceFile including);
  /// Adds an include region to the unit's source map; none when the position space is full.
  std::optional<SourcePos> add_include_region(SourceFile file, uint64_t length, SourcePos directive,
                                              uint32_t directive_length);
  const SourceMap& source_map() const { return *source_map_; }
  /// Continues the source map of an earlier phase of the same unit.
  void adopt_source_map(const SourceMap& map) { source_map_ = std::make_shared<SourceMap>(map); }
  std::shared_ptr<const SourceMap> share_source_map() const { return source_map_; }
  FileLocation file_location(SourcePos pos);
  /// The source text of a range (empty when it cannot be resolved).
  std::string range_text(SourcePos start, uint32_t length);

  CompilerOptions& options() { return options_; }
  KibitzContext& kibitz_context() { return kibitz_; }
  const KibitzContext& kibitz_context() const { return kibitz_; }

  /// Appends a diagnostic found by the parser or directive processing; never fails.
  void report_diagnostic(SourcePos start, uint32_t length, Diagnostic diagnostic);
  const std::vector<ReportedDiagnostic>& diagnostics() const { return results_.diagnostics; }

  // Scopes.
  void push_scope(ScopeRequest request);
  /// Fatal "Cannot end global scope" for the last scope.
  void pop_scope();
  bool in_routine_scope() const;
  size_t scope_depth() const;
  /// 0 a type, 1 a constant, 2 anything else or nothing found.
  uint8_t classify_name(std::string_view name) const;

  // Unit structure.
  void add_implicit_uses();
  Sym declare_unit_heading(HeadingKind kind, const QualifiedIdent& name, SourcePos doc_start,
                           uint32_t doc_length);
  void add_sym_flags(Sym sym, uint16_t mask);
  void record_sym_location(Sym sym, SourcePos start, SourcePos end, SourcePos name_start,
                           uint32_t name_length);
  void record_named_location(std::string name, SourcePos start, uint32_t length);
  void import_used_unit(const QualifiedIdent& name);
  void add_uses_entry(const QualifiedIdent& name, std::optional<std::string> path);
  void resolve_uses_list();
  void add_required_package(const QualifiedIdent& name);

  // Expressions.
  /// kind: 0 integer, 1 real, 2 string, 3 nil.
  TypedExpr literal_value(uint8_t kind, SourcePos start, uint32_t length);
  TypedExpr resolve_designator(const TypedExpr* prefix, std::string_view name,
                               std::span<const Ty> type_args, bool at_cursor, bool conditional,
                               bool inherited);
  TypedExpr implicit_call(TypedExpr routine);
  bool is_implicit_call(const TypedExpr& value) const;
  TypedExpr call_value(TypedExpr callee, std::span<TypedExpr> args);
  TypedExpr index_value(TypedExpr operand, std::span<TypedExpr> indexes);
  TypedExpr deref_value(TypedExpr operand);
  TypedExpr unary_op(UnaryOp op, TypedExpr operand);
  TypedExpr binary_op(BinOp op, TypedExpr left, TypedExpr right);
  TypedExpr set_constructor_value(std::span<SetElement> elements);
  TypedExpr conditional_value(TypedExpr condition, TypedExpr then_value, TypedExpr else_value);
  TypedExpr bool_constant(bool value);
  bool is_declared(const QualifiedIdent& name) const;
  TypedExpr size_of_value(const TypedExpr& argument);
  TypedExpr builtin_string_type_expr();
  TypedExpr builtin_file_type_expr();
  TypedExpr inherited_call();
  TypedExpr anonymous_method_value(Ty routine_type);

  // Code completion.
  bool is_cursor_symbol(Sym sym, KibitzMode mode) const;
  /// Stores the value's symbol and type as the cursor target; true when one was stored.
  bool record_cursor_target(const TypedExpr& value, KibitzMode mode);

  /// Consumes the context and returns what was collected.
  SemaResults finish() &&;

private:
  struct Scope;
  struct Symbol;
  Sym new_sym(std::string name, uint8_t kind);
  const Symbol* lookup(std::string_view name) const;

  SourceStore* sources_;
  SourceFile file_;
  CompilerOptions options_;
  KibitzContext kibitz_;
  std::shared_ptr<SourceMap> source_map_;
  std::vector<Scope> scopes_;
  std::vector<Symbol> symbols_; // id = index + 1
  std::vector<std::pair<SourceFile, LineMap>> line_maps_; // built on first use
  Sym unit_sym_ = 0;
  SemaResults results_;
};

} // namespace kestrine

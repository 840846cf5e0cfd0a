// Semantic analysis of one unit part, as the parser drives it, on the project database.
//
// The parser calls these operations while it parses: it opens and closes scopes,
// declares the unit and what it uses, reports diagnostics, and hands every complete
// sub-expression over to get its type and folded value back. Every declaration becomes
// a `Sym` record of the database, every type a `Ty` record (with its `ObjectDef`,
// `ProcDef` or `EnumDef`), and the unit's `Unit` record gets its declarations, symbol
// table, uses, helpers, documentation-comment ranges and declaration locations. A
// context must run inside the query that created its `Unit` record (`unit`,
// `unit_module`), because only that query may create and update those records:
//
//   Sema sema(db, unit, /*module=*/false, options);      // inside db.unit(info)
//   Parser parser(std::move(sema), mode);
//   sema::ExprValue v = sema.binary_op(sema::BinaryOp::GreaterOrEqual,
//       sema.resolve_designator(nullptr, "CompilerVersion", ...), sema.literal_value(...));
//   v.value->kind() == ConstValue::Kind::Boolean
//
// `Sym` and `Ty` carry the raw values of the database's `SymId` and `TyId`; expression
// values are the evaluator's `sema::ExprValue`, with the ids themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/sema/declarations.h"
#include "kestrine/sema/diagnostic.h"
#include "kestrine/sema/expr_value.h"
#include "kestrine/sema/kibitz.h"
#include "kestrine/sema/names.h"
#include "kestrine/sema/name_lookup.h"
#include "kestrine/sema/parse_ids.h"
#include "kestrine/sema/sema_scope.h"
#include "kestrine/sema/unit_options.h"
#include "kestrine/types/diagnostic.h"
#include "kestrine/types/ids.h"
#include "kestrine/types/sym.h"
#include "kestrine/types/ty.h"
#include "kestrine/source/line_map.h"
#include "kestrine/source/source_map.h"

namespace kestrine::db {
class Database;
} // namespace kestrine::db

namespace kestrine {

/// A scope to open; the numbers of the kinds are fixed.
struct ScopeRequest {
  enum class Kind : uint8_t {
    TypeMembers = 0,
    EnumMembers = 1,
    WithTypeParams = 2,
    WithContainer = 3,
    Local = 4,
    PseudoRoutine = 5, ///< "initialization@" or "finalization@": a routine scope
    With = 6,
    Block = 7,
  };
  Kind kind = Kind::Block;
  Ty ty = 0;
  std::string name; ///< PseudoRoutine: its name

  static ScopeRequest block() { return {Kind::Block, 0, {}}; }
  static ScopeRequest pseudo_routine(std::string name) {
    return {Kind::PseudoRoutine, 0, std::move(name)};
  }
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
  sema::ExprValue low;
  std::optional<sema::ExprValue> high;
};

/// What analysis hands back when the parse ends.
struct SemaResults {
  std::vector<ReportedDiagnostic> diagnostics;
  std::vector<NamedLocation> named_locations;
  std::vector<SymLocation> sym_locations;
  std::vector<UsesEntry> uses;             ///< program uses and package contains entries
  std::vector<std::string> imported_units; ///< unit uses, in order
  std::vector<std::string> required_packages;
  std::string unit_name;
  uint16_t unit_flags = 0;
  std::shared_ptr<const SourceMap> source_map;
};

class Sema {
public:
  /// The context of `unit`'s record (made by the running query): its interface part when
  /// `module` is clear, else the rest of the unit (`unit`'s `Unit_intf` is then the first
  /// part). `db` must outlive the context. Reads the unit's used units and System. The
  /// unit starts under `options` (the context keeps a `UnitOptions` of its own); an
  /// include file the package does not resolve is looked for in `include_dirs`, in order.
  Sema(db::Database &db, types::UnitId unit, bool module, const types::CompilerOptions &options,
       std::vector<std::string> include_dirs = {});
  ~Sema();
  Sema(Sema &&) noexcept;
  Sema &operator=(Sema &&) noexcept;

  // Files and positions.
  SourceFile file() const { return file_; }
  /// The file's text; empty when it cannot be read.
  std::string_view file_text(SourceFile file);
  /// The file's text; none when it cannot be read (missing, not a regular file). Never
  /// waits on a pipe.
  std::optional<std::string_view> source_text(SourceFile file);
  std::string file_path(SourceFile file) const;
  SourceFile resolve_include_file(std::string_view path, SourceFile including);
  /// Adds an include region to the unit's source map; none when the position space is full.
  std::optional<SourcePos> add_include_region(SourceFile file, uint64_t length, SourcePos directive,
                                              uint32_t directive_length);
  const SourceMap &source_map() const { return *source_map_; }
  /// Continues the source map of an earlier phase of the same unit.
  void adopt_source_map(const SourceMap &map) { source_map_ = std::make_shared<SourceMap>(map); }
  std::shared_ptr<const SourceMap> share_source_map() const { return source_map_; }
  FileLocation file_location(SourcePos pos);
  /// The source text of a range (empty when it cannot be resolved).
  std::string range_text(SourcePos start, uint32_t length);
  /// `range_text` as a view into the file's text: valid until the database is written.
  std::string_view range_view(SourcePos start, uint32_t length);

  UnitOptions &options() { return options_; }
  KibitzContext &kibitz_context() { return kibitz_; }
  const KibitzContext &kibitz_context() const { return kibitz_; }

  /// Appends a diagnostic found by the parser or directive processing; never fails.
  void report_diagnostic(SourcePos start, uint32_t length, types::DiagnosticKind diagnostic);
  /// Reports a problem semantic analysis found, from the catalogue: kept with the
  /// diagnostics (origin Semantic) and written to the log (info, target kestrine_sema).
  void report_semantic(SourcePos start, uint32_t length, const types::DiagnosticKind &kind);

  // The database.
  db::Database &database() { return *db_; }
  types::UnitId unit() const { return unit_; }
  /// Looks a name up as the parse sees it (`sema::lookup_name` over the scope records):
  /// the open scopes from the innermost, the unit, its namespace table, its used units
  /// (last first, System among them). 0 when not found.
  Sym lookup(std::string_view name, uint8_t arity = 0) const;
  /// A member of a structured type or of its ancestors; 0 when not found. Ancestor walks
  /// stop at a type met a second time.
  Sym lookup_member(Ty container, std::string_view name, uint8_t arity = 0) const;
  const std::vector<ReportedDiagnostic> &diagnostics() const { return results_.diagnostics; }

  // Scopes.
  void push_scope(ScopeRequest request);
  /// Fatal "Cannot end global scope" for the last scope.
  void pop_scope();
  bool in_routine_scope() const;
  /// 0 a type, 1 a constant, 2 anything else or nothing found.
  uint8_t classify_name(std::string_view name) const;

  // Unit structure.
  void add_implicit_uses();
  Sym declare_unit_heading(HeadingKind kind, const QualifiedIdent &name, SourcePos doc_start,
                           uint32_t doc_length);
  /// Adds hint and other flags; a `deprecated` among them takes the message of the
  /// last `deprecated` directive read (`note_deprecation`), when it had one.
  void add_sym_flags(Sym sym, uint16_t mask);
  /// The message of the `deprecated` directive just read; none without one.
  void note_deprecation(const std::optional<sema::ExprValue> &message);
  void record_sym_location(Sym sym, SourcePos start, SourcePos end, SourcePos name_start,
                           uint32_t name_length);
  void record_named_location(std::string name, SourcePos start, uint32_t length);
  void import_used_unit(const QualifiedIdent &name);
  void add_uses_entry(const QualifiedIdent &name, std::optional<std::string> path);
  void resolve_uses_list();
  void add_required_package(const QualifiedIdent &name);

  // Expressions. The values handed back carry no details of a name's lookup: their
  // `type_args`, `container` and `kibitz` are empty; only `resolve_designator`'s keep
  // `type_args` and `container` for the call built from the name.
  /// kind: 0 integer, 1 real, 2 string, 3 nil.
  sema::ExprValue literal_value(uint8_t kind, SourcePos start, uint32_t length);
  /// `type_args` is empty or holds the one list `intern_type_args` made of the written types.
  sema::ExprValue resolve_designator(const sema::ExprValue *prefix, std::string_view name,
                                     std::span<const Ty> type_args, bool at_cursor,
                                     bool conditional, bool inherited);
  sema::ExprValue implicit_call(sema::ExprValue routine);
  bool is_implicit_call(const sema::ExprValue &value) const;
  sema::ExprValue call_value(sema::ExprValue callee, std::span<sema::ExprValue> args);
  sema::ExprValue index_value(sema::ExprValue operand, std::span<sema::ExprValue> indexes);
  sema::ExprValue deref_value(sema::ExprValue operand);
  sema::ExprValue unary_op(sema::UnaryOp op, sema::ExprValue operand);
  sema::ExprValue binary_op(sema::BinaryOp op, sema::ExprValue left, sema::ExprValue right);
  sema::ExprValue set_constructor_value(std::span<SetElement> elements);
  sema::ExprValue conditional_value(sema::ExprValue condition, sema::ExprValue then_value,
                                    sema::ExprValue else_value);
  sema::ExprValue bool_constant(bool value);
  bool is_declared(const QualifiedIdent &name) const;
  sema::ExprValue size_of_value(const sema::ExprValue &argument);
  sema::ExprValue builtin_string_type_expr();
  sema::ExprValue builtin_file_type_expr();
  sema::ExprValue inherited_call();
  sema::ExprValue anonymous_method_value(Ty routine_type);

  // Code completion.
  /// Whether the declared `sym` is the one recorded at the cursor, so the parse may stop
  /// there. In TypeDefinition mode the recorded symbol becomes its type target first (see
  /// `record_cursor_target`); none answers false.
  bool is_cursor_symbol(Sym sym, KibitzMode mode);
  /// Stores the value's symbol and type as the cursor target; true when one was stored.
  /// In TypeDefinition mode the target is the symbol of the value's type (of a function's
  /// result type; a property that overrides goes to the one it overrides first); a
  /// symbol without one clears the target.
  bool record_cursor_target(const sema::ExprValue &value, KibitzMode mode);

  // ---- Statements: variables they declare, and lengths for body snapshots ----
  /// Declares a variable a statement introduces (inline `var`/`const`, `for var`, the
  /// `E` of `on E: T do`) into the innermost block; it disappears when the block closes.
  Sym declare_local_var(const DeclAttributes &prelude, const ParsedIdent &name);
  /// `set_sym_ty` for such a variable; `local_var_ty` reads it back.
  void set_local_var_ty(Sym sym, Ty ty);
  /// 0 for an unknown symbol or one without a type.
  Ty local_var_ty(Sym sym) const;
  /// Empty for an unknown symbol.
  std::string_view sym_name(Sym sym) const;
  /// Looks a simple name up in the current scopes; 0 when not found. A name that ends at
  /// the cursor is stored as the completion context's `sym`.
  Sym resolve_name(const ParsedIdent &name);
  /// The value with its type filled in from a statement variable; 0 when unknown.
  sema::ExprValue typed_expr(sema::ExprValue value) const;
  /// The type of the elements a for-in loop over the collection yields; 0 when unknown.
  Ty for_in_element_type(const sema::ExprValue &collection) const;
  size_t diagnostic_count() const { return results_.diagnostics.size(); }
  size_t include_region_count() const { return source_map_->regions().size(); }
  /// Drops what was added after the counts were taken (a failed body skip scan).
  void truncate_diagnostics(size_t count);
  void truncate_include_regions(size_t count);

  /// Consumes the context and returns what was collected.
  SemaResults finish() &&;
  /// The scope stack as it stands, innermost last (what a completion stop hands over).
  const std::vector<sema::SemaScope> &scopes() const { return scopes_; }

  // ---- Declarations (the declaration grammar's operations) ----------------------
  // This first version keeps what the parse itself needs: symbols with their kind (so
  // that `classify_name` tells a GUID constant from an attribute type), the type
  // sections' forward declarations, the members of structured types (so that a method
  // implementation finds its declaration) and the routines waiting for a body. Type
  // operations hand out fresh ids without type data.
  /// A new symbol of `kind` in the current declaration scope; a non-empty attribute
  /// list of `prelude` becomes its `Sym_attrs` value and its comment its documentation.
  Sym declare(const DeclAttributes &prelude, const ParsedIdent &name, DeclKind kind,
              uint8_t extra = 0);
  void set_sym_ty(Sym sym, Ty ty);
  /// Keeps `type_name`, the type symbol that the declaration of `sym` wrote as its type
  /// `ty`, when it is an alias: a type symbol whose type another symbol declares.
  /// Nothing is kept for any other name, or for 0.
  void keep_type_alias(Sym sym, Sym type_name, Ty ty);
  void set_constant_value(Sym sym, const sema::ExprValue &value);
  /// The value's type; else the result type of calling it; else the unknown type.
  Ty expr_type(const sema::ExprValue &value) const;
  Ty builtin_type_a(); ///< untyped
  Ty builtin_type_b(); ///< string
  Ty builtin_type_c(); ///< untyped file
  void begin_type_section(SourcePos start);
  /// True when the cursor's target was completed in this section.
  bool end_type_section();
  /// The forward declaration of `name` with `arity` in the innermost type section, taken
  /// over; 0 when there is none.
  Sym complete_forward_type(const DeclAttributes &prelude, const ParsedIdent &name, uint32_t arity);
  /// forward kind: 0 class, 1 packed class, 2 interface, 3 dispinterface.
  Ty add_to_decl_group(Sym sym, uint8_t forward_kind);
  bool decl_group_has(Sym sym) const;
  void mark_decl_group(Sym sym);
  Ty forward_type_ref(Sym declaring, std::string_view name);
  Ty find_scope_type(std::string_view name) const;
  Sym complete_type_name(std::string_view name, bool attribute);
  bool is_enclosing_type(Sym sym) const;
  /// Whether `sym` declares a type (a dotted name after it names a member of that type).
  bool is_type_symbol(Sym sym) const;
  /// Declares the generic parameters of `sym`'s declaration into the innermost
  /// WithTypeParams scope, each with its group's constraints (lookup through a value of
  /// the parameter's type searches them), and stores them as `sym`'s type parameters.
  /// Their types are numbered after the parameters of the types around `sym`.
  void declare_type_params(Sym sym, const std::vector<GenericParamGroupDecl> &groups);
  /// The same for the parameters written in an implementation heading (TFoo<T>.Put<U>),
  /// numbered after those of the heading's container; stores nothing on a symbol.
  void declare_scope_type_params(const std::vector<GenericParamGroupDecl> &groups);
  Ty resolve_type_name(Ty prefix, std::string_view name, std::span<const Ty> type_args,
                       bool attribute);
  /// The type symbol that the latest `resolve_type_name` since `forget_named_type` found;
  /// 0 when it found none or none ran.
  Sym last_named_type() const { return last_named_type_; }
  void forget_named_type() { last_named_type_ = 0; }
  Ty intern_type_args(std::span<const Ty> types);
  Ty new_pointer_type(Sym sym, Ty target);
  Ty new_file_type(Sym sym, Ty element);
  Ty new_set_type(Sym sym, Ty base);
  Ty new_array_type(Sym sym, Ty index, Ty element);
  Ty new_dynamic_array_type(Sym sym, Ty element);
  Ty new_open_array_type(Ty element);
  Ty new_array_of_const_type();
  Ty new_short_string_type(Sym sym, const sema::ExprValue &length);
  Ty new_subrange_type(Sym sym, const sema::ExprValue &low, const sema::ExprValue &high);
  /// mode: 0 anonymous, 1 unscoped, 2 scoped.
  Ty new_enum_type(Sym sym, uint8_t mode);
  Ty new_error_type(Sym sym);
  void set_enum_value(Sym element, int64_t value);
  /// Enters a copy of an unscoped enumeration element (same name, type and value; its
  /// comment and locations) into the unit's own symbol table; a name it displaces there
  /// is reported as redeclared at `name_range`.
  void declare_in_enclosing_scope(Sym element, TextSpan name_range);
  /// The symbol's type; a new structured type of `kind` when it has none.
  Ty sym_type(Sym sym, ObjectKind kind);
  void set_implicit_base();
  void set_object_flag(uint8_t bit);
  void set_object_base(Ty base);
  void set_object_interfaces(std::vector<Ty> interfaces);
  void set_helper_target(Ty target);
  Ty set_class_ref_type(Sym sym, Ty target);
  Ty declare_type_copy(Sym sym, Ty ty);
  Ty declare_code_page_string(Sym sym, Ty ty, const std::optional<ConstValue> &value);
  Sym declare_invoke_method(Sym type_sym, bool is_function);
  /// The routine's procedural type; for a symbol also its type.
  Ty declare_method(Sym sym, const RoutineSignature &signature);
  bool is_abstract_routine(Ty routine) const;
  void set_visibility(Visibility visibility);
  void set_property_signature(Sym property, const std::vector<ParamDecl> &params, Ty ty);
  void set_default_property(Sym property);
  /// Keeps the specifiers that the declaration of `property` wrote after its type, as
  /// written ("read GetValue write SetValue"); nothing for an empty text.
  void keep_property_specifiers(Sym property, std::string text);
  void add_method_resolution(Ty interface_ty, std::string_view interface_method,
                             std::string_view method);
  Sym lookup_in_current_type(std::string_view name) const;
  Ty current_type() const;
  /// Whether the innermost type being declared is an interface or dispinterface.
  bool in_interface_type() const;
  /// The type whose members `inherited` reaches in the method body being read: the base
  /// type of its class, or the type its helper helps; 0 outside a method or without one.
  Ty inherited_base_type() const;
  /// A routine or type of this unit: in `container`'s members, or among the unit's own
  /// declarations outside types when `container` is 0. Never a routine of another unit.
  Sym lookup_routine_name(Ty container, std::string_view name, uint32_t arity) const;
  /// The structured type whose members a qualifier names; 0 when none.
  Ty member_container(Sym sym) const;
  /// The declared overload of `sym`'s routine with the same parameter types (and, for
  /// the conversion operators Implicit and Explicit, the same result type); its routine
  /// type, 0 when none.
  Ty match_declared_routine(Sym sym, const RoutineSignature &signature) const;
  void record_param_locations(Ty routine, const RoutineSignature &signature);
  Sym type_owner(Ty ty) const;
  void insert_seen_id(Sym sym);
  void remove_seen_id(Sym sym);
  bool is_seen_id(Sym sym) const;
  AttributeValue make_attribute(Ty ty, std::vector<AttributeArg> args);
  AttributeArg make_attribute_arg(const sema::ExprValue &value);
  // ---- end of the declaration operations ----------------------------------------

  /// What the second stage takes over from the first: routines waiting for a body, and
  /// the switch states the first stage's directives left.
  struct Carry {
    std::vector<Sym> marked_routines;
    OptionSnapshot switches;
    uint8_t old_obj_warn = 0;
  };
  Carry carry() const;
  void take_carry(const Carry &carry);

private:
  // ---- expression evaluation (sema_expressions.cpp) ----
  /// The expression evaluator's context over this one.
  class EvalContext;
  struct DeclState;
  DeclState &decl();
  const DeclState *decl_if() const { return decl_.get(); }
  std::shared_ptr<DeclState> decl_; // created on first use

  /// The symbol of `kind` under the declaring symbol of the current declaration scope.
  Sym new_db_sym(std::string_view name, types::SymKind kind, types::Visibility visibility);
  types::TyId new_db_ty(types::TyData data, Sym sym);
  /// Enters `sym` into the table of the current declaration scope; the displaced symbol.
  Sym declare_in_scope(std::string_view name, uint8_t arity, Sym sym);
  sema::SemaScope &decl_scope();
  /// System's type at a `sema_builtins::kFoldEntries` entry; null without System.
  types::TyId fold_type(uint8_t entry) const;
  void load_system();
  void use_unit(types::UnitInfoId info);
  /// Resolves a used unit's name and adds it to the used units; null when the unit is
  /// already being parsed further up (a circular reference, reported at `at`).
  types::UnitId use_unit(const compact_text::CompactText &name, SourcePos at);
  Ty scope_ty() const;
  /// `sema::lookup_name` over the scope records; a name the stack does not know is
  /// then looked for in System, which a context made outside a parse does not use.
  sema::LookupResult find_name(types::TyId start, std::string_view name, uint8_t arity,
                               sema::LookupFlags flags) const;
  /// Whether two parameter or result types are the same as written (references by name
  /// compare by name, array types by their element).
  bool same_type(types::TyId a, types::TyId b, uint32_t depth) const;
  /// Declares the parameters of `groups` with their constraints; their types are
  /// numbered from `offset` (the parameters of the enclosing types come first).
  std::vector<Sym> declare_type_param_syms(const std::vector<GenericParamGroupDecl> &groups,
                                           uint8_t offset);

  db::Database *db_;
  types::UnitId unit_;
  types::UnitId intf_; ///< the interface record in the second stage, else null
  types::PackageId package_;
  types::UnitId system_; ///< System's interface record, null while System itself is parsed
  bool module_ = false;
  SourceFile file_;
  UnitOptions options_;
  std::vector<std::string> include_dirs_; ///< searched after the package's own resolution
  KibitzContext kibitz_;
  std::shared_ptr<SourceMap> source_map_;
  mutable std::vector<sema::SemaScope> scopes_; ///< element 0 the unit; lookups fill its caches
  std::vector<std::pair<SourceFile, LineMap>> line_maps_; // built on first use
  /// The text `source_text` read last, for the run that read it (a read of the same
  /// file in that run records nothing new, so the text is answered without the database).
  struct ReadText {
    uint64_t run = 0;
    SourceFile file;
    std::optional<std::string_view> text;
  } last_text_;
  std::vector<types::TyId> builtin_tys_; ///< System's built-in types by `BuiltinTypeEntry`
  types::TyId tobject_;                  ///< System's TObject; null for System itself
  Sym unit_sym_ = 0;
  Sym last_named_type_ = 0; ///< see `last_named_type`
  types::Visibility visibility_ = types::Visibility::Public;
  std::optional<std::string> deprecation_message_; ///< of the last `deprecated` directive
  SemaResults results_;
  void keep_deprecation_message(Sym sym, uint16_t flags);
};

} // namespace kestrine

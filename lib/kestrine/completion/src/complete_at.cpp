// The completion entry: the cursor parse through the database and its stop result.
#include <fmt/format.h>

#include "kestrine/completion/completion.h"
#include "kestrine/db/kibitz.h"
#include "kestrine/parser/decl_types.h"

namespace kestrine::completion {

namespace {

// The switch has no default, so a compiler can warn when an enumerator is added without a name. A
// byte cast from outside the enum falls through to "?".
std::string_view token_class_name(TokenClass c) {
  switch (c) {
  case TokenClass::MainFile: return "MainFile";
  case TokenClass::ProgramOrLibrary: return "ProgramOrLibrary";
  case TokenClass::WarningCode: return "WarningCode";
  case TokenClass::WarningLevel: return "WarningLevel";
  case TokenClass::ProcedureDirective: return "ProcedureDirective";
  case TokenClass::PackageBody: return "PackageBody";
  case TokenClass::BinOp: return "BinOp";
  case TokenClass::HintDirective: return "HintDirective";
  case TokenClass::ClassMethod: return "ClassMethod";
  case TokenClass::ClassFamily: return "ClassFamily";
  case TokenClass::ClassMember: return "ClassMember";
  case TokenClass::PropertySpecifier: return "PropertySpecifier";
  case TokenClass::ParamModifier: return "ParamModifier";
  case TokenClass::ProcedureOrFunction: return "ProcedureOrFunction";
  case TokenClass::PrivateOrProtected: return "PrivateOrProtected";
  }
  return "?";
}

// Indexed by the raw context byte, so the order must follow the numeric values of the object
// kinds.
constexpr std::string_view kObjectKinds[] = {
    "Class", "Object", "Record", "Interface", "DispInterface", "ClassHelper", "RecordHelper"};

// One byte carries two enums: the four `DeclContext` values are tested first, and what is left is
// an index into `kObjectKinds`. Index 2, for example, gives "MemberDecl(Record)". The two
// numberings must not overlap, or the declaration part would hide the object kind.
std::string decl_context_text(uint8_t c) {
  switch (c) {
  case static_cast<uint8_t>(DeclContext::ProgramBlock): return "ProgramBlock";
  case static_cast<uint8_t>(DeclContext::Interface): return "Interface";
  case static_cast<uint8_t>(DeclContext::Implementation): return "Implementation";
  case static_cast<uint8_t>(DeclContext::LocalDecl): return "LocalDecl";
  default: break;
  }
  if (c < std::size(kObjectKinds))
    return fmt::format("MemberDecl({})", kObjectKinds[c]);
  // fmt prints a `uint8_t` as a number, so an unknown 200 reads "?200".
  return fmt::format("?{}", c);
}

// This table and those below are indexed by payload or tag bytes. Inserting a name in the middle
// shifts the later ones without a compile error, so change them together with their enums.
constexpr std::string_view kTypeRefs[] = {"Unspecified", "Pointer",   "ClassRef",  "BaseType",
                                          "Class",       "Interface", "Attribute", "TypeConstraint",
                                          "Exception",   "Record"};
constexpr std::string_view kTypeCompletions[] = {"TypeDecl", "Type",      "OrdinalType",
                                                 "TypeArg",  "ParamType", "TypeRef"};
constexpr std::string_view kMembers[] = {"Expr", "Type", "Accessor", "FieldName", "MethodName"};
constexpr std::string_view kExprContexts[] = {"Normal", "Constant", "Conditional"};
constexpr std::string_view kUnitRefs[] = {"Unit(Intf)", "Unit(Impl)", "Program", "Package"};
constexpr std::string_view kTags[] = {"None",
                                      "Token",
                                      "TokenClass",
                                      "UnitName",
                                      "Decl",
                                      "Type",
                                      "Member",
                                      "Argument",
                                      "Expr",
                                      "Statement",
                                      "TypeParamConstraint",
                                      "UnitRef",
                                      "PackageRef",
                                      "Label",
                                      "StringLiteral",
                                      "DocComment",
                                      "CompilerDirective",
                                      "ConditionalSymbol"};

// The bounds check lets a byte beyond its table print as "?" instead of reading past the end.
std::string_view pick(std::span<const std::string_view> names, uint8_t i) {
  return i < names.size() ? names[i] : "?";
}

} // namespace

std::string_view kibitz_keyword_name(KibitzKeyword keyword) {
  // The table is local, but the views returned from it point at string literals, so they stay
  // valid after the call.
  constexpr std::string_view kNames[] = {"Inherited", "Override", "Virtual", "Dynamic",
                                         "Message",   "Abstract", "Overload"};
  return pick(kNames, static_cast<uint8_t>(keyword));
}

// The tag decides what the bytes `a` and `b` mean. For a type reference, `a` is the `TypeRef` tag
// and `b` indexes `kTypeRefs`, so `b` = 4 gives "Type(TypeRef(Class))".
std::string completion_kind_text(const CompletionKind &kind) {
  using Tag = CompletionKind::Tag;
  std::string_view tag = pick(kTags, static_cast<uint8_t>(kind.tag));
  switch (kind.tag) {
  case Tag::Token: {
    auto t = static_cast<TokenKind>(kind.a);
    // Only a directive token reads `b`, which then says which directive it is.
    if (t == TokenKind::Directive)
      return fmt::format("Token(Directive({}))",
                         directive_keyword_name(static_cast<DirectiveKeyword>(kind.b)));
    return fmt::format("Token({})", token_kind_name(t));
  }
  case Tag::TokenClass:
    return fmt::format("TokenClass({})", token_class_name(static_cast<TokenClass>(kind.a)));
  case Tag::Decl: return fmt::format("Decl({})", decl_context_text(kind.a));
  case Tag::Type:
    // `TypeRef` and `TypeDecl` are the two type forms with a second byte to print; the others need
    // just the name that `a` selects.
    if (static_cast<TypeCompletion::Tag>(kind.a) == TypeCompletion::Tag::TypeRef)
      return fmt::format("Type(TypeRef({}))", pick(kTypeRefs, kind.b));
    if (static_cast<TypeCompletion::Tag>(kind.a) == TypeCompletion::Tag::TypeDecl)
      return fmt::format("Type(TypeDecl({}))", decl_context_text(kind.b));
    return fmt::format("Type({})", pick(kTypeCompletions, kind.a));
  case Tag::Member: return fmt::format("Member({})", pick(kMembers, kind.a));
  // Doubled braces are fmt's escape for literal ones: index 2 gives "Argument { index: 2 }".
  case Tag::Argument: return fmt::format("Argument {{ index: {} }}", kind.a);
  case Tag::Expr: return fmt::format("Expr({})", pick(kExprContexts, kind.a));
  case Tag::UnitRef: return fmt::format("UnitRef({})", pick(kUnitRefs, kind.a));
  // Tags printed without a payload, such as "Statement", end here, as does an out-of-range tag,
  // already turned into "?" by `pick`.
  default: return std::string(tag);
  }
}

// If a stage throws, the local list is dropped with it, so a caller never sees a half-filled
// answer.
std::vector<CompletionEntry> complete(const CompletionRequest &request) {
  std::vector<CompletionEntry> out;
  complete_symbols(out, request);
  complete_keywords(out, request);
  return out;
}

std::optional<CursorCompletion> complete_at(db::Database &db, types::UnitInfoId info,
                                            FileOffset pos, CompletionConfig config) {
  // The cursor has to be set before the parse that stops at it. The scope object lives to the end
  // of the function, so the queries made by `complete` run with the cursor still in place.
  db::KibitzScope cursor(db, db::Kibitz{db::KibitzMode::Completion, info, pos});
  std::optional<KibitzResult> stop = parse_to_cursor(db, info);
  if (!stop)
    return std::nullopt;
  CursorCompletion out;
  // The request refers to `*stop` and views its scopes, so `stop` must outlive this call. The
  // context is moved out only afterwards, because `complete_keywords` reads the completion kind
  // from it.
  out.entries = complete(CompletionRequest{db, *stop, stop->scopes, stop->current_scope, config});
  out.context = std::move(stop->context);
  return out;
}

} // namespace kestrine::completion

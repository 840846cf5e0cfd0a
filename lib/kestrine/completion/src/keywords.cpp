// Keyword completion: one fixed keyword list per completion kind.
#include <span>

#include <fmt/format.h>

#include "kestrine/completion/completion.h"
#include "kestrine/parser/decl_types.h"
#include "kestrine/db/entities.h"

namespace kestrine::completion {

namespace {

// `T` makes a reserved word and `D` a directive word. The split matters to `keyword_name`, which
// looks up the two in different name tables.
constexpr Keyword T(TokenKind t) { return Keyword{t, std::nullopt}; }
constexpr Keyword D(DirectiveKeyword d) { return Keyword{TokenKind::Directive, d}; }
using K = TokenKind;
using DK = DirectiveKeyword;
using Version = decltype(db::EnvOptions::compiler_version);

// In this and the following lists the position of a word is part of the result: `keyword_entry`
// writes it into the sort text. Reordering a list therefore changes the order an editor shows.
constexpr Keyword kMainFile[] = {T(K::Program), T(K::Library), D(DK::Package), T(K::Unit)};
constexpr Keyword kProgramOrLibrary[] = {T(K::Program), T(K::Library)};
constexpr Keyword kPackageBody[] = {D(DK::Requires), D(DK::Contains), T(K::End)};
// `library` is a reserved word in Delphi even when used as a hint, hence `T` among the directives.
constexpr Keyword kHintDirective[] = {D(DK::Deprecated), D(DK::Experimental), D(DK::Platform),
                                      T(K::Library)};
constexpr Keyword kPrivateOrProtected[] = {D(DK::Private), D(DK::Protected)};
constexpr Keyword kParamModifier[] = {T(K::Const), T(K::Var), D(DK::Out)};
constexpr Keyword kProcedureDirective[] = {
    D(DK::Reintroduce), D(DK::Overload),   T(K::Inline),        D(DK::Static),   D(DK::Dynamic),
    D(DK::Virtual),     D(DK::Message),    D(DK::Override),     D(DK::Cdecl),    D(DK::Pascal),
    D(DK::Register),    D(DK::Safecall),   D(DK::Stdcall),      D(DK::Abstract), D(DK::Final),
    D(DK::External),    D(DK::VarArgs),    D(DK::Unsafe),       D(DK::Delayed),  D(DK::Forward),
    D(DK::DispId),      D(DK::Deprecated), D(DK::Experimental), D(DK::Platform), T(K::Library)};
// Pins the length, so a word added or dropped by accident fails to compile. The last index is 24,
// which still fits the two digits of the sort text.
static_assert(std::size(kProcedureDirective) == 25);
constexpr Keyword kClassFamily[] = {D(DK::Abstract), D(DK::Sealed), D(DK::Helper), T(K::Of),
                                    T(K::End)};
constexpr Keyword kClassMember[] = {T(K::Var),        T(K::ThreadVar), T(K::Constructor),
                                    T(K::Destructor), T(K::Procedure), T(K::Function),
                                    D(DK::Operator),  T(K::Property)};
constexpr Keyword kClassMethod[] = {T(K::Constructor), T(K::Destructor), T(K::Procedure),
                                    T(K::Function), D(DK::Operator)};
constexpr Keyword kProcedureOrFunction[] = {T(K::Procedure), T(K::Function)};
constexpr Keyword kPropertySpecifier[] = {D(DK::Index),     D(DK::Read),    D(DK::Write),
                                          D(DK::Stored),    D(DK::Default), D(DK::NoDefault),
                                          D(DK::Implements)};
constexpr Keyword kBinOp[] = {T(K::Div), T(K::Mod), T(K::And), T(K::As),  T(K::Or), T(K::Xor),
                              T(K::Shl), T(K::Shr), T(K::Is),  T(K::Not), T(K::In)};
constexpr Keyword kProgramBlock[] = {
    T(K::Uses),     T(K::Type),        T(K::Const),      T(K::ResourceString),
    T(K::Var),      T(K::ThreadVar),   T(K::Label),      T(K::Procedure),
    T(K::Function), T(K::Constructor), T(K::Destructor), T(K::Class),
    T(K::Exports),  T(K::Begin),       T(K::Asm),        T(K::End)};
// An interface part holds headings and no bodies, so `begin`, `asm` and `label` are left out, and
// `implementation` is the word that ends it.
constexpr Keyword kInterface[] = {
    T(K::Uses),      T(K::Type),      T(K::Const),    T(K::ResourceString), T(K::Var),
    T(K::ThreadVar), T(K::Procedure), T(K::Function), T(K::Exports),        T(K::Implementation)};
constexpr Keyword kImplementation[] = {
    T(K::Uses),        T(K::Type),           T(K::Const),        T(K::ResourceString),
    T(K::Var),         T(K::ThreadVar),      T(K::Procedure),    T(K::Function),
    T(K::Constructor), T(K::Destructor),     T(K::Class),        T(K::Exports),
    T(K::Label),       T(K::Initialization), T(K::Finalization), T(K::End)};
constexpr Keyword kClassBody[] = {
    D(DK::Private),   D(DK::Protected), D(DK::Public),  D(DK::Published), D(DK::Strict),
    T(K::Type),       T(K::Const),      T(K::Var),      T(K::Class),      T(K::Constructor),
    T(K::Destructor), T(K::Procedure),  T(K::Function), T(K::Property),   T(K::End)};
// Unlike a class body, a record has no `protected` or `published` sections, but it may have a
// variant part, hence `case`.
constexpr Keyword kRecordBody[] = {
    D(DK::Private), D(DK::Public),  D(DK::Strict),     T(K::Type),       T(K::Const),
    T(K::Var),      T(K::Class),    T(K::Constructor), T(K::Destructor), T(K::Procedure),
    T(K::Function), T(K::Property), T(K::Case),        T(K::End)};
constexpr Keyword kInterfaceBody[] = {T(K::Procedure), T(K::Function), T(K::Property), T(K::End)};
constexpr Keyword kLocalDecl[] = {T(K::Type),  T(K::Const),     T(K::ResourceString),
                                  T(K::Var),   T(K::Procedure), T(K::Function),
                                  T(K::Label), T(K::Begin),     T(K::Asm)};
// Class, interface, object and dispinterface types can only be written in a type declaration, so
// they are listed here and not in `kType`.
constexpr Keyword kTypeDecl[] = {
    T(K::Array),     T(K::Set),           T(K::Record),     T(K::Class),  T(K::Interface),
    T(K::Procedure), T(K::Function),      D(DK::Reference), T(K::String), T(K::File),
    T(K::Object),    T(K::DispInterface), T(K::Packed),     T(K::Type)};
constexpr Keyword kType[] = {T(K::String),    T(K::Array),    T(K::Set),  T(K::Record),
                             T(K::Procedure), T(K::Function), T(K::File), T(K::Packed)};
constexpr Keyword kParamType[] = {T(K::Array)};
// Shared by the `Argument` and `Expr` kinds.
constexpr Keyword kExpr[] = {T(K::If)};
constexpr Keyword kStatement[] = {
    T(K::If),    T(K::Case),      T(K::Repeat), T(K::While),   T(K::For),  T(K::Try), T(K::Goto),
    T(K::Raise), T(K::Inherited), T(K::Begin),  T(K::Asm),     T(K::With), T(K::Var), T(K::Const),
    T(K::Until), T(K::Else),      T(K::Except), T(K::Finally), T(K::End)};
// The order is also a version split: the first three words are offered for every compiler version,
// the rest from Delphi 13 on. A new constraint for all versions must go into the front part, with
// the count below raised to match.
constexpr Keyword kTypeParamConstraint[] = {T(K::Class),     T(K::Constructor), T(K::Record),
                                            T(K::Interface), D(DK::Unmanaged),  D(DK::NonNull)};
constexpr size_t kConstraintsBeforeDelphi13 = 3;

// The returned spans view the constant arrays above, so they stay valid for the whole run. Warning
// codes and levels have no keywords and give an empty list.
std::span<const Keyword> token_class_list(TokenClass c) {
  switch (c) {
  case TokenClass::MainFile: return kMainFile;
  case TokenClass::ProgramOrLibrary: return kProgramOrLibrary;
  case TokenClass::WarningCode:
  case TokenClass::WarningLevel: return {};
  case TokenClass::ProcedureDirective: return kProcedureDirective;
  case TokenClass::PackageBody: return kPackageBody;
  case TokenClass::BinOp: return kBinOp;
  case TokenClass::HintDirective: return kHintDirective;
  case TokenClass::ClassMethod: return kClassMethod;
  case TokenClass::ClassFamily: return kClassFamily;
  case TokenClass::ClassMember: return kClassMember;
  case TokenClass::PropertySpecifier: return kPropertySpecifier;
  case TokenClass::ParamModifier: return kParamModifier;
  case TokenClass::ProcedureOrFunction: return kProcedureOrFunction;
  case TokenClass::PrivateOrProtected: return kPrivateOrProtected;
  }
  return {};
}

// The byte holds either a `DeclContext` or an `ObjectKind`, so the declaration parts are tested
// first and only the remaining values are read as an object kind. A value in neither enum gives an
// empty list.
std::span<const Keyword> decl_list(uint8_t context) {
  switch (context) {
  case static_cast<uint8_t>(DeclContext::ProgramBlock): return kProgramBlock;
  case static_cast<uint8_t>(DeclContext::Interface): return kInterface;
  case static_cast<uint8_t>(DeclContext::Implementation): return kImplementation;
  case static_cast<uint8_t>(DeclContext::LocalDecl): return kLocalDecl;
  default: break;
  }
  // Helpers and old-style objects share the class list, and dispinterfaces share the interface
  // one.
  switch (static_cast<ObjectKind>(context)) {
  case ObjectKind::Class:
  case ObjectKind::Object:
  case ObjectKind::ClassHelper:
  case ObjectKind::RecordHelper: return kClassBody;
  case ObjectKind::Record: return kRecordBody;
  case ObjectKind::Interface:
  case ObjectKind::DispInterface: return kInterfaceBody;
  }
  return {};
}

// Ordinal types and type references get no keywords, since only names fit there; an unknown tag is
// treated the same way.
std::span<const Keyword> type_list(uint8_t tag) {
  switch (static_cast<TypeCompletion::Tag>(tag)) {
  case TypeCompletion::Tag::TypeDecl: return kTypeDecl;
  case TypeCompletion::Tag::Type:
  case TypeCompletion::Tag::TypeArg: return kType;
  case TypeCompletion::Tag::ParamType: return kParamType;
  case TypeCompletion::Tag::OrdinalType:
  case TypeCompletion::Tag::TypeRef: return {};
  }
  return {};
}

} // namespace

// A `Directive` token with no directive set falls back to the name of the token kind.
std::string_view keyword_name(const Keyword &keyword) {
  if (keyword.token == TokenKind::Directive && keyword.directive)
    return directive_keyword_name(*keyword.directive);
  return token_kind_name(keyword.token);
}

// For example, `ResourceString` at index 3 of the interface list becomes label "resourcestring"
// with sort text "~03resourcestring".
CompletionEntry keyword_entry(const Keyword &keyword, size_t index) {
  std::string name(keyword_name(keyword));
  // Only ASCII letters are changed, so the result does not depend on the locale.
  for (char &c : name)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  // The tilde sorts after ASCII letters, digits and the underscore. The zero padding keeps text
  // order equal to list order: "~02" comes before "~10", while a bare "~2" would come after it.
  // This holds for lists of up to 100 words.
  std::string sort = fmt::format("~{:02}{}", index, name);
  return CompletionEntry{std::nullopt, compact_text::CompactText(name),
                         compact_text::CompactText(sort), kKeywordKind};
}

void complete_keywords(std::vector<CompletionEntry> &out, const CompletionRequest &request) {
  if (!request.config.keywords())
    return;
  const CompletionKind &kind = request.result.context.completion_kind;
  using Tag = CompletionKind::Tag;
  // Declared outside the switch because `list` may point at it until the loop at the end has run.
  Keyword single;
  std::span<const Keyword> list;
  switch (kind.tag) {
  case Tag::Token:
    single.token = static_cast<TokenKind>(kind.a);
    // `kind.b` names a directive only when the token is `Directive`; for other tokens the field
    // stays empty.
    if (single.token == TokenKind::Directive)
      single.directive = static_cast<DirectiveKeyword>(kind.b);
    list = std::span<const Keyword>(&single, 1);
    break;
  case Tag::TokenClass: list = token_class_list(static_cast<TokenClass>(kind.a)); break;
  case Tag::Decl: list = decl_list(kind.a); break;
  case Tag::Type: list = type_list(kind.a); break;
  case Tag::Argument:
  case Tag::Expr: list = kExpr; break;
  case Tag::Statement: list = kStatement; break;
  case Tag::TypeParamConstraint: {
    // The comparison relies on the version enum being declared in release order.
    bool recent = request.db.env_options().compiler_version >= Version::Delphi13;
    list = std::span<const Keyword>(kTypeParamConstraint)
               .first(recent ? std::size(kTypeParamConstraint) : kConstraintsBeforeDelphi13);
    break;
  }
  // Kinds without keywords, such as `UnitRef` and `Member`, leave the list empty, and nothing is
  // appended.
  default: break;
  }
  out.reserve(out.size() + list.size());
  // The index counts keywords and not entries of `out`: after 50 symbols the first keyword still
  // gets "~00".
  for (size_t i = 0; i < list.size(); ++i)
    out.push_back(keyword_entry(list[i], i));
}

} // namespace kestrine::completion

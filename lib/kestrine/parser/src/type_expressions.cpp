// Type expressions: annotations, named and generic types, type arguments, arrays,
// pointers, sets, files, enumerations, subranges, strings and procedural types; the
// structured forms are dispatched to structured_types.cpp.
#include <fmt/format.h>

#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
// The payload depends on the tag: a type reference carries the tag of its context, a type
// declaration carries its context, and the others carry 0.
CompletionKind type_completion(const TypeCompletion &c) {
  uint8_t payload = c.tag == TypeCompletion::Tag::TypeRef    ? static_cast<uint8_t>(c.ref.tag)
                    : c.tag == TypeCompletion::Tag::TypeDecl ? static_cast<uint8_t>(c.context)
                                                             : 0;
  return CompletionKind::of(CompletionKind::Tag::Type, static_cast<uint8_t>(c.tag), payload,
                            c.decl_sym());
}
} // namespace

// Position 0 means that no `packed` was written. The reported span of 6 is the length of that
// word.
void Parser::packed_not_allowed(SourcePos packed) {
  if (packed == 0)
    return;
  sema_.report_diagnostic(packed, 6, types::DiagnosticKind::PackedNotAllowed());
}

// Accepts three contexts: a full type, a parameter type and an unspecified type reference. Another
// context is a mistake in the calling code and ends in fatal, not in a syntax error.
Ty Parser::type_annotation(TypeCompletion context) {
  Checkpoint node = start_node(NodeKind::TypeAnnotation);
  expect(TokenKind::Colon);
  if (completing_here())
    complete(type_completion(context));
  Ty ty = 0;
  switch (context.tag) {
  case TypeCompletion::Tag::Type: ty = type_expr(context); break;
  case TypeCompletion::Tag::ParamType:
    // In a parameter `array of T` is an open array, whereas type_expr would build a dynamic array
    // from the same words. `array of const` is a separate type without an element type to parse.
    if (at(TokenKind::Array)) {
      Checkpoint array = start_node(NodeKind::None);
      expect(TokenKind::Array);
      expect(TokenKind::Of);
      if (at(TokenKind::Const)) {
        bump();
        finish_node_as(array, NodeKind::ArrayOfConstType);
        ty = sema_.new_array_of_const_type();
      } else {
        Ty element = type_reference(TypeRefContext::of(TypeRefContext::Tag::Unspecified));
        finish_node_as(array, NodeKind::OpenArrayType);
        ty = sema_.new_open_array_type(element);
      }
    } else {
      // Parameters take a type by name, so forms such as a record or an enumeration cannot be
      // written in place.
      ty = type_reference(TypeRefContext::of(TypeRefContext::Tag::Unspecified));
    }
    break;
  case TypeCompletion::Tag::TypeRef:
    if (context.ref.tag == TypeRefContext::Tag::Unspecified) {
      ty = type_reference(context.ref);
      break;
    }
    [[fallthrough]];
  default:
    fatal(fmt::format("TypeCompletion({}) is unreachable on this path",
                      static_cast<int>(context.tag)));
  }
  finish_node(node);
  return ty;
}

// `file` and `string` are keyword tokens that named_type would not read as identifiers, so they
// are mapped to their builtin types here.
Ty Parser::type_reference(TypeRefContext ref) {
  if (at(TokenKind::File) || at(TokenKind::String)) {
    bool file = at(TokenKind::File);
    Checkpoint node = start_node(NodeKind::NameRef);
    bump();
    finish_node(node);
    return file ? sema_.builtin_type_c() : sema_.builtin_type_b();
  }
  return named_type(ref, std::nullopt);
}

// On false the depth has not been raised, so the caller must not call leave_type_nesting. The flag
// keeps the report to one per outermost type, even if several of its inner types go too deep.
bool Parser::enter_type_nesting() {
  if (type_depth_ >= kMaxExpressionDepth) {
    if (!type_overflow_)
      report_at_current(types::DiagnosticKind::ExpressionsTooDeep(kMaxExpressionDepth));
    type_overflow_ = true;
    return false;
  }
  ++type_depth_;
  return true;
}

// The flag is cleared on leaving the outermost type, so the next type can report again.
void Parser::leave_type_nesting() {
  if (--type_depth_ == 0)
    type_overflow_ = false;
}

Ty Parser::type_expr(TypeCompletion context) {
  if (completing_here())
    complete(type_completion(context));
  // The error type is returned without consuming a token.
  if (!enter_type_nesting()) {
    Checkpoint error = start_node(NodeKind::ErrorType);
    finish_node(error);
    return sema_.new_error_type(0);
  }
  // Declared after the check above, so the depth is lowered just when it was raised, on whichever
  // path the function returns.
  struct Leave {
    Parser &p;
    ~Leave() { p.leave_type_nesting(); }
  } leave{*this};
  Checkpoint node = start_node(NodeKind::None);
  // The symbol being declared, or 0 when the type is written in place. The helpers below attach
  // their result to it when it is not 0.
  Sym sym = context.decl_sym();
  SourcePos packed = 0;
  if (at(TokenKind::Packed)) {
    packed = current_.start;
    bump();
  }
  // `packed` is accepted first and judged at the end: arrays, sets, files, records, classes and
  // objects set this flag, and for the other types the word is reported.
  bool packs = false;
  Ty ty = 0;
  switch (current_.kind) {
  // The helpers take over `node` and finish it under their own kind. Branches that keep it have to
  // finish it here.
  case TokenKind::String: ty = string_type(sym, std::move(node)); break;
  case TokenKind::Ident:
  case TokenKind::EscapedIdent:
  case TokenKind::Directive: {
    // Both words are needed, so a type that is merely named Reference is still read as a name.
    if (context.is_type_decl() && current_.is_directive(DirectiveKeyword::Reference) &&
        peek().kind == TokenKind::To) {
      ty = method_reference_type(sym, std::move(node));
      break;
    }
    // `Red..Blue` shows its `..` as the second token. For longer bounds is_not_subrange decides,
    // and what remains is a type name.
    if (peek().kind == TokenKind::DotDot || !is_not_subrange()) {
      ty = subrange_type(sym, std::move(node));
      break;
    }
    ty = named_type(TypeRefContext::of(TypeRefContext::Tag::Unspecified), std::move(node));
    // `TFoo = TBar` gives the symbol the very type of TBar. A type of its own needs the `type`
    // form handled by distinct_type.
    if (sym != 0)
      sema_.set_sym_ty(sym, ty);
    break;
  }
  case TokenKind::OpenParen: ty = enum_type(sym, std::move(node)); break;
  case TokenKind::Caret: ty = pointer_type(sym, std::move(node)); break;
  case TokenKind::Plus:
  case TokenKind::Minus:
  case TokenKind::IntegerLiteral:
  case TokenKind::StringLiteral: ty = subrange_type(sym, std::move(node)); break;
  case TokenKind::Array:
    packs = true;
    ty = array_type(sym, std::move(node));
    break;
  case TokenKind::Set:
    packs = true;
    ty = set_type(sym, std::move(node));
    break;
  case TokenKind::File:
    packs = true;
    ty = file_type(sym, std::move(node));
    break;
  case TokenKind::Procedure:
  case TokenKind::Function: ty = procedural_type(sym, std::move(node)); break;
  case TokenKind::Record:
    packs = true;
    ty = record_type(sym, std::move(node));
    break;
  case TokenKind::Class:
  case TokenKind::Object:
  case TokenKind::Interface:
  case TokenKind::DispInterface:
    // These forms need a declaration to belong to. Elsewhere the result is an error type and the
    // keyword is left unread.
    if (!context.is_type_decl()) {
      finish_node_as(node, NodeKind::ErrorType);
      ty = sema_.new_error_type(0);
      break;
    }
    if (sym == 0)
      fatal("structured type without a declared symbol");
    if (at(TokenKind::Class)) {
      packs = true;
      // class_type receives the position because a forward `packed class;` has to pass that fact
      // on.
      ty = class_type(sym, std::move(node), packed);
    } else if (at(TokenKind::Object)) {
      packs = true;
      ty = object_type(sym, std::move(node));
    } else if (at(TokenKind::Interface)) {
      ty = interface_type(sym, std::move(node));
    } else {
      ty = dispinterface_type(sym, std::move(node));
    }
    break;
  // `= type T` makes sense just for a declared symbol; without one it falls into the missing-type
  // error.
  case TokenKind::Type:
    if (sym != 0) {
      ty = distinct_type(sym, std::move(node));
      break;
    }
    [[fallthrough]];
  default:
    error_expected(types::ExpectedItem::Type);
    finish_node_as(node, NodeKind::ErrorType);
    ty = sema_.new_error_type(sym);
    break;
  }
  if (!packs)
    packed_not_allowed(packed);
  return ty;
}

Ty Parser::string_type(Sym sym, Checkpoint node) {
  bump();
  // `string` alone is the builtin type, while `string[20]` makes a short string type from the
  // constant in the brackets.
  if (!at(TokenKind::OpenBracket)) {
    finish_node_as(node, NodeKind::NameRef);
    Ty ty = sema_.builtin_type_b();
    if (sym != 0)
      sema_.set_sym_ty(sym, ty);
    return ty;
  }
  Checkpoint length = start_node(NodeKind::StringLength);
  expect(TokenKind::OpenBracket);
  ParsedExpr value = constant_expression();
  expect(TokenKind::CloseBracket);
  finish_node(length);
  finish_node_as(node, NodeKind::ShortStringType);
  return sema_.new_short_string_type(sym, value.value);
}

// Parses `A`, `A<B>` or a dotted chain of these and resolves it. A caller that has already opened
// a node passes it in, and it becomes the node of the first name part.
Ty Parser::named_type(TypeRefContext ref, std::optional<Checkpoint> given) {
  if (completing_here())
    complete(type_completion(TypeCompletion::type_ref(ref)));
  Checkpoint node = given ? std::move(*given) : start_node(NodeKind::None);
  given.reset();
  // Kept so that a dotted name can be wrapped afterwards. For `A.B.C` one node starts at A and
  // covers `A.B`, then a second starts at the same place and covers the whole.
  uint32_t name_start = node.index();
  ParsedIdent first = identifier(IdentMode::Plain);
  if (first.at_cursor)
    relex_current();
  // Holds at most one entry, since type_arguments returns the whole list as a single interned
  // type.
  std::vector<Ty> args;
  if (at(TokenKind::LessThan)) {
    args.push_back(type_arguments());
    finish_node_as(node, NodeKind::GenericNamePart);
  } else {
    finish_node_as(node, NodeKind::NamePart);
  }
  // Lets `PNode = ^TNode` come before TNode. Only a plain name qualifies, without arguments or a
  // dot, and a pointer must also have a symbol to attach the reference to. A type already in scope
  // is used directly; otherwise a forward reference is returned.
  bool forward_ref = args.empty() && !at(TokenKind::Dot) &&
                     ((ref.tag == TypeRefContext::Tag::Pointer && ref.payload != 0) ||
                      ref.tag == TypeRefContext::Tag::ClassRef);
  if (forward_ref) {
    if (Ty t = sema_.find_scope_type(first.name.view()))
      return t;
    return sema_.forward_type_ref(ref.payload, first.name.view());
  }
  // The symbol under the cursor is recorded first. The pass stops here just when no `.` follows,
  // since the later parts of a dotted name have still to be resolved.
  if (first.at_cursor) {
    Sym found = sema_.complete_type_name(first.name.view(), ref.is_attribute());
    sema_.kibitz_context().sym = found;
    if (found != 0 && sema_.decl_group_has(found))
      sema_.mark_decl_group(found);
    else if (found != 0 && sema_.is_enclosing_type(found))
      relex_current();
    else if (!at(TokenKind::Dot) && mode_.has_cursor && kibitz_mode() != KibitzMode::Hover)
      kibitz_abort();
  }
  Ty ty = sema_.resolve_type_name(0, first.name.view(), args, ref.is_attribute());
  // Each turn looks the next part up inside the type found so far, starting from the first name,
  // which was resolved with container 0.
  while (at(TokenKind::Dot)) {
    unwind_if_cancelled();
    Checkpoint dotted = start_node_at(name_start, NodeKind::DottedTypeName);
    expect(TokenKind::Dot);
    if (completing_here()) {
      sema_.kibitz_context().container = ty;
      complete(CompletionKind::member(MemberCompletion::Type));
    }
    Checkpoint part = start_node(NodeKind::None);
    ParsedIdent name = identifier(IdentMode::Member);
    if (name.at_cursor)
      relex_current();
    std::vector<Ty> part_args;
    if (at(TokenKind::LessThan)) {
      part_args.push_back(type_arguments());
      finish_node_as(part, NodeKind::GenericNamePart);
    } else {
      finish_node_as(part, NodeKind::NamePart);
    }
    ty = sema_.resolve_type_name(ty, name.name.view(), part_args, ref.is_attribute());
    // Also true when the cursor was on the first part: for `A.B` with the cursor on A the pass
    // ends after B has been resolved.
    if ((name.at_cursor || first.at_cursor) && mode_.has_cursor &&
        kibitz_mode() != KibitzMode::Hover)
      kibitz_abort();
    finish_node(dotted);
  }
  return ty;
}

Ty Parser::type_arguments() {
  Checkpoint node = start_node(NodeKind::TypeArgumentList);
  LexMode saved = lex_mode_;
  // Inside the brackets ">" never joins a following "="; a directive body keeps its mode.
  if (lex_mode_ != LexMode::Directive)
    lex_mode_ = LexMode::TypeParams;
  // Counts open brackets so that nested lists keep the mode. In `A<B<C>>` the inner list lowers
  // the depth from 2 to 1 and the mode stays, so the second `>` is still scanned for type
  // arguments. The outer list reaches 0 and restores the mode before its `>` is consumed.
  ++angle_depth_;
  expect(TokenKind::LessThan);
  std::vector<Ty> types;
  type_list(TypeCompletion::of(TypeCompletion::Tag::TypeArg), TokenKind::Comma,
            TokenKind::GreaterThan, types);
  --angle_depth_;
  // The token after the closing ">" is scanned in the enclosing mode.
  if (angle_depth_ == 0)
    lex_mode_ = saved == LexMode::Directive ? saved : LexMode::Normal;
  expect(TokenKind::GreaterThan);
  finish_node(node);
  return sema_.intern_type_args(types);
}

// Reads at least one type and accepts a separator before the terminator, as in `<Integer, >`. The
// terminator is left for the caller to expect.
void Parser::type_list(TypeCompletion item, TokenKind separator, TokenKind terminator,
                       std::vector<Ty> &into) {
  unwind_if_cancelled();
  for (;;) {
    into.push_back(type_expr(item));
    if (!at(separator))
      return;
    bump();
    unwind_if_cancelled();
    if (at(terminator))
      return;
  }
}

Ty Parser::array_type(Sym sym, Checkpoint node) {
  expect(TokenKind::Array);
  std::vector<Ty> indexes;
  if (at(TokenKind::OpenBracket)) {
    Checkpoint list = start_node(NodeKind::ArrayIndexList);
    expect(TokenKind::OpenBracket);
    type_list(TypeCompletion::of(TypeCompletion::Tag::OrdinalType), TokenKind::Comma,
              TokenKind::CloseBracket, indexes);
    expect(TokenKind::CloseBracket);
    finish_node(list);
  }
  expect(TokenKind::Of);
  Ty element = type_expr(TypeCompletion::of(TypeCompletion::Tag::Type));
  finish_node_as(node, NodeKind::ArrayType);
  // No brackets means a dynamic array. Brackets give at least one entry even when they are empty,
  // because type_list adds a type for each attempt.
  if (indexes.empty())
    return sema_.new_dynamic_array_type(sym, element);
  // Built from the last index inwards: `array[A, B] of T` first makes an array of T over B, then
  // an array of that over A. Just the outermost one carries the symbol.
  Ty ty = element;
  for (size_t i = indexes.size(); i-- > 0;)
    ty = sema_.new_array_type(i == 0 ? sym : 0, indexes[i], ty);
  if (sym != 0)
    sema_.set_sym_ty(sym, ty);
  return ty;
}

Ty Parser::pointer_type(Sym sym, Checkpoint node) {
  expect(TokenKind::Caret);
  // The symbol travels in the context, which is what allows named_type to defer an unknown target.
  // A pointer written in place passes 0 and is resolved at once.
  Ty target = type_reference(TypeRefContext::of(TypeRefContext::Tag::Pointer, sym));
  finish_node_as(node, NodeKind::PointerType);
  return sema_.new_pointer_type(sym, target);
}

Ty Parser::set_type(Sym sym, Checkpoint node) {
  expect(TokenKind::Set);
  expect(TokenKind::Of);
  Ty base = type_expr(TypeCompletion::of(TypeCompletion::Tag::OrdinalType));
  finish_node_as(node, NodeKind::SetType);
  return sema_.new_set_type(sym, base);
}

Ty Parser::file_type(Sym sym, Checkpoint node) {
  expect(TokenKind::File);
  if (at(TokenKind::Of)) {
    bump();
    Ty element = type_expr(TypeCompletion::of(TypeCompletion::Tag::Type));
    finish_node_as(node, NodeKind::FileType);
    return sema_.new_file_type(sym, element);
  }
  // `file` without `of` is the builtin type itself, so the symbol becomes another name for it and
  // no new type is made.
  Ty ty = sema_.builtin_type_c();
  if (sym != 0)
    sema_.set_sym_ty(sym, ty);
  finish_node_as(node, NodeKind::NameRef);
  return ty;
}

Ty Parser::enum_type(Sym sym, Checkpoint node) {
  // 0 is an enumeration written in place, 1 a declared one and 2 a declared one under ScopedEnums.
  // The symbol is tested first, so the switch has no effect on an enumeration without a name.
  uint8_t mode = sym == 0                                                         ? 0
                 : sema_.options().switch_state(CompilerDirectiveId::ScopedEnums) ? 2
                                                                                  : 1;
  expect(TokenKind::OpenParen);
  // Created before its elements are read, since each element is given this type.
  Ty ty = sema_.new_enum_type(sym, mode);
  sema_.push_scope({ScopeRequest::Kind::EnumMembers, ty, {}});
  bool has_previous = false;
  int64_t value = 0;
  for (size_t i = 0;; ++i) {
    unwind_if_cancelled();
    if (i > 0 && at(TokenKind::CloseParen))
      break;
    Checkpoint element = start_node(NodeKind::EnumElement);
    DeclAttributes prelude;
    if (auto doc = take_doc_block()) {
      prelude.doc_start = doc->first;
      prelude.doc_length = doc->second;
    }
    while (at(TokenKind::OpenBracket)) {
      unwind_if_cancelled();
      attribute_list(prelude);
    }
    SourcePos start = prelude.start() != 0 ? prelude.start() : current_.start;
    ParsedIdent name = identifier(IdentMode::Plain);
    std::optional<sema::ExprValue> init;
    // Read before the element is declared, so an initializer cannot refer to its own element.
    if (at(TokenKind::Equal))
      init = const_initializer();
    Sym e = sema_.declare(prelude, name, DeclKind::EnumMember);
    sema_.set_sym_ty(e, ty);
    // `(a, b = 5, c, d = 1)` gives 0, 5, 6 and 1. An initializer without an integral value counts
    // as absent, so the element takes the previous value plus one, or 0 if it is the first.
    std::optional<int64_t> n =
        init && init->value ? types::integral_value(*init->value) : std::nullopt;
    if (n)
      value = *n;
    else if (has_previous)
      value = value + 1;
    else
      value = 0;
    has_previous = true;
    sema_.set_enum_value(e, value);
    finish_declared_name(element, e, start, 0, name.range.start, name.range.length);
    // Unless the enumeration is scoped, its elements are also declared outside it, so `Red` can be
    // written as well as `TColor.Red`.
    if (mode != 2)
      sema_.declare_in_enclosing_scope(e, name.range);
    if (!at(TokenKind::Comma))
      break;
    bump();
  }
  sema_.pop_scope();
  expect(TokenKind::CloseParen);
  finish_node_as(node, NodeKind::EnumType);
  return ty;
}

Ty Parser::subrange_type(Sym sym, Checkpoint node) {
  ParsedExpr low = constant_expression();
  expect(TokenKind::DotDot);
  ParsedExpr high = constant_expression();
  finish_node_as(node, NodeKind::SubrangeType);
  return sema_.new_subrange_type(sym, low.value, high.value);
}

Ty Parser::procedural_type(Sym sym, Checkpoint node) {
  bool function = at(TokenKind::Function);
  bump();
  RoutineSignature signature = routine_signature(2, function);
  Ty ty = sema_.declare_method(sym, signature);
  finish_node_as(node, NodeKind::ProceduralType);
  return ty;
}

Ty Parser::method_reference_type(Sym sym, Checkpoint node) {
  // type_expr has already seen `reference` and `to` before calling, so a mismatch here is an error
  // in the parser and not in the source text.
  if (!current_.is_directive(DirectiveKeyword::Reference))
    fatal("Expect `reference` directive");
  bump();
  if (!at(TokenKind::To))
    fatal("Expect `to` keyword");
  bump();
  // Stays true when neither keyword follows: the error is reported, nothing is consumed, and the
  // signature is read as that of a function.
  bool function = true;
  if (at(TokenKind::Function)) {
    bump();
  } else if (at(TokenKind::Procedure)) {
    bump();
    function = false;
  } else {
    if (completing_here())
      complete(CompletionKind::token_class(TokenClass::ProcedureOrFunction));
    report_at_current(types::DiagnosticKind::ProcedureOrFunctionExpected());
  }
  // A method reference is modelled as an interface with an implicit base and one invoke method
  // that carries the signature. The scope must be open before the base, the flag and the method
  // are set.
  Ty ty = sema_.sym_type(sym, ObjectKind::Interface);
  sema_.push_scope({ScopeRequest::Kind::TypeMembers, ty, {}});
  sema_.set_implicit_base();
  sema_.set_object_flag(2);
  Sym invoke = sema_.declare_invoke_method(sym, function);
  RoutineSignature signature = routine_signature(3, function);
  Ty result = sema_.declare_method(invoke, signature);
  sema_.pop_scope();
  finish_node_as(node, NodeKind::MethodReferenceType);
  return result;
}

} // namespace kestrine

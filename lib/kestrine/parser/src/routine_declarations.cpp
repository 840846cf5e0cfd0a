// Procedures, functions, constructors, destructors and class operators: declarations
// with or without body, method headings, method resolution clauses, signatures with
// their directives, and routine bodies. An implementation heading (`procedure
// TFoo.Bar;`) attaches its body to the matching declaration of this unit.
#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
// Parses routine headings and bodies, for free routines and implementations in routine_decl and
// for members of a type in method_decl. Both read the heading through routine_signature, which
// loops over routine_directive and collects parameters, result and flags; those flags then decide
// who consumes the semicolon and whether a body follows. The set of seen ids links the two: a
// heading that awaits its body is added, and routine_decl removes it once the body is parsed.
// Scopes pushed for a container or type parameters stay open just for the signature, and the body
// gets a local scope of its own.
bool is_routine_keyword(TokenKind k) {
  return k == TokenKind::Procedure || k == TokenKind::Function || k == TokenKind::Constructor ||
         k == TokenKind::Destructor;
}

// Relies on the numeric order of MethodKind: the class variants lie 4 above the plain ones, so a
// function is 1 and a class function 5.
MethodKind method_kind(TokenKind k, bool after_class, bool is_operator) {
  if (is_operator)
    return MethodKind::ClassOperator;
  uint8_t base = k == TokenKind::Function      ? 1
                 : k == TokenKind::Constructor ? 2
                 : k == TokenKind::Destructor  ? 3
                                               : 0;
  return static_cast<MethodKind>(after_class ? base + 4 : base);
}

// The name a class constructor, class destructor or class operator is stored under
// (Create@, &op_Addition): the one its declaration in the type was entered with.
std::optional<std::string> stored_name(MethodKind kind, std::string_view name) {
  // The cast goes by number, so both MethodKind enums must list their values in the same order.
  return types::stored_name(types::special_method(static_cast<types::MethodKind>(kind)), name);
}
} // namespace

void Parser::routine_decl(DeclContext context, DeclPrelude &prelude) {
  // The node's kind is left open until the keyword is known: it becomes RoutineDecl for a routine,
  // or Error when class is followed by something else.
  Checkpoint node = node_at_marker(prelude, NodeKind::None);
  SourcePos class_pos = 0;
  if (at(TokenKind::Class)) {
    class_pos = current_.start;
    bump();
    if (!is_routine_keyword(current_.kind) && !current_.is_directive(DirectiveKeyword::Operator)) {
      if (completing_here())
        complete(CompletionKind::token_class(TokenClass::ClassMethod));
      finish_node_as(node, NodeKind::Error);
      return;
    }
  }
  bool is_operator = class_pos != 0 && current_.is_directive(DirectiveKeyword::Operator);
  MethodKind kind = method_kind(current_.kind, class_pos != 0, is_operator);
  SourcePos routine_start = class_pos != 0 ? class_pos : current_.start;
  bump();
  if (tree_)
    tree_->set_node_kind(node.index(), NodeKind::RoutineDecl);
  DeclAttributes attrs = prelude.take_attributes();
  SourcePos start = attrs.start() != 0 ? attrs.start() : routine_start;

  // The name, part by part: `TOuter.TInner<T>.Method<U>`.
  Ty container = 0;
  ParsedIdent name;
  Sym part_sym = 0;
  std::vector<GenericParamGroupDecl> params;
  // For TOuter.TInner<T>.Method<U>, TOuter is looked up in container 0 with arity 0, TInner in
  // TOuter with arity 1, and Method in TInner with arity 1. The loop ends at the first part
  // without a dot, so name, params and part_sym then describe the routine itself, not its
  // qualifiers.
  for (;;) {
    name = identifier(kind == MethodKind::ClassOperator ? IdentMode::Operator : IdentMode::Plain);
    if (name.at_cursor)
      relex_current();
    params = type_params();
    uint32_t arity = generic_arity(params);
    part_sym = 0;
    // Special methods are tried under their stored name first; the written name is the fallback.
    if (is_special(kind) && container != 0)
      if (auto stored = stored_name(kind, name.name.view()))
        part_sym = sema_.lookup_routine_name(container, *stored, arity);
    if (part_sym == 0)
      part_sym = sema_.lookup_routine_name(container, name.name.view(), arity);
    if (!at(TokenKind::Dot))
      break;
    unwind_if_cancelled();
    bump();
    // A part that does not resolve to a container leaves the old one in place, and the next name
    // is looked up there.
    if (part_sym != 0) {
      if (Ty t = sema_.member_container(part_sym)) {
        container = t;
        if (name.at_cursor)
          sema_.kibitz_context().sym = part_sym;
      }
    }
  }
  // The signature may name members of the container and its own type parameters, so both scopes
  // are open before it is parsed. They are popped below in reverse order under the same two
  // conditions.
  if (container != 0)
    sema_.push_scope({ScopeRequest::Kind::WithContainer, container, {}});
  if (!params.empty()) {
    sema_.push_scope({ScopeRequest::Kind::WithTypeParams, 0, {}});
    sema_.declare_scope_type_params(params);
  }
  RoutineSignature signature = routine_signature(0, is_function(kind));
  Sym sym = 0;
  Ty routine = 0;
  // An implementation heading that matches an earlier declaration reuses its symbol and type, and
  // only the parameter locations are recorded anew. Without a match, routine stays 0 and a new
  // symbol is declared.
  if (is_implementation_context(context) && part_sym != 0) {
    if (Ty match = sema_.match_declared_routine(part_sym, signature)) {
      sema_.record_param_locations(match, signature);
      sym = sema_.type_owner(match);
      routine = match;
    }
  }
  if (routine == 0) {
    sym = sema_.declare(attrs, name, DeclKind::Method, static_cast<uint8_t>(kind));
    routine = sema_.declare_method(sym, signature);
  }
  SourcePos semicolon = 0;
  // Bit 2 means a directive was read after a semicolon, so the heading's first semicolon is
  // already consumed and one after the last directive is optional. In "procedure P; overload;" the
  // second one is taken here. Without the bit the semicolon is required.
  if (signature.parse_flags & 2) {
    if (at(TokenKind::Semicolon)) {
      semicolon = current_.start;
      bump();
    }
  } else {
    semicolon = decl_semicolon();
  }
  if (!params.empty())
    sema_.pop_scope();
  if (container != 0)
    sema_.pop_scope();
  if (is_implementation_context(context)) {
    // Bit 1 is set by forward and external, which have no body at this place; the symbol is noted
    // as seen instead.
    if (signature.parse_flags & 1) {
      sema_.insert_seen_id(sym);
    } else {
      routine_body(routine);
      // Replaces the heading's semicolon, so the recorded range covers the body too.
      semicolon = decl_semicolon();
      sema_.remove_seen_id(sym);
      if (name.at_cursor) {
        sema_.kibitz_context().sym = sym;
        sema_.kibitz_context().in_method_impl = true;
      }
    }
  } else if (context == DeclContext::Interface) {
    sema_.insert_seen_id(sym);
  }
  if (sym != 0)
    finish_declared_name(node, sym, start, semicolon, name.range.start, name.range.length);
  else
    finish_node(node);
}

void Parser::method_decl(ObjectKind object_kind, DeclAttributes prelude, Checkpoint item,
                         SourcePos class_pos) {
  SourcePos start = prelude.start() != 0 ? prelude.start()
                    : class_pos != 0     ? class_pos
                                         : current_.start;
  bool is_operator = class_pos != 0 && current_.is_directive(DirectiveKeyword::Operator);
  // The caller has to arrive at a routine keyword, or at operator after a consumed class.
  if (!is_routine_keyword(current_.kind) && !is_operator)
    fatal("Method keyword");
  // Saved before bump, since the resolution test below needs the keyword and current_ has moved on
  // by then.
  TokenKind keyword = current_.kind;
  MethodKind kind = method_kind(keyword, class_pos != 0, is_operator);
  bump();
  ParsedIdent name = identifier(is_operator ? IdentMode::Operator : IdentMode::Plain);
  // In a class, "IFoo.Bar = DoBar" is a resolution clause. At "<" the lookahead tells IFoo<T>.Bar
  // from a generic method such as Map<T>; it consumes nothing, as either path then parses the
  // bracket itself.
  if (object_kind == ObjectKind::Class &&
      (keyword == TokenKind::Procedure || keyword == TokenKind::Function) &&
      (at(TokenKind::Dot) || (at(TokenKind::LessThan) && type_args_then_dot()))) {
    method_resolution(std::move(name), std::move(item));
    return;
  }
  if (tree_)
    tree_->set_node_kind(item.index(), NodeKind::RoutineDecl);
  if (name.at_cursor)
    relex_current();
  std::vector<GenericParamGroupDecl> params = type_params();
  Sym sym = sema_.declare(prelude, name, DeclKind::Method, static_cast<uint8_t>(kind));
  RoutineSignature signature;
  Ty routine;
  if (params.empty()) {
    signature = routine_signature(1, is_function(kind));
    routine = sema_.declare_method(sym, signature);
  } else {
    // The type parameters belong to the method's symbol, so that is declared first, and they must
    // be in scope before parameters and result can name them.
    sema_.push_scope({ScopeRequest::Kind::WithTypeParams, 0, {}});
    sema_.declare_type_params(sym, params);
    signature = routine_signature(1, is_function(kind));
    routine = sema_.declare_method(sym, signature);
    sema_.pop_scope();
  }
  SourcePos semicolon = 0;
  if (signature.parse_flags & 2) {
    if (at(TokenKind::Semicolon)) {
      semicolon = current_.start;
      bump();
    }
  } else {
    semicolon = decl_semicolon();
  }
  // Only methods that can have a body here wait for one; interface and abstract methods are left
  // out of the seen set.
  if (!is_interface(object_kind) && !sema_.is_abstract_routine(routine))
    sema_.insert_seen_id(sym);
  finish_declared_name(item, sym, start, semicolon, name.range.start, name.range.length);
}

// For "procedure IFoo.Bar = DoBar;" this records that Bar of IFoo is carried out by DoBar. It
// takes over after the first name, with the current token at "<" or the dot.
void Parser::method_resolution(ParsedIdent interface_name, Checkpoint item) {
  if (tree_)
    tree_->set_node_kind(item.index(), NodeKind::MethodResolution);
  std::vector<Ty> args;
  if (at(TokenKind::LessThan))
    args.push_back(type_arguments());
  Ty interface_ty = sema_.resolve_type_name(0, interface_name.name.view(), args, false);
  expect(TokenKind::Dot);
  ParsedIdent method = identifier(IdentMode::Plain);
  expect(TokenKind::Equal);
  ParsedIdent implementing = identifier(IdentMode::Plain);
  (void)member_end();
  sema_.add_method_resolution(interface_ty, method.name.view(), implementing.name.view());
  finish_node(item);
}

// heading_kind is 0 from routine_decl and 1 from method_decl; it limits directive completion and
// the noreturn flag to those headings.
RoutineSignature Parser::routine_signature(uint8_t heading_kind, bool function) {
  (void)function;
  RoutineSignature signature;
  if (at(TokenKind::OpenParen))
    signature.params = formal_parameters();
  if (at(TokenKind::Colon)) {
    TextMark mark = mark_type_name();
    signature.result = result_type();
    signature.result_type_name = written_type_name(mark);
  }
  for (;;) {
    // Noted before routine_directive consumes the semicolon. For "procedure P; overload; stdcall;"
    // the loop takes two directives, sets bit 2 and stops at the last semicolon; "procedure P
    // stdcall;" leaves the bit clear.
    bool after_semicolon = at(TokenKind::Semicolon);
    if (heading_kind <= 1)
      complete_routine_directive(after_semicolon);
    if (!routine_directive(heading_kind, signature))
      break;
    if (after_semicolon)
      signature.parse_flags |= 2;
    unwind_if_cancelled();
  }
  return signature;
}

void Parser::complete_routine_directive(bool after_semicolon) {
  // The methods of an interface take none of these directives.
  if (kibitz_mode() != KibitzMode::Completion || sema_.in_interface_type())
    return;
  if (!after_semicolon) {
    if (at_cursor())
      complete(CompletionKind::token_class(TokenClass::ProcedureDirective));
    return;
  }
  // After the ";" only on its own line: a later line starts the next declaration.
  const Token &next = peek();
  if (next.kind != TokenKind::Kibitz)
    return;
  FileLocation a = sema_.file_location(current_.start), b = sema_.file_location(next.start);
  if (a.path == b.path && a.line == b.line)
    complete(CompletionKind::token_class(TokenClass::ProcedureDirective));
}

Ty Parser::result_type() {
  Checkpoint node = start_node(NodeKind::ResultType);
  expect(TokenKind::Colon);
  Ty ty = type_reference(TypeRefContext::of(TypeRefContext::Tag::Unspecified));
  finish_node(node);
  return ty;
}

namespace {
// Groups the words by what they do to the signature. NoEffect is accepted but sets nothing, while
// None ends the directive list.
enum class RoutineDirective : uint8_t {
  None,
  Hint,
  OfObject,
  Abstract,
  NoReturn,
  CallConv,
  Overload,
  Override,
  Virtual,
  Dynamic,
  Message,
  Final,
  Static,
  VarArgs,
  Forward,
  External,
  DispId,
  NoEffect,
};

// Library, of and inline have token kinds of their own and are tested first; sub_kind is read as a
// keyword only for Directive tokens. call_conv is written only when the result is CallConv.
RoutineDirective classify(const Token &t, uint8_t &call_conv) {
  if (t.kind == TokenKind::Library)
    return RoutineDirective::Hint;
  if (t.kind == TokenKind::Of)
    return RoutineDirective::OfObject;
  if (t.kind == TokenKind::Inline)
    return RoutineDirective::NoEffect;
  if (t.kind != TokenKind::Directive)
    return RoutineDirective::None;
  using D = DirectiveKeyword;
  switch (static_cast<D>(t.sub_kind)) {
  case D::Deprecated:
  case D::Experimental:
  case D::Platform: return RoutineDirective::Hint;
  case D::Abstract: return RoutineDirective::Abstract;
  case D::NoReturn: return RoutineDirective::NoReturn;
  case D::Register: call_conv = 0; return RoutineDirective::CallConv;
  case D::Cdecl: call_conv = 1; return RoutineDirective::CallConv;
  case D::Pascal: call_conv = 2; return RoutineDirective::CallConv;
  case D::Stdcall: call_conv = 3; return RoutineDirective::CallConv;
  case D::Safecall: call_conv = 4; return RoutineDirective::CallConv;
  case D::Overload: return RoutineDirective::Overload;
  case D::Override: return RoutineDirective::Override;
  case D::Virtual: return RoutineDirective::Virtual;
  case D::Dynamic: return RoutineDirective::Dynamic;
  case D::Message: return RoutineDirective::Message;
  case D::Final: return RoutineDirective::Final;
  case D::Static: return RoutineDirective::Static;
  case D::VarArgs: return RoutineDirective::VarArgs;
  case D::Forward: return RoutineDirective::Forward;
  case D::External: return RoutineDirective::External;
  case D::DispId: return RoutineDirective::DispId;
  case D::Assembler:
  case D::Delayed:
  case D::Export:
  case D::Far:
  case D::Local:
  case D::Near:
  case D::Reintroduce:
  case D::Resident:
  case D::Unsafe:
  case D::Winapi: return RoutineDirective::NoEffect;
  default: return RoutineDirective::None;
  }
}
} // namespace

// Looks past a semicolon before consuming it, so one that is not followed by a directive stays for
// the caller and ends the list.
bool Parser::routine_directive(uint8_t heading_kind, RoutineSignature &s) {
  bool semicolon = at(TokenKind::Semicolon);
  const Token &t = semicolon ? peek() : current_;
  uint8_t call_conv = 0;
  // Has to come before any bump, because t refers to current_ or peeked_ and both change there.
  RoutineDirective d = classify(t, call_conv);
  if (d == RoutineDirective::None)
    return false;
  if (semicolon)
    bump();
  // These cases consume their own keyword, partly through helpers that expect it to be current, so
  // they return before the shared bump below.
  switch (d) {
  case RoutineDirective::Hint:
    // The helper gives a bit number, so 2 becomes the mask 4; with no number the flags stay as
    // they are.
    if (auto bit = hint_directive())
      s.hint_flags |= static_cast<uint16_t>(1u << *bit);
    return true;
  case RoutineDirective::OfObject:
    expect(TokenKind::Of);
    expect(TokenKind::Object);
    s.proc_flags |= 1;
    return true;
  case RoutineDirective::External:
    s.parse_flags |= 1;
    external_clause();
    return true;
  case RoutineDirective::DispId: dispid_clause(); return true;
  case RoutineDirective::Message:
    bump();
    (void)constant_expression();
    // Sets the same bit as dynamic does below.
    s.proc_flags |= 1u << 3;
    return true;
  default: break;
  }
  bump();
  switch (d) {
  case RoutineDirective::Abstract: s.proc_flags |= 1u << 5; break;
  case RoutineDirective::NoReturn:
    if (heading_kind <= 1)
      s.proc_flags |= 1u << 10;
    break;
  // The last convention wins: "cdecl; stdcall" ends with 3.
  case RoutineDirective::CallConv: s.call_conv = call_conv; break;
  case RoutineDirective::Overload: s.proc_flags |= 1u << 1; break;
  case RoutineDirective::Override: s.proc_flags |= 1u << 7; break;
  case RoutineDirective::Virtual: s.proc_flags |= 1u << 2; break;
  case RoutineDirective::Dynamic: s.proc_flags |= 1u << 3; break;
  case RoutineDirective::Final: s.proc_flags |= 1u << 6; break;
  // Clears the bit that "of object" sets and leaves the others, so the order of the two matters.
  case RoutineDirective::Static: s.proc_flags &= static_cast<uint16_t>(~1u); break;
  case RoutineDirective::VarArgs: s.proc_flags |= 1u << 4; break;
  case RoutineDirective::Forward: s.parse_flags |= 1; break;
  default: break;
  }
  return true;
}

void Parser::external_clause() {
  expect_directive(DirectiveKeyword::External);
  // A bare external has no operands; the semicolon is left for the signature loop.
  if (at(TokenKind::Semicolon))
    return;
  // Name may follow directly, without a library expression. Otherwise the optional parts are taken
  // in the fixed order index, name, dependency, delayed.
  if (current_.is_directive(DirectiveKeyword::Name)) {
    name_clause();
    if (current_.is_directive(DirectiveKeyword::Dependency))
      dependency_clause();
    return;
  }
  if (at(TokenKind::Object))
    bump();
  (void)expression(0);
  if (current_.is_directive(DirectiveKeyword::Index))
    index_clause();
  if (current_.is_directive(DirectiveKeyword::Name))
    name_clause();
  if (current_.is_directive(DirectiveKeyword::Dependency))
    dependency_clause();
  if (current_.is_directive(DirectiveKeyword::Delayed))
    bump();
}

void Parser::index_clause() {
  expect_directive(DirectiveKeyword::Index);
  (void)constant_expression();
}

void Parser::name_clause() {
  expect_directive(DirectiveKeyword::Name);
  (void)constant_expression();
}

void Parser::dependency_clause() {
  expect_directive(DirectiveKeyword::Dependency);
  unwind_if_cancelled();
  for (;;) {
    (void)constant_expression();
    // At least one expression is parsed, and a comma just before the semicolon is accepted.
    if (!at(TokenKind::Comma))
      return;
    bump();
    unwind_if_cancelled();
    if (at(TokenKind::Semicolon))
      return;
  }
}

void Parser::dispid_clause() {
  Checkpoint node = start_node(NodeKind::DispIdClause);
  expect_directive(DirectiveKeyword::DispId);
  (void)constant_expression();
  finish_node(node);
}

void Parser::routine_body(Ty routine) {
  Checkpoint node = start_node(NodeKind::RoutineBody);
  // The local scope carries the routine's type. A stop thrown inside the body skips the pop at the
  // end, so finish_completion still finds this scope.
  sema_.push_scope({ScopeRequest::Kind::Local, routine, {}});
  // A body that opens with begin or asm has no local declarations to read.
  if (!at(TokenKind::Asm) && !at(TokenKind::Begin))
    declarations(DeclContext::LocalDecl);
  routine_block();
  finish_node(node);
  sema_.pop_scope();
}

} // namespace kestrine

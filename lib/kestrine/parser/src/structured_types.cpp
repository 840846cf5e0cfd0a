// Structured types and the `type` forms: classes, class helpers, class references,
// objects, interfaces, dispinterfaces, records, record helpers, `type of T` and
// distinct types.
#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
ScopeRequest members_of(Ty ty) { return {ScopeRequest::Kind::TypeMembers, ty, {}}; }

// Gives the kind of base expected first in the ancestor list. Kinds without an entry, such as
// DispInterface, yield nullopt, and ancestor_list then asks for an unspecified type.
std::optional<BaseKind> implicit_base(ObjectKind kind) {
  switch (kind) {
  case ObjectKind::Class: return BaseKind::Class;
  case ObjectKind::Object: return BaseKind::Object;
  case ObjectKind::Interface: return BaseKind::Interface;
  case ObjectKind::ClassHelper: return BaseKind::ClassHelper;
  default: return std::nullopt;
  }
}
} // namespace

// Runs until member_section finds no further section and returns how many there were. class_type
// needs the count to tell whether `end` may be missing.
size_t Parser::read_members(ObjectKind kind) {
  size_t count = 0;
  while (member_section(kind)) {
    unwind_if_cancelled();
    ++count;
  }
  return count;
}

// Tries the short forms first: `class;`, then `class of T`, then `class helper`, and last the full
// class. The first two return before a member scope is pushed, so they have nothing to pop.
Ty Parser::class_type(Sym sym, Checkpoint node, SourcePos packed) {
  SourcePos class_pos = current_.start;
  expect(TokenKind::Class);
  if (completing_here()) {
    // Completion applies while the cursor is on the same line of the same file as `class`. On a
    // later line it is taken to be among the members.
    FileLocation a = sema_.file_location(class_pos), b = sema_.file_location(current_.start);
    if (a.path == b.path && a.line == b.line)
      complete(CompletionKind::token_class(TokenClass::ClassFamily));
  }
  // `TFoo = class;` announces the type. The second argument tells the forms apart: 0 for a class,
  // 1 for a packed class, with 2 and 3 used by the interface forms below.
  if (at(TokenKind::Semicolon)) {
    finish_node_as(node, NodeKind::ClassType);
    return sema_.add_to_decl_group(sym, packed != 0 ? 1 : 0);
  }
  if (at(TokenKind::Of)) {
    bump();
    Ty target = named_type(TypeRefContext::of(TypeRefContext::Tag::ClassRef, sym), std::nullopt);
    finish_node_as(node, NodeKind::ClassOfType);
    return sema_.set_class_ref_type(sym, target);
  }
  // A colon after `helper` makes it a field of that name, as in `class helper: Integer; end`, so
  // the word counts as the helper form just when no colon follows.
  if (current_.is_directive(DirectiveKeyword::Helper) && peek().kind != TokenKind::Colon) {
    Ty ty = sema_.sym_type(sym, ObjectKind::ClassHelper);
    sema_.push_scope(members_of(ty));
    expect_directive(DirectiveKeyword::Helper);
    ancestor_list(ObjectKind::ClassHelper);
    expect(TokenKind::For);
    sema_.set_helper_target(
        named_type(TypeRefContext::of(TypeRefContext::Tag::Class), std::nullopt));
    read_members(ObjectKind::ClassHelper);
    expect(TokenKind::End);
    sema_.pop_scope();
    finish_node_as(node, NodeKind::ClassHelperType);
    return ty;
  }
  Ty ty = sema_.sym_type(sym, ObjectKind::Class);
  // set_object_flag, set_object_base and the member calls take no type argument, so this scope has
  // to be open before them.
  sema_.push_scope(members_of(ty));
  // Optional because 0 is itself a valid flag. When several modifiers are written the last one is
  // kept: `abstract sealed` leaves 1. Any other directive word ends the loop unread, since it may
  // name a member.
  std::optional<uint8_t> modifier;
  while (at(TokenKind::Directive)) {
    if (current_.is_directive(DirectiveKeyword::Abstract))
      modifier = 0;
    else if (current_.is_directive(DirectiveKeyword::Sealed))
      modifier = 1;
    else
      break;
    bump();
  }
  if (modifier)
    sema_.set_object_flag(*modifier);
  ancestor_list(ObjectKind::Class);
  // `TFoo = class(TBar);` is complete without `end`, so with no members the word is taken if
  // present and not required. Once a member has been read, `end` is mandatory.
  if (read_members(ObjectKind::Class) == 0) {
    if (at(TokenKind::End))
      bump();
  } else {
    expect(TokenKind::End);
  }
  sema_.pop_scope();
  finish_node_as(node, NodeKind::ClassType);
  return ty;
}

Ty Parser::object_type(Sym sym, Checkpoint node) {
  Ty ty = sema_.sym_type(sym, ObjectKind::Object);
  sema_.push_scope(members_of(ty));
  expect(TokenKind::Object);
  ancestor_list(ObjectKind::Object);
  read_members(ObjectKind::Object);
  expect(TokenKind::End);
  sema_.pop_scope();
  finish_node_as(node, NodeKind::ObjectType);
  return ty;
}

Ty Parser::interface_type(Sym sym, Checkpoint node) {
  expect(TokenKind::Interface);
  if (at(TokenKind::Semicolon)) {
    finish_node_as(node, NodeKind::InterfaceType);
    return sema_.add_to_decl_group(sym, 2);
  }
  Ty ty = sema_.sym_type(sym, ObjectKind::Interface);
  sema_.push_scope(members_of(ty));
  ancestor_list(ObjectKind::Interface);
  if (at(TokenKind::OpenBracket)) {
    // A bracket here may hold the interface's GUID or an attribute of its first member. A token
    // that is not name-like means a GUID; a name does so when classify_name gives a nonzero
    // result. Otherwise the bracket is left for read_members.
    const Token &next = peek();
    if (!next.is_ident_like() || sema_.classify_name(sema_.range_text(next.start, next.len)) != 0)
      interface_guid();
  }
  read_members(ObjectKind::Interface);
  expect(TokenKind::End);
  sema_.pop_scope();
  finish_node_as(node, NodeKind::InterfaceType);
  return ty;
}

Ty Parser::dispinterface_type(Sym sym, Checkpoint node) {
  expect(TokenKind::DispInterface);
  if (at(TokenKind::Semicolon)) {
    finish_node_as(node, NodeKind::InterfaceType);
    return sema_.add_to_decl_group(sym, 3);
  }
  Ty ty = sema_.sym_type(sym, ObjectKind::DispInterface);
  sema_.push_scope(members_of(ty));
  ancestor_list(ObjectKind::DispInterface);
  // The GUID is required for this form: the else branch serves to report the missing bracket.
  if (at(TokenKind::OpenBracket))
    interface_guid();
  else
    expect(TokenKind::OpenBracket);
  read_members(ObjectKind::DispInterface);
  expect(TokenKind::End);
  sema_.pop_scope();
  finish_node_as(node, NodeKind::InterfaceType);
  return ty;
}

void Parser::interface_guid() {
  Checkpoint node = start_node(NodeKind::InterfaceGuid);
  expect(TokenKind::OpenBracket);
  (void)expression(0);
  expect(TokenKind::CloseBracket);
  finish_node(node);
}

Ty Parser::record_type(Sym sym, Checkpoint node) {
  SourcePos record_pos = current_.start;
  expect(TokenKind::Record);
  // The same line test as in class_type, here offering `helper` after `record`.
  if (completing_here()) {
    FileLocation a = sema_.file_location(record_pos), b = sema_.file_location(current_.start);
    if (a.path == b.path && a.line == b.line)
      complete(CompletionKind::of(CompletionKind::Tag::Token,
                                  static_cast<uint8_t>(TokenKind::Directive),
                                  static_cast<uint8_t>(DirectiveKeyword::Helper)));
  }
  // Needs `for` right after it, so `record helper: Integer; end` and `record helper, x: Integer;
  // end` keep `helper` as a field.
  if (current_.is_directive(DirectiveKeyword::Helper) && peek().kind == TokenKind::For) {
    Ty ty = sema_.sym_type(sym, ObjectKind::RecordHelper);
    sema_.push_scope(members_of(ty));
    expect_directive(DirectiveKeyword::Helper);
    expect(TokenKind::For);
    // type_reference rather than named_type, because `string` is a keyword token and `record
    // helper for string` has to parse.
    sema_.set_helper_target(type_reference(TypeRefContext::of(TypeRefContext::Tag::Record)));
    read_members(ObjectKind::RecordHelper);
    expect(TokenKind::End);
    sema_.pop_scope();
    finish_node_as(node, NodeKind::RecordHelperType);
    return ty;
  }
  Ty ty = sema_.sym_type(sym, ObjectKind::Record);
  sema_.push_scope(members_of(ty));
  read_members(ObjectKind::Record);
  // The variant part comes after the ordinary members and has no `end` of its own; the one below
  // closes the record.
  if (at(TokenKind::Case))
    variant_part();
  expect(TokenKind::End);
  // `align` follows the `end`, so the scope and the node stay open until its constant has been
  // read.
  if (current_.is_directive(DirectiveKeyword::Align)) {
    bump();
    (void)constant_expression();
  }
  sema_.pop_scope();
  finish_node_as(node, NodeKind::RecordType);
  return ty;
}

// The first name becomes the base and the rest become interfaces: `(TBase, IFoo, IBar)` sets TBase
// as base and stores IFoo and IBar. Without parentheses the implicit base is used.
void Parser::ancestor_list(ObjectKind kind) {
  if (!at(TokenKind::OpenParen)) {
    sema_.set_implicit_base();
    return;
  }
  Checkpoint node = start_node(NodeKind::AncestorList);
  expect(TokenKind::OpenParen);
  // Also serves as the first-name flag: it is empty until the base has been read and then holds a
  // list, which may stay empty.
  std::optional<std::vector<Ty>> interfaces;
  for (size_t commas = 0;; ++commas) {
    unwind_if_cancelled();
    // Accepts a comma before the closing parenthesis, as in `(TBase,)`.
    if (commas > 0 && at(TokenKind::CloseParen))
      break;
    if (!interfaces) {
      auto base = implicit_base(kind);
      TypeRefContext ref =
          base ? TypeRefContext::of(TypeRefContext::Tag::BaseType, static_cast<uint32_t>(*base))
               : TypeRefContext::of(TypeRefContext::Tag::Unspecified);
      sema_.set_object_base(named_type(ref, std::nullopt));
      interfaces.emplace();
    } else {
      interfaces->push_back(
          named_type(TypeRefContext::of(TypeRefContext::Tag::BaseType,
                                        static_cast<uint32_t>(BaseKind::Interface)),
                     std::nullopt));
    }
    if (!at(TokenKind::Comma))
      break;
    bump();
  }
  if (interfaces)
    sema_.set_object_interfaces(std::move(*interfaces));
  expect(TokenKind::CloseParen);
  finish_node(node);
}

// Covers three forms: `type of T` makes a class reference, `type T` makes a copy of T with its own
// identity, and `type AnsiString(1252)` makes a string type with a code page.
Ty Parser::distinct_type(Sym sym, Checkpoint node) {
  expect(TokenKind::Type);
  if (at(TokenKind::Of)) {
    bump();
    Ty target = named_type(TypeRefContext::of(TypeRefContext::Tag::Unspecified), std::nullopt);
    finish_node_as(node, NodeKind::TypeOfType);
    return sema_.set_class_ref_type(sym, target);
  }
  Ty ty = type_reference(TypeRefContext::of(TypeRefContext::Tag::Unspecified));
  std::optional<ConstValue> code_page;
  // Kept apart from code_page, which can be empty although an argument was written, when the
  // expression has no constant value. The written form decides which declaration is made.
  bool has_argument = at(TokenKind::OpenParen);
  if (has_argument) {
    Checkpoint arg = start_node(NodeKind::CodePageArgument);
    expect(TokenKind::OpenParen);
    code_page = constant_expression().value.value;
    expect(TokenKind::CloseParen);
    finish_node(arg);
  }
  finish_node_as(node, NodeKind::DistinctType);
  return has_argument ? sema_.declare_code_page_string(sym, ty, code_page)
                      : sema_.declare_type_copy(sym, ty);
}

} // namespace kestrine

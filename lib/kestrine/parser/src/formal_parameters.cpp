// Formal parameter lists: `(` groups separated by `;` `)`, each group attributes,
// modifier, names, type and default value. Property index parameters use the groups
// between `[` and `]`.
#include <algorithm>
#include <string>
#include <string_view>

#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
// Attribute lists before a group or a name; a pending documentation comment is dropped.
void parameter_attributes(Parser& p, DeclAttributes& prelude) {
  (void)p.take_doc_block();
  while (p.at(TokenKind::OpenBracket)) {
    p.unwind_if_cancelled();
    p.attribute_list(prelude);
  }
}

// Source text as a declaration shows it: comments (and directives) dropped, each run of
// white space one space, none at either end; quoted strings kept as they are.
//   "[ssA,  { none }\n ssB] // set"  ->  "[ssA, ssB]"
std::string written_default_text(std::string_view text) {
  std::string out;
  bool space = false;
  auto put = [&](char c) {
    if (space && !out.empty())
      out += ' ';
    space = false;
    out += c;
  };
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\'') {
      size_t end = text.find('\'', i + 1);
      end = end == std::string_view::npos ? text.size() : end + 1;
      for (size_t k = i; k < end; ++k)
        put(text[k]);
      i = end;
    } else if (c == '{' || (c == '(' && i + 1 < text.size() && text[i + 1] == '*') ||
               (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
      std::string_view close = c == '{' ? "}" : c == '(' ? "*)" : "\n";
      size_t end = text.find(close, i + (c == '{' ? 1 : 2));
      i = end == std::string_view::npos ? text.size() : end + close.size();
      space = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      space = true;
      ++i;
    } else {
      put(c);
      ++i;
    }
  }
  return out;
}
} // namespace

std::vector<ParamDecl> Parser::formal_parameters() {
  Checkpoint node = start_node(NodeKind::FormalParameters);
  expect(TokenKind::OpenParen);
  std::vector<ParamDecl> params;
  for (;;) {
    unwind_if_cancelled();
    if (at(TokenKind::CloseParen)) {
      bump();
      break;
    }
    parameter_group(params, TokenKind::CloseParen);
    if (!list_continues(TokenKind::Semicolon, TokenKind::CloseParen)) break;
  }
  finish_node(node);
  return params;
}

void Parser::parameter_group(std::vector<ParamDecl>& params, TokenKind closing) {
  Checkpoint node = start_node(NodeKind::ParameterGroup);
  DeclAttributes group;
  parameter_attributes(*this, group);
  ParamModifier modifier = ParamModifier::None;
  if (at(TokenKind::Const)) {
    modifier = ParamModifier::Const;
    bump();
  } else if (at(TokenKind::Var)) {
    modifier = ParamModifier::Var;
    bump();
  } else if (current_.is_directive(DirectiveKeyword::Out)) {
    modifier = ParamModifier::Out;
    bump();
  } else if (completing_here()) {
    complete(CompletionKind::token_class(TokenClass::ParamModifier));
  }
  size_t first = params.size();
  for (size_t commas = 0;; ++commas) {
    unwind_if_cancelled();
    if (commas > 0 && at(closing)) break;
    Checkpoint name_node = start_node(NodeKind::ParameterName);
    DeclAttributes own;
    parameter_attributes(*this, own);
    ParamDecl decl;
    decl.attributes = std::move(group.list);
    group.list.clear();
    for (AttributeValue& a : own.list) decl.attributes.push_back(std::move(a));
    decl.name = identifier(IdentMode::Plain);
    if (decl.name.at_cursor) relex_current();
    decl.modifier = modifier;
    finish_node(name_node);
    params.push_back(std::move(decl));
    if (!at(TokenKind::Comma)) break;
    bump();
  }
  // What was written from the end of the current token (`:` or `=`) to the token after
  // `parse` ends, in one file; none when the text crossed into another file.
  auto spelling = [&](auto parse) {
    uint32_t from = current_.offset + current_.len;
    size_t files = include_stack_.size();
    parse();
    bool one_file = include_stack_.size() == files && current_.offset >= from && current_.offset <= lexer_.text().size();
    return one_file ? written_default_text(lexer_.text().substr(from, current_.offset - from)) : std::string();
  };
  Ty ty = sema_.builtin_type_a();
  Sym type_alias = 0;
  if (at(TokenKind::Colon)) {
    sema_.forget_named_type();
    std::string written = spelling([&] { ty = type_annotation(TypeCompletion::of(TypeCompletion::Tag::ParamType)); });
    // A type written as one (dotted) name keeps the symbol that name found.
    if (!written.empty() && std::all_of(written.begin(), written.end(), [](char c) {
          return c == '.' || c == '&' || c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
                 static_cast<unsigned char>(c) >= 0x80;
        }))
      type_alias = sema_.last_named_type();
  }
  std::optional<sema::ExprValue> default_value;
  std::string default_text;
  if (at(TokenKind::Equal)) default_text = spelling([&] { default_value = const_initializer(); });
  for (size_t i = first; i < params.size(); ++i) {
    params[i].ty = ty;
    params[i].type_name = type_alias;
    params[i].default_value = default_value;
    params[i].default_text = default_text;
  }
  finish_node(node);
}

} // namespace kestrine

// The text a declaration wrote, read back from the source between two tokens: the
// spelling of a parameter's default and of a property's specifiers, and the type symbol a
// type annotation was written as when it is one name.
//   "Styles: TStyles = [ssA,  { none }\n ssB]"  ->  default "[ssA, ssB]", type name TStyles
//   "property Width: Double index 0\n  read GetSide;"  ->  "index 0 read GetSide"
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
// Source text as a declaration shows it: comments dropped, each run of white space one
// space, none at either end; quoted strings kept as they are.
//   "[ssA,  { none }\n ssB] // set"  ->  "[ssA, ssB]"
// None for text holding a compiler directive: the text of a branch that a conditional
// left out would show as if it counted.
std::optional<std::string> written_default_text(std::string_view text) {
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
      size_t open = i + (c == '{' ? 1 : 2);
      if (c != '/' && open < text.size() && text[open] == '$')
        return std::nullopt;
      size_t end = text.find(close, open);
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

// One (dotted) name as written: `TCallback`, `Spring.TProc`, `&Type`.
bool is_dotted_name(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c == '.' || c == '&' || c == '_' || (c >= '0' && c <= '9') ||
           ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || static_cast<unsigned char>(c) >= 0x80;
  });
}
} // namespace

Parser::TextMark Parser::text_mark() const {
  return {current_.offset + current_.len, include_stack_.size()};
}

Parser::TextMark Parser::mark_current_token() const {
  return {current_.offset, include_stack_.size()};
}

Parser::TextMark Parser::mark_type_name() {
  sema_.forget_named_type();
  return text_mark();
}

std::string Parser::written_since(TextMark mark) const {
  bool one_file = include_stack_.size() == mark.files && current_.offset >= mark.from &&
                  current_.offset <= lexer_.text().size();
  if (!one_file)
    return {};
  return written_default_text(lexer_.text().substr(mark.from, current_.offset - mark.from))
      .value_or(std::string());
}

Sym Parser::written_type_name(TextMark mark) const {
  return is_dotted_name(written_since(mark)) ? sema_.last_named_type() : 0;
}

} // namespace kestrine

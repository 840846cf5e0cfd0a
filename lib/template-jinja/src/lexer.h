// Splitting a template text into text runs, tag delimiters and expression tokens.
//
// Whitespace control is applied here, so the parser sees final text runs: with block
// trimming "{% if x %}\r\nA" yields the text "A" ("\r\n" is one line break); with block
// left-stripping "  {% endif %}" at the start of a line loses the two spaces; "{%-" and
// "-%}" strip all white space on their side, "{%+" and "+%}" turn the two settings off
// for one tag. Comments vanish and "{% raw %}" bodies become plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "template_jinja/value.h"

namespace template_jinja::detail {

enum class Tok : uint8_t {
  Text,       // literal output
  VarBegin,   // {{
  VarEnd,     // }}
  BlockBegin, // {%
  BlockEnd,   // %}
  Name,
  String, // text holds the decoded string
  Int,
  Float,
  Op,  // text holds the operator: "+", "==", "(", ...
  End, // end of the template
};

struct Token {
  Tok kind;
  int line;
  std::string_view text; // a view into the source, or into Lexed::strings
  int64_t int_value = 0;
  double float_value = 0;
  size_t string_index = 0; // for Tok::String: index into Lexed::strings
};

struct LexOptions {
  bool trim_blocks = false;
  bool lstrip_blocks = false;
  bool keep_trailing_newline = false;
};

struct Lexed {
  std::vector<Token> tokens;
  std::vector<std::string> strings; // decoded string literals
};

/// Tokenizes `source`, which must outlive the result. Fails on an unclosed tag, comment
/// or string, or a character no token starts with; errors name `template_name` and line.
Result<Lexed> lex(std::string_view template_name, std::string_view source,
                  const LexOptions &options);

/// "template 'name', line N: message", the form of every error that has a place.
Error located_error(std::string_view template_name, int line, std::string_view message);

} // namespace template_jinja::detail

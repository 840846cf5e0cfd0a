/*
 * Turns one word into a `PathExpr`: a literal, a data variable such as `@index`, or a context
 * path. Literals are tried first, as whole words; other words are split at `.` and `/` into
 * segments, with leading `this`, `.` and `..` steps recorded in `scoped` and `depth` instead of
 * stored as segments. Nothing is looked up here, so a name the data does not have still parses and
 * turns out missing in the renderer.
 */
#include "path_expression.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace template_handlebars::detail {
namespace {

// Longest decimal segment read as an array index; longer ones stay member names.
constexpr size_t kMaxIndexDigits = 18;

// Characters that may not appear in a plain name.
bool is_name_char(char c) {
  // The list is ASCII, so the bytes of multi-byte UTF-8 characters pass, and so do `-` and `_`:
  // `first-name` is one name.
  switch (c) {
  case '!':
  case '"':
  case '#':
  case '%':
  case '&':
  case '\'':
  case '(':
  case ')':
  case '*':
  case '+':
  case ',':
  case '.':
  case '/':
  case ';':
  case '<':
  case '=':
  case '>':
  case '@':
  case '[':
  case '\\':
  case ']':
  case '^':
  case '`':
  case '{':
  case '|':
  case '}':
  case '~': return false;
  default: return !(c == ' ' || (c >= '\t' && c <= '\r'));
  }
}

// A number literal: -?[0-9]+(.[0-9]+)?
bool is_number_word(std::string_view w) {
  size_t i = 0;
  if (i < w.size() && w[i] == '-')
    ++i;
  size_t digits = i;
  while (i < w.size() && w[i] >= '0' && w[i] <= '9')
    ++i;
  if (i == digits)
    return false;
  if (i < w.size() && w[i] == '.') {
    size_t frac = ++i;
    while (i < w.size() && w[i] >= '0' && w[i] <= '9')
      ++i;
    if (i == frac)
      return false;
  }
  // The whole word has to match; `1.5.2` and `12ab` are read as paths instead.
  return i == w.size();
}

template <class... Args>
std::unexpected<std::string> fail(fmt::format_string<Args...> f, Args &&...args) {
  return std::unexpected(fmt::format(f, std::forward<Args>(args)...));
}

} // namespace

std::expected<PathExpr, std::string> parse_expression(std::string_view word) {
  if (word.empty())
    return fail("empty expression");
  PathExpr expr;
  expr.original.assign(word);
  if (word == "true" || word == "false") {
    expr.kind = PathExpr::Kind::Literal;
    expr.literal = word == "true";
    return expr;
  }
  if (word == "null" || word == "undefined") {
    expr.kind = PathExpr::Kind::Literal;
    // The literal keeps its default, null.
    return expr;
  }
  if (is_number_word(word)) {
    expr.kind = PathExpr::Kind::Literal;
    expr.literal = Json::parse(word);
    return expr;
  }
  size_t i = 0;
  if (word[0] == '@') {
    expr.kind = PathExpr::Kind::Data;
    i = 1;
  }
  auto invalid = [&] { return fail("invalid path '{}'", word); };
  while (true) {
    if (i >= word.size())
      return invalid();
    std::string name;
    bool special = false;
    if (word[i] == '[') {
      size_t close = word.find(']', i);
      if (close == std::string_view::npos)
        return fail("'[' without ']'");
      // Text in brackets is taken as it stands up to the first `]`: `[this]` is a member name, not
      // a step, and `[]` is the empty name.
      name.assign(word.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (word.substr(i, 2) == "..") {
      name = "..";
      special = true;
      i += 2;
    } else if (word[i] == '.') {
      name = ".";
      special = true;
      i += 1;
    } else {
      size_t start = i;
      while (i < word.size() && word[i] != '.' && word[i] != '/') {
        if (!is_name_char(word[i]))
          return fail("unexpected '{}' in '{}'", word[i], word);
        ++i;
      }
      name.assign(word.substr(start, i - start));
      if (name.empty())
        return invalid();
      special = name == "this";
    }
    if (special) {
      // Steps are allowed before the first segment but not after it: `../../a` gives depth 2 and
      // the segment `a`, while `a/../b` fails.
      if (!expr.segments.empty())
        return invalid();
      if (expr.kind == PathExpr::Kind::Data)
        return fail("'{}': parent steps in data variables are not supported", word);
      expr.scoped = true;
      if (name == "..")
        ++expr.depth;
    } else {
      PathSegment segment{std::move(name), -1};
      // The test for an empty name is needed because `all_of` is true for one. The name stays
      // beside the index: for `items.0` the renderer uses index 0 on an array and the name "0" on
      // an object.
      if (!segment.name.empty() && segment.name.size() <= kMaxIndexDigits &&
          std::all_of(segment.name.begin(), segment.name.end(),
                      [](char d) { return d >= '0' && d <= '9'; })) {
        std::from_chars(segment.name.data(), segment.name.data() + segment.name.size(),
                        segment.index);
      }
      expr.segments.push_back(std::move(segment));
    }
    if (i == word.size())
      break;
    // A separator must follow a segment, which rejects `[a]b`, and a segment must follow a
    // separator, which rejects `a.`.
    if (word[i] != '.' && word[i] != '/')
      return invalid();
    if (++i == word.size())
      return invalid();
  }
  if (expr.kind == PathExpr::Kind::Data) {
    if (expr.segments.empty())
      return invalid();
    const std::string &variable = expr.segments[0].name;
    // An unknown variable is no error here; `Other` reads as missing when rendered.
    expr.variable = variable == "root"    ? DataVariable::Root
                    : variable == "index" ? DataVariable::Index
                    : variable == "first" ? DataVariable::First
                    : variable == "last"  ? DataVariable::Last
                    : variable == "key"   ? DataVariable::Key
                                          : DataVariable::Other;
  }
  return expr;
}

} // namespace template_handlebars::detail

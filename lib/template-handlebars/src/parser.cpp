/*
 * Turns template text into a tree of content, comment, value, partial and block nodes in one pass
 * from left to right. `run` finds the next "{{", stores the text before it and calls `parse_tag`,
 * which picks a reader by the character after the opener. The readers take their expressions from
 * `parse_body` (comments and else tags have none) and must set `pos_` past the tag on success.
 * Open blocks wait on `stack_`, and `current` says which list gets the next node: the root, or the
 * innermost block's main or inverse part. The first error ends the parse.
 */
#include "parser.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "error_text.h"
#include "path_expression.h"

namespace template_handlebars::detail {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Characters that end a word inside a tag.
bool ends_word(char c) {
  // `}` and `~` end a word even when no full closer follows, so `parse_body` meets a lone one at
  // the start of the next word and reports it.
  return is_space(c) || c == '}' || c == '~' || c == '(' || c == ')' || c == '=' || c == '|';
}

const char *block_kind_name(BlockKind kind) {
  switch (kind) {
  case BlockKind::If: return "if";
  case BlockKind::Unless: return "unless";
  case BlockKind::Each: return "each";
  case BlockKind::With: return "with";
  case BlockKind::Section: return "";
  }
  return "";
}

std::optional<BlockKind> builtin_block(const PathExpr &path) {
  if (!path.is_simple_name())
    return std::nullopt;
  const std::string &name = path.segments[0].name;
  // Section is left out: its name is empty, and `parse_block_open` falls back to it when this
  // function finds nothing.
  for (BlockKind kind : {BlockKind::If, BlockKind::Unless, BlockKind::Each, BlockKind::With}) {
    if (name == block_kind_name(kind))
      return kind;
  }
  return std::nullopt;
}

// A literal written where a name belongs (`{{"a b"}}`, `{{#1}}`) names a member.
PathExpr literal_as_path(PathExpr expr) {
  if (expr.kind != PathExpr::Kind::Literal)
    return expr;
  PathExpr path;
  path.original = expr.original;
  // Index -1 keeps this a member name: `{{1}}` reads member "1" of an object and finds nothing in
  // an array, while the path `[1]` reads element 1.
  path.segments.push_back(PathSegment{expr.original, -1});
  return path;
}

// The expressions of one tag, from after its opener to after its closer.
struct TagBody {
  std::vector<PathExpr> exprs;
  bool strip_close = false;
  // Offset in the template text just past the closer; it becomes the next `pos_`.
  size_t end = 0;
};

// Good for one `run`, which moves `root_` out and does not reset the other state. `name_` and
// `text_` are views and must outlive the parser; the nodes copy the text they keep.
class Parser {
public:
  Parser(std::string_view name, std::string_view text) : name_(name), text_(text) {}

  Result<Program> run() {
    while (pos_ < text_.size()) {
      size_t open = text_.find("{{", pos_);
      if (open == std::string_view::npos) {
        add_content(pos_, text_.size());
        break;
      }
      if (open > pos_ && text_[open - 1] == '\\') {
        // `open - 1 > pos_` keeps the look-back inside text not yet consumed, so a character of
        // the previous tag is not taken for a backslash.
        if (open - 1 > pos_ && text_[open - 2] == '\\') {
          // "\\{{": one backslash stays, the tag is real.
          add_content(pos_, open - 1);
        } else {
          // "\{{": the text up to the next tag start is literal.
          add_content(pos_, open - 1);
          size_t end = escaped_end(open);
          // The braces become content of their own: `a\{{b}} c` gives the nodes "a" and "{{b}} c",
          // with the backslash dropped.
          add_content(open, end);
          pos_ = end;
          continue;
        }
      } else {
        add_content(pos_, open);
      }
      if (auto r = parse_tag(open); !r)
        return std::unexpected(std::move(r.error()));
    }
    // The innermost open block is reported, with the line of its opening tag rather than the end
    // of the text.
    if (!stack_.empty()) {
      const OpenBlock &open = stack_.back();
      return fail_at(open.node.line, "'{{{{#{}}}}}' is not closed", open.node.path.original);
    }
    return std::move(root_);
  }

private:
  // A block whose closing tag has not been read yet. Its node joins the enclosing body when that
  // tag comes.
  struct OpenBlock {
    Node node;
    bool in_inverse = false;
  };

  template <class... Args>
  std::unexpected<Error> fail_at(uint32_t line, fmt::format_string<Args...> f, Args &&...args) {
    // The inner format runs first and its result goes in as an argument, so braces in quoted
    // template text are not read as placeholders. Doubled braces in the format strings print as
    // one: `'{{{{#{}}}}}'` with `if` gives `'{{#if}}'`.
    return std::unexpected(Error(error_line(fmt::format(
        "template '{}' line {}: {}", name_, line, fmt::format(f, std::forward<Args>(args)...)))));
  }

  // Line of `offset`; offsets are asked for in increasing order.
  uint32_t line_at(size_t offset) {
    // Counts just the newlines since the previous call, so line numbers cost one scan over the
    // text in total. An offset below the previous one would give `std::count` a reversed range.
    line_ +=
        static_cast<uint32_t>(std::count(text_.begin() + static_cast<ptrdiff_t>(line_offset_),
                                         text_.begin() + static_cast<ptrdiff_t>(offset), '\n'));
    line_offset_ = offset;
    return line_;
  }

  // The reference holds until `stack_` changes, so callers fetch it anew for each node.
  Program &current() {
    if (stack_.empty())
      return root_;
    OpenBlock &top = stack_.back();
    return top.in_inverse ? top.node.inverse : top.node.program;
  }

  void add_content(size_t begin, size_t end) {
    if (end <= begin)
      return;
    Node node;
    node.kind = NodeKind::Content;
    node.line = line_at(begin);
    node.original.assign(text_.substr(begin, end - begin));
    // The renderer writes `value`; `original` keeps the text as written beside it.
    node.value = node.original;
    current().body.push_back(std::move(node));
  }

  // End of the literal text that starts at an escaped "{{": the next "{{" (or the
  // backslashes before it), at least two characters on.
  size_t escaped_end(size_t open) const {
    size_t next = text_.find("{{", open + 2);
    if (next == std::string_view::npos)
      return text_.size();
    size_t end = next;
    // Leaves up to two backslashes before the next "{{" unread, so that `run` sees them and can
    // decide whether that tag is escaped. The bound `open + 3` keeps the look-back off the escaped
    // braces themselves.
    if (end >= open + 3 && text_[end - 1] == '\\') {
      --end;
      if (end >= open + 3 && text_[end - 1] == '\\')
        --end;
    }
    return end;
  }

  Result<void> parse_tag(size_t open) {
    const uint32_t line = line_at(open);
    size_t q = open + 2;
    // Tested before the triple form, which would otherwise take the third brace as its own.
    if (text_.substr(open, 4) == "{{{{")
      return fail_at(line, "raw blocks '{{{{{{{{' are not supported");
    Strip strip;
    // The `~` stands before the character that tells the kind of tag, so `{{~#if a}}` and
    // `{{~{a}}}` both strip on the left.
    if (q < text_.size() && text_[q] == '~') {
      strip.open = true;
      ++q;
    }
    if (q >= text_.size())
      return fail_at(line, "'{{{{' is not closed by '}}}}'");
    const char c = text_[q];
    if (c == '!')
      return parse_comment(line, q + 1, strip);
    if (c == '>')
      return parse_partial(line, q + 1, strip);
    if (c == '*')
      return fail_at(line, "decorators are not supported");
    if (c == '#') {
      if (q + 1 < text_.size() && text_[q + 1] == '>')
        return fail_at(line, "partial blocks are not supported");
      if (q + 1 < text_.size() && text_[q + 1] == '*')
        return fail_at(line, "decorators are not supported");
      return parse_block_open(line, q + 1, strip);
    }
    if (c == '/')
      return parse_block_close(line, q + 1, strip);
    if (c == '^') {
      // `{{^}}`, with at most white space inside, is another spelling of `{{else}}`.
      size_t r = skip_space(q + 1);
      if (auto end = close_at(r))
        return parse_else(line, end->first, strip, end->second);
      return fail_at(line, "inverse sections '{{{{^name}}}}' are not supported");
    }
    if (c == '{')
      return parse_mustache(line, q + 1, strip, /*escaped=*/false, /*triple=*/true);
    if (c == '&')
      return parse_mustache(line, q + 1, strip, /*escaped=*/false, /*triple=*/false);
    size_t r = skip_space(q);
    // The test of the following character keeps `{{elsewhere}}` a value tag.
    if (text_.substr(r, 4) == "else" && (r + 4 >= text_.size() || ends_word(text_[r + 4]))) {
      size_t after = skip_space(r + 4);
      if (auto end = close_at(after))
        return parse_else(line, end->first, strip, end->second);
      return fail_at(line, "'{{{{else ...}}}}' chains are not supported");
    }
    return parse_mustache(line, q, strip, /*escaped=*/true, /*triple=*/false);
  }

  size_t skip_space(size_t q) const {
    while (q < text_.size() && is_space(text_[q]))
      ++q;
    return q;
  }

  // "}}" or "~}}" at `q`: the offset after it and whether it strips.
  std::optional<std::pair<size_t, bool>> close_at(size_t q) const {
    // `substr` throws past the end, so `q` may be at most the text size; there both tests fail and
    // the result is empty.
    if (text_.substr(q, 2) == "}}")
      return std::pair{q + 2, false};
    if (text_.substr(q, 3) == "~}}")
      return std::pair{q + 3, true};
    return std::nullopt;
  }

  Result<void> parse_comment(uint32_t line, size_t q, Strip strip) {
    size_t end;
    if (text_.substr(q, 2) == "--") {
      size_t search = q + 2;
      for (;;) {
        size_t dashes = text_.find("--", search);
        if (dashes == std::string_view::npos)
          return fail_at(line, "comment '{{{{!--' is not closed by '--}}}}'");
        if (auto close = close_at(dashes + 2)) {
          strip.close = close->second;
          end = close->first;
          break;
        }
        // Moves on by one dash, not two, so that `---}}` closes as well: its second and third dash
        // form the closer.
        search = dashes + 1;
      }
    } else {
      size_t close = text_.find("}}", q);
      if (close == std::string_view::npos)
        return fail_at(line, "comment '{{{{!' is not closed by '}}}}'");
      strip.close = close > q && text_[close - 1] == '~';
      end = close + 2;
    }
    // The comment's text is dropped, but the node stays because it carries the strip flags to
    // `apply_whitespace_control`.
    Node node;
    node.kind = NodeKind::Comment;
    node.line = line;
    node.strip = strip;
    current().body.push_back(std::move(node));
    pos_ = end;
    return {};
  }

  Result<void> parse_else(uint32_t line, size_t end, Strip strip, bool strip_close) {
    strip.close = strip_close;
    if (stack_.empty())
      return fail_at(line, "'{{{{else}}}}' outside a block");
    OpenBlock &top = stack_.back();
    if (top.in_inverse)
      return fail_at(line, "a second '{{{{else}}}}' in '{{{{#{}}}}}'", top.node.path.original);
    // From here on `current` hands out the inverse part of this block. The flag also makes a
    // second else detectable.
    top.in_inverse = true;
    top.node.has_inverse = true;
    top.node.inverse_strip = strip;
    pos_ = end;
    return {};
  }

  Result<void> parse_mustache(uint32_t line, size_t q, Strip strip, bool escaped, bool triple) {
    auto body = parse_body(line, q, triple);
    if (!body)
      return std::unexpected(std::move(body.error()));
    if (body->exprs.empty())
      return fail_at(line, "empty tag");
    strip.close = body->strip_close;
    Node node;
    node.kind = NodeKind::Mustache;
    node.line = line;
    node.escaped = escaped;
    node.strip = strip;
    // A literal in first place turns into a member name, while literals among the parameters stay
    // literals.
    node.path = literal_as_path(std::move(body->exprs[0]));
    node.params.assign(std::make_move_iterator(body->exprs.begin() + 1),
                       std::make_move_iterator(body->exprs.end()));
    current().body.push_back(std::move(node));
    pos_ = body->end;
    return {};
  }

  Result<void> parse_partial(uint32_t line, size_t q, Strip strip) {
    auto body = parse_body(line, q, false);
    if (!body)
      return std::unexpected(std::move(body.error()));
    if (body->exprs.empty())
      return fail_at(line, "partial tag without a name");
    if (body->exprs.size() > 2)
      return fail_at(line, "partial '{}' takes at most one context parameter",
                     body->exprs[0].original);
    strip.close = body->strip_close;
    Node node;
    node.kind = NodeKind::Partial;
    node.line = line;
    node.strip = strip;
    // A quoted name has no quotes in `original`, so `{{> "a b"}}` looks for the template `a b`.
    // Whether it exists is checked when the tag is rendered.
    node.partial_name = body->exprs[0].original;
    if (body->exprs.size() == 2)
      node.params.push_back(std::move(body->exprs[1]));
    current().body.push_back(std::move(node));
    pos_ = body->end;
    return {};
  }

  Result<void> parse_block_open(uint32_t line, size_t q, Strip strip) {
    auto body = parse_body(line, q, false);
    if (!body)
      return std::unexpected(std::move(body.error()));
    if (body->exprs.empty())
      return fail_at(line, "block tag without a name");
    // Tested before the push, so at most `kMaxNestingDepth` blocks are open at once. This also
    // bounds how deep the finished tree nests.
    if (stack_.size() >= kMaxNestingDepth)
      return fail_at(line, "blocks nested deeper than {} levels", kMaxNestingDepth);
    strip.close = body->strip_close;
    Node node;
    node.kind = NodeKind::Block;
    node.line = line;
    node.strip = strip;
    node.path = literal_as_path(std::move(body->exprs[0]));
    node.params.assign(std::make_move_iterator(body->exprs.begin() + 1),
                       std::make_move_iterator(body->exprs.end()));
    if (auto kind = builtin_block(node.path)) {
      node.block = *kind;
      if (node.params.size() != 1)
        return fail_at(line, "'{{{{#{}}}}}' takes exactly one parameter", node.path.original);
    } else {
      node.block = BlockKind::Section;
      // Without a parameter, an unknown name is a section over that member, as in `{{#items}}`.
      // With one it could only be meant as a helper, and helpers cannot open blocks.
      if (!node.params.empty())
        return fail_at(line, "unknown block helper '{}'", node.path.original);
    }
    // The node is not added to a body yet; the content that follows goes into it through
    // `current`.
    stack_.push_back(OpenBlock{std::move(node), false});
    pos_ = body->end;
    return {};
  }

  Result<void> parse_block_close(uint32_t line, size_t q, Strip strip) {
    auto body = parse_body(line, q, false);
    if (!body)
      return std::unexpected(std::move(body.error()));
    if (body->exprs.size() != 1)
      return fail_at(line, "a closing tag names one block");
    const std::string &name = body->exprs[0].original;
    if (stack_.empty())
      return fail_at(line, "'{{{{/{}}}}}' closes no block", name);
    // Names are compared as written: `{{#a.b}}` is closed by `{{/a.b}}` but not by `{{/a/b}}`.
    if (stack_.back().node.path.original != name)
      return fail_at(line, "'{{{{/{}}}}}' does not close '{{{{#{}}}}}' of line {}", name,
                     stack_.back().node.path.original, stack_.back().node.line);
    strip.close = body->strip_close;
    Node node = std::move(stack_.back().node);
    // Popped before `current` is asked, so that the finished block lands in the enclosing body.
    stack_.pop_back();
    node.close_strip = strip;
    current().body.push_back(std::move(node));
    pos_ = body->end;
    return {};
  }

  // Expressions up to the tag's closer: "}}" or "~}}", or for a triple tag "}}}" or
  // "}~}}".
  Result<TagBody> parse_body(uint32_t line, size_t q, bool triple) {
    TagBody body;
    // Each turn returns at a closer, fails, or reads one expression and moves `q` past it, so the
    // loop ends. For `{{link "a" b}}` it collects the path `link`, the literal "a" and the path
    // `b`.
    for (;;) {
      q = skip_space(q);
      if (q >= text_.size())
        return fail_at(line, "'{{{{' is not closed by '{}'", triple ? "}}}" : "}}");
      if (triple) {
        // A triple tag does not accept a plain "}}": `{{{a}}` falls through to the empty-word test
        // below and fails there.
        if (text_.substr(q, 3) == "}}}") {
          body.end = q + 3;
          return body;
        }
        if (text_.substr(q, 4) == "}~}}") {
          body.end = q + 4;
          body.strip_close = true;
          return body;
        }
      } else if (auto close = close_at(q)) {
        body.end = close->first;
        body.strip_close = close->second;
        return body;
      }
      const char c = text_[q];
      if (c == '"' || c == '\'') {
        auto literal = parse_string(line, q);
        if (!literal)
          return std::unexpected(std::move(literal.error()));
        body.exprs.push_back(std::move(*literal));
        continue;
      }
      if (c == '(' || c == ')')
        return fail_at(line, "subexpressions are not supported");
      if (c == '|')
        return fail_at(line, "block parameters are not supported");
      if (c == '=')
        return fail_at(line, "unexpected '='");
      size_t start = q;
      while (q < text_.size() && !ends_word(text_[q])) {
        if (text_[q] == '[') {
          size_t close = text_.find(']', q);
          if (close == std::string_view::npos)
            return fail_at(line, "'[' without ']'");
          // A bracketed segment is skipped whole, so `[a b]` and `[x}}y]` may hold characters that
          // end a word elsewhere.
          q = close + 1;
        } else {
          ++q;
        }
      }
      // Nothing consumed means a `}` or `~` that starts no closer; the other characters that end a
      // word were handled above.
      if (q == start)
        return fail_at(line, "'{{{{' is not closed by '{}'", triple ? "}}}" : "}}");
      std::string_view word = text_.substr(start, q - start);
      // White space is skipped so that `a = 1` is caught as well as `a=1`. Without this test the
      // next turn would report a bare "unexpected '='" and not name the argument.
      if (skip_space(q) < text_.size() && text_[skip_space(q)] == '=')
        return fail_at(line, "hash arguments ('{}=') are not supported", word);
      if (word == "as" && skip_space(q) < text_.size() && text_[skip_space(q)] == '|')
        return fail_at(line, "block parameters are not supported");
      auto expr = parse_word(line, word);
      if (!expr)
        return std::unexpected(std::move(expr.error()));
      body.exprs.push_back(std::move(*expr));
    }
  }

  // A quoted literal; only an escaped quote of the same kind is unescaped.
  Result<PathExpr> parse_string(uint32_t line, size_t &q) {
    const char quote = text_[q];
    std::string value;
    size_t i = q + 1;
    for (;;) {
      if (i >= text_.size())
        return fail_at(line, "string literal is not closed");
      char c = text_[i];
      // `"a\"b"` gives a"b, while in `'a\"b'` the backslash stays, because the quote is of the
      // other kind.
      if (c == '\\' && i + 1 < text_.size() && text_[i + 1] == quote) {
        value.push_back(quote);
        i += 2;
        continue;
      }
      if (c == quote)
        break;
      value.push_back(c);
      ++i;
    }
    // `q` is the caller's position; it moves past the closing quote on success and stays put on
    // failure.
    q = i + 1;
    PathExpr expr;
    expr.kind = PathExpr::Kind::Literal;
    // Copied before `original` takes the string over. Both hold the text without its quotes, so
    // `literal_as_path`, partial names and closing tags can use `original` directly.
    expr.literal = value;
    expr.original = std::move(value);
    return expr;
  }

  Result<PathExpr> parse_word(uint32_t line, std::string_view word) {
    auto expr = parse_expression(word);
    // Adds the template name and line, which `parse_expression` does not know.
    if (!expr)
      return fail_at(line, "{}", expr.error());
    return std::move(*expr);
  }

  std::string_view name_;
  std::string_view text_;
  size_t pos_ = 0;
  // The line number, counted from 1, that belongs to `line_offset_`; `line_at` moves the two
  // together.
  uint32_t line_ = 1;
  size_t line_offset_ = 0;
  Program root_;
  std::vector<OpenBlock> stack_;
};

} // namespace

Result<Program> parse_template(std::string_view name, std::string_view text) {
  return Parser(name, text).run();
}

} // namespace template_handlebars::detail

/*
 * Splits template source into tokens for the parser, switching between literal text and the inside
 * of tags. The main loop finds the next tag, trims and emits the text before it, then hands the
 * tag to the comment, raw or expression scanner, which leaves the position after the closing
 * delimiter. White space control crosses these steps: a closing tag sets a flag that the next
 * stretch of text consumes. Errors end the scan at once and carry the template name and a line.
 */
#include "lexer.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace template_jinja::detail {

Error located_error(std::string_view template_name, int line, std::string_view message) {
  return Error::format("template '{}', line {}: {}", template_name, line, message);
}

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

std::string_view strip_leading_space(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i]))
    ++i;
  return s.substr(i);
}

std::string_view strip_trailing_space(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && is_space(s[n - 1]))
    --n;
  return s.substr(0, n);
}

// One line break: "\r\n", "\n" or a lone "\r".
size_t line_break_length(std::string_view s) {
  // The pair is tested first; otherwise "\r" alone would match and leave the "\n" behind.
  if (s.starts_with("\r\n"))
    return 2;
  if (!s.empty() && (s[0] == '\n' || s[0] == '\r'))
    return 1;
  return 0;
}

// Picks the sequence length from the size of the code point and puts six bits in each continuation
// byte. For 0xe9 the two-byte branch gives 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29).
void append_utf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xc0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += char(0xe0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3f));
    out += char(0x80 | (cp & 0x3f));
  } else {
    out += char(0xf0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3f));
    out += char(0x80 | ((cp >> 6) & 0x3f));
    out += char(0x80 | (cp & 0x3f));
  }
}

// Meant for a single run, which moves the collected tokens out. When a tag scanner starts, pos_ is
// just past the opening delimiter and its modifier.
class Lexer {
public:
  Lexer(std::string_view name, std::string_view src, const LexOptions &opt)
      : name_(name), src_(src), opt_(opt) {}

  Result<Lexed> run() {
    // Drops one final line break at most, so a source ending in two keeps the first.
    if (!opt_.keep_trailing_newline) {
      if (src_.ends_with("\r\n"))
        src_.remove_suffix(2);
      else if (src_.ends_with('\n') || src_.ends_with('\r'))
        src_.remove_suffix(1);
    }
    while (pos_ < src_.size()) {
      const size_t tag = find_tag(pos_);
      std::string_view text = src_.substr(pos_, tag - pos_);
      const int text_line = line_;
      // Counted before any trimming, so stripped line breaks still advance the line number. The
      // text token keeps the line on which the stretch began.
      line_ += int(std::count(text.begin(), text.end(), '\n'));
      if (strip_after_)
        text = strip_leading_space(text);
      else if (trim_after_)
        text.remove_prefix(line_break_length(text));
      // The flags affect only the text directly after a tag, even when that text is empty.
      strip_after_ = trim_after_ = false;
      if (tag == src_.size()) {
        emit_text(text, text_line);
        break;
      }
      const char kind = src_[tag + 1];
      const char modifier = tag + 2 < src_.size() ? src_[tag + 2] : '\0';
      if (modifier == '-') {
        text = strip_trailing_space(text);
      } else if (kind != '{' && opt_.lstrip_blocks && modifier != '+') {
        // Walks back over spaces and tabs and removes them only if they reach the start of a line.
        // In "a\n  {% if x %}" the tag is at 4 and k stops at 2, after the line break, so "a\n"
        // remains. A tag with other content before it on its line keeps its spacing.
        size_t k = tag;
        while (k > pos_ && (src_[k - 1] == ' ' || src_[k - 1] == '\t'))
          --k;
        if (k == 0 || src_[k - 1] == '\n' || src_[k - 1] == '\r') {
          const size_t text_end = text.data() + text.size() - src_.data();
          // Trimming after the previous tag may already have moved the start of text past k;
          // taking the larger offset keeps remove_suffix from cutting more than text holds.
          if (text_end > k)
            text.remove_suffix(text_end - std::max(k, size_t(text.data() - src_.data())));
        }
      }
      emit_text(text, text_line);
      pos_ = tag + 2 + (modifier == '-' || modifier == '+' ? 1 : 0);
      Result<void> r;
      if (kind == '#')
        r = comment();
      else if (kind == '%' && raw_begins())
        r = raw();
      else
        r = tag_body(kind == '{' ? Tok::VarBegin : Tok::BlockBegin);
      if (!r)
        return std::unexpected(r.error());
    }
    // The closing End token is present even for an empty source and carries the last line reached.
    out_.tokens.push_back(Token{Tok::End, line_, {}});
    return std::move(out_);
  }

private:
  // Skips a "{" that opens no tag, so single braces stay literal text. With no tag left it returns
  // the source size, which run() takes as the end.
  size_t find_tag(size_t from) const {
    for (size_t i = src_.find('{', from); i != std::string_view::npos; i = src_.find('{', i + 1)) {
      if (i + 1 < src_.size() && (src_[i + 1] == '{' || src_[i + 1] == '%' || src_[i + 1] == '#'))
        return i;
    }
    return src_.size();
  }

  void emit_text(std::string_view text, int line) {
    if (!text.empty())
      out_.tokens.push_back(Token{Tok::Text, line, text});
  }

  // After a tag's closing delimiter: "-" strips the white space that follows; otherwise
  // block trimming removes one line break after block tags and comments.
  void close_tag(char modifier, bool block_like) {
    // A "-" wins over the options and "+" switches block trimming off for this tag. Variable tags
    // pass block_like as false, so the line break after "}}" stays unless "-" is given.
    if (modifier == '-')
      strip_after_ = true;
    else if (block_like && opt_.trim_blocks && modifier != '+')
      trim_after_ = true;
  }

  Result<void> comment() {
    const size_t end = src_.find("#}", pos_);
    if (end == std::string_view::npos)
      return std::unexpected(located_error(name_, line_, "unclosed comment"));
    const std::string_view body = src_.substr(pos_, end - pos_);
    line_ += int(std::count(body.begin(), body.end(), '\n'));
    // In "{#-#}" the "-" was already taken as the opening modifier, leaving end equal to pos_; the
    // check keeps it from counting as a closing modifier too.
    close_tag(end > pos_ ? src_[end - 1] : '\0', true);
    pos_ = end + 2;
    return {};
  }

  // True when the block tag that starts at pos_ is "raw".
  bool raw_begins() const {
    // Only looks ahead and leaves pos_ alone, so an ordinary block can still be scanned from its
    // start. The closing "%}" must follow, so "{% rawdata %}" is not taken for a raw block.
    size_t i = pos_;
    while (i < src_.size() && is_space(src_[i]))
      ++i;
    if (src_.substr(i, 3) != "raw")
      return false;
    i += 3;
    while (i < src_.size() && is_space(src_[i]))
      ++i;
    if (i < src_.size() && (src_[i] == '-' || src_[i] == '+'))
      ++i;
    return src_.substr(i, 2) == "%}";
  }

  Result<void> raw() {
    const int open_line = line_;
    // Relies on raw_begins having matched: "%}" is then certain to be found, with at least the
    // word "raw" before it, so reading the character at close - 1 stays in range.
    size_t close = src_.find("%}", pos_);
    const char open_modifier = src_[close - 1];
    pos_ = close + 2;
    // Find "{%[-] endraw [-]%}".
    size_t search = pos_;
    // A "{%" that does not introduce a complete endraw tag is part of the body, and the search
    // resumes after it. Meanwhile pos_ stays at the start of the body, so "{% raw %}{% if %}{%
    // endraw %}" yields the text "{% if %}".
    while (true) {
      const size_t t = src_.find("{%", search);
      if (t == std::string_view::npos)
        return std::unexpected(
            located_error(name_, open_line, "unclosed raw block, expected 'endraw'"));
      size_t i = t + 2;
      const bool strip_before = i < src_.size() && src_[i] == '-';
      if (strip_before)
        ++i;
      while (i < src_.size() && is_space(src_[i]))
        ++i;
      if (src_.substr(i, 6) == "endraw") {
        i += 6;
        while (i < src_.size() && is_space(src_[i]))
          ++i;
        char end_modifier = '\0';
        if (i < src_.size() && (src_[i] == '-' || src_[i] == '+'))
          end_modifier = src_[i++];
        if (src_.substr(i, 2) == "%}") {
          std::string_view body = src_.substr(pos_, t - pos_);
          const int body_line = line_;
          line_ += int(std::count(src_.begin() + pos_, src_.begin() + i, '\n'));
          // Block trimming does not apply after "{% raw %}"; left-stripping does apply
          // before "{% endraw %}".
          if (open_modifier == '-')
            body = strip_leading_space(body);
          if (strip_before) {
            body = strip_trailing_space(body);
          } else if (opt_.lstrip_blocks && src_[t + 2] != '+') {
            size_t k = body.size();
            while (k > 0 && (body[k - 1] == ' ' || body[k - 1] == '\t'))
              --k;
            // The check looks at the source rather than the body, because the body may consist of
            // blanks alone. After "{% raw %}  " the character before them is "}", not a line
            // break, so they are kept.
            const size_t at = body.data() + k - src_.data();
            if (at == 0 || src_[at - 1] == '\n' || src_[at - 1] == '\r')
              body = body.substr(0, k);
          }
          emit_text(body, body_line);
          close_tag(end_modifier, true);
          pos_ = i + 2;
          return {};
        }
      }
      search = t + 2;
    }
  }

  // Emits the begin token, then names, literals and operators until the closing delimiter. An
  // unclosed tag is reported at the line where it opened, not at the end of the source.
  Result<void> tag_body(Tok begin) {
    const int open_line = line_;
    const bool is_var = begin == Tok::VarBegin;
    out_.tokens.push_back(Token{begin, line_, {}});
    int depth = 0;
    while (true) {
      while (pos_ < src_.size() && is_space(src_[pos_])) {
        if (src_[pos_] == '\n')
          ++line_;
        ++pos_;
      }
      if (pos_ >= src_.size())
        return std::unexpected(located_error(name_, open_line,
                                             is_var ? "unclosed tag '{{', expected '}}'"
                                                    : "unclosed tag '{%', expected '%}'"));
      const std::string_view rest = src_.substr(pos_);
      // Closing delimiters count only outside brackets. In "{{ {'a': {'b': 1}} }}" the first "}}"
      // is met at depth 2 and becomes two operators, and the last one ends the tag.
      if (depth == 0) {
        const std::string_view close = is_var ? "}}" : "%}";
        char modifier = '\0';
        size_t len = 0;
        if (rest.starts_with(close))
          len = 2;
        else if ((rest[0] == '-' || rest[0] == '+') && rest.substr(1).starts_with(close))
          modifier = rest[0], len = 3;
        if (len) {
          out_.tokens.push_back(Token{is_var ? Tok::VarEnd : Tok::BlockEnd, line_, {}});
          close_tag(modifier, !is_var);
          pos_ += len;
          return {};
        }
      }
      const char c = rest[0];
      if (is_name_start(c)) {
        size_t n = 1;
        while (n < rest.size() && is_name_char(rest[n]))
          ++n;
        out_.tokens.push_back(Token{Tok::Name, line_, rest.substr(0, n)});
        pos_ += n;
      } else if (is_digit(c)) {
        if (auto r = number(rest); !r)
          return r;
      } else if (c == '\'' || c == '"') {
        if (auto r = string(rest); !r)
          return r;
      } else {
        // Two-character operators are tried before single ones, so "**" is not split into two "*"
        // tokens.
        static constexpr std::string_view kTwo[] = {"**", "//", "==", "!=", "<=", ">="};
        size_t n = 0;
        for (auto op : kTwo)
          if (rest.starts_with(op))
            n = 2;
        if (n == 0) {
          if (std::string_view("+-*/%~<>=()[]{},.:|;").find(c) == std::string_view::npos)
            return std::unexpected(
                located_error(name_, line_, fmt::format("unexpected character '{}'", c)));
          n = 1;
          if (c == '(' || c == '[' || c == '{')
            ++depth;
          // A stray closing bracket is still emitted for the parser, but the depth must not go
          // below zero, or the test for the closing delimiter would fail.
          if ((c == ')' || c == ']' || c == '}') && depth > 0)
            --depth;
        }
        out_.tokens.push_back(Token{Tok::Op, line_, rest.substr(0, n)});
        pos_ += n;
      }
    }
  }

  Result<void> number(std::string_view rest) {
    size_t n = 0;
    bool is_float = false;
    // An underscore is taken only when a digit follows, so "1_000" is one literal while "1_" ends
    // after the 1.
    auto digits = [&] {
      while (n < rest.size() && (is_digit(rest[n]) ||
                                 (rest[n] == '_' && n + 1 < rest.size() && is_digit(rest[n + 1]))))
        ++n;
    };
    digits();
    // The dot needs a digit after it; "1.x" therefore gives the integer 1, a dot operator and a
    // name.
    if (n + 1 < rest.size() && rest[n] == '.' && is_digit(rest[n + 1])) {
      is_float = true;
      ++n;
      digits();
    }
    if (n < rest.size() && (rest[n] == 'e' || rest[n] == 'E')) {
      // The exponent is looked at through m first, and n moves only once a digit is found. In
      // "2em" nothing is consumed past the 2, and "em" becomes a name.
      size_t m = n + 1;
      if (m < rest.size() && (rest[m] == '+' || rest[m] == '-'))
        ++m;
      if (m < rest.size() && is_digit(rest[m])) {
        is_float = true;
        n = m;
        digits();
      }
    }
    std::string clean;
    for (char ch : rest.substr(0, n))
      if (ch != '_')
        clean += ch;
    Token t{is_float ? Tok::Float : Tok::Int, line_, rest.substr(0, n)};
    if (is_float) {
      t.float_value = std::strtod(clean.c_str(), nullptr);
    } else {
      auto [p, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), t.int_value);
      // Digits are all that clean can hold here, so a failure means the value is out of range.
      if (ec != std::errc())
        return std::unexpected(
            located_error(name_, line_, fmt::format("integer literal {} is too large", clean)));
    }
    out_.tokens.push_back(t);
    pos_ += n;
    return {};
  }

  // Decodes escapes into a new string, since the result can differ from the source. The token
  // carries an index into out_.strings, which stays valid when that vector grows, and the line of
  // the opening quote.
  Result<void> string(std::string_view rest) {
    const char quote = rest[0];
    std::string value;
    size_t i = 1;
    const int start_line = line_;
    while (true) {
      if (i >= rest.size())
        return std::unexpected(located_error(name_, start_line, "unclosed string literal"));
      const char c = rest[i];
      if (c == quote)
        break;
      if (c == '\n')
        ++line_;
      if (c == '\\' && i + 1 < rest.size()) {
        const char e = rest[i + 1];
        i += 2;
        switch (e) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case '\\': value += '\\'; break;
        case '\'': value += '\''; break;
        case '"': value += '"'; break;
        case 'u': {
          uint32_t cp = 0;
          if (i + 4 <= rest.size() &&
              std::from_chars(rest.data() + i, rest.data() + i + 4, cp, 16).ptr ==
                  rest.data() + i + 4) {
            append_utf8(value, cp);
            i += 4;
          } else {
            value += "\\u";
          }
          break;
        }
        // An unknown escape keeps its backslash, so "\d" stays two characters.
        default:
          value += '\\';
          value += e;
          break;
        }
        continue;
      }
      value += c;
      ++i;
    }
    out_.strings.push_back(std::move(value));
    Token t{Tok::String, start_line, {}};
    t.string_index = out_.strings.size() - 1;
    out_.tokens.push_back(t);
    // Here i is the index of the closing quote, so one more steps past it.
    pos_ += i + 1;
    return {};
  }

  std::string_view name_;
  std::string_view src_;
  // Held by reference, so the options must outlive the lexer; in lex() it lives only for the one
  // call.
  const LexOptions &opt_;
  Lexed out_;
  size_t pos_ = 0;
  int line_ = 1;
  bool strip_after_ = false; // the last tag ended with "-"
  bool trim_after_ = false;  // the last tag was a block or comment under block trimming
};

} // namespace

// Text, name, number and operator tokens are views into the source, so it must stay alive and
// unchanged while they are in use. Decoded string literals are owned by the result.
Result<Lexed> lex(std::string_view template_name, std::string_view source,
                  const LexOptions &options) {
  return Lexer(template_name, source, options).run();
}

} // namespace template_jinja::detail

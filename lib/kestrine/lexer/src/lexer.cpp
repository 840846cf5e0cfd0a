#include "kestrine/lexer/lexer.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kestrine/lexer/ascii.h"
#include "keyword_map.h"

namespace kestrine {
namespace {

using Byte = uint8_t;

// Byte classes as bit sets, one table lookup per byte in the hot loops.
constexpr uint8_t kIdent = 1;      // identifier character
constexpr uint8_t kDecimal = 2;    // "0".."9" and "_"
constexpr uint8_t kHex = 4;        // hex digits and "_"
constexpr uint8_t kSpace = 8;      // below 0x21 but not a line break
constexpr uint8_t kWordStart = 16; // ASCII letters, "_" and bytes 0x80..0xFF

constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    uint8_t b = static_cast<uint8_t>(c);
    if (is_ident_char(b))
      t[c] |= kIdent;
    if (is_digit(b) || b == '_')
      t[c] |= kDecimal;
    if (is_hex_digit(b) || b == '_')
      t[c] |= kHex;
    if (b < 0x21 && b != '\n' && b != '\r')
      t[c] |= kSpace;
    if (is_ident_char(b) && !is_digit(b))
      t[c] |= kWordStart;
  }
  return t;
}
constexpr std::array<uint8_t, 256> kClasses = make_classes();

inline const Byte *skip_class(const Byte *p, const Byte *end, uint8_t cls) {
  while (p < end && (kClasses[*p] & cls))
    ++p;
  return p;
}

#if defined(__SSE2__)
constexpr size_t kBlock = 16;

// Offset of the first byte of the block whose bit in `stay_mask` is clear, or kBlock.
inline size_t first_clear(int stay_mask) {
  unsigned leave = ~static_cast<unsigned>(stay_mask) & 0xFFFFu;
  return leave ? static_cast<size_t>(__builtin_ctz(leave)) : kBlock;
}

// Bits of the bytes of `v` that are identifier characters.
inline int ident_mask(__m128i v) {
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  // Signed compares: bytes from 0x80 up are negative and fall outside both ranges.
  __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                 _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
  __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  __m128i under = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
  __m128i any = _mm_or_si128(_mm_or_si128(letter, digit), under);
  return _mm_movemask_epi8(any) | _mm_movemask_epi8(v); // the sign bit: 0x80..0xFF
}

// Bits of the bytes of `v` below 0x21 other than "\n" and "\r".
inline int space_mask(__m128i v) {
  __m128i below = _mm_and_si128(_mm_cmplt_epi8(v, _mm_set1_epi8(0x21)),
                                _mm_cmpgt_epi8(v, _mm_set1_epi8(-1))); // and not negative
  __m128i breaks =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  return _mm_movemask_epi8(_mm_andnot_si128(breaks, below));
}

// Bits of the bytes of `v` other than "\n" and "\r".
inline int line_mask(__m128i v) {
  __m128i breaks =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  return ~_mm_movemask_epi8(breaks) & 0xFFFF;
}

// Skips bytes while `mask` marks them, 16 at a time while the window has 16 left.
template <int (*Mask)(__m128i)>
inline const Byte *skip_blocks(const Byte *p, const Byte *end, uint8_t cls) {
  while (static_cast<size_t>(end - p) >= kBlock) {
    size_t n = first_clear(Mask(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))));
    p += n;
    if (n < kBlock)
      return p;
  }
  return cls ? skip_class(p, end, cls) : p;
}

inline const Byte *skip_ident(const Byte *p, const Byte *end) {
  return skip_blocks<ident_mask>(p, end, kIdent);
}
inline const Byte *skip_space(const Byte *p, const Byte *end) {
  return skip_blocks<space_mask>(p, end, kSpace);
}
inline const Byte *skip_to_line_break(const Byte *p, const Byte *end) {
  p = skip_blocks<line_mask>(p, end, 0);
  while (p < end && *p != '\n' && *p != '\r')
    ++p;
  return p;
}
#else
inline const Byte *skip_ident(const Byte *p, const Byte *end) { return skip_class(p, end, kIdent); }
inline const Byte *skip_space(const Byte *p, const Byte *end) { return skip_class(p, end, kSpace); }
inline const Byte *skip_to_line_break(const Byte *p, const Byte *end) {
  while (p < end && *p != '\n' && *p != '\r')
    ++p;
  return p;
}
#endif

inline bool is_line_break(Byte c) { return c == '\n' || c == '\r'; }

inline ScannedToken tok(TokenKind kind, uint8_t payload = 0) { return {kind, payload}; }

// Decimal number after its first digit: digits, an optional fraction, an optional
// exponent.
TokenKind scan_decimal(const Byte *&p, const Byte *end) {
  p = skip_class(p, end, kDecimal);
  TokenKind kind = TokenKind::IntegerLiteral;
  if (p < end && *p == '.') {
    const Byte *q = p + 1;
    if (q < end && (*q == ')' || *q == '.' || is_ascii_letter(*q) || *q == '_' || *q >= 0x80))
      return kind; // "1..2", "1.)", "1.Foo": the "." starts the next token
    p = skip_class(q, end, kDecimal);
    kind = TokenKind::FloatLiteral;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-'))
      ++p;
    p = skip_class(p, end, kDecimal);
    kind = TokenKind::FloatLiteral;
  }
  return kind;
}

// Asm number after its first digit: decimal digits with an optional radix suffix, or hex
// digits with an optional "h".
void scan_asm_number(const Byte *&p, const Byte *end) {
  p = skip_class(p, end, kDecimal);
  if (p == end)
    return;
  Byte c = *p;
  if (c == 'H' || c == 'h' || c == 'O' || c == 'o') {
    ++p;
    return;
  }
  if (c == 'B' || c == 'b') {
    ++p;
    if (p == end || !is_hex_digit(*p))
      return;
  } else if (!is_hex_digit(c)) {
    return;
  }
  p = skip_class(p, end, kHex);
  if (p < end && (*p == 'H' || *p == 'h'))
    ++p;
}

// String literal whose first part begins with `first`, already consumed.
uint8_t scan_string_parts(Byte first, const Byte *&p, const Byte *end) {
  for (;;) {
    if (first == '\'') {
      for (;;) {
        if (p == end || is_line_break(*p))
          return StringLiteralToken::kOrdinary; // malformed
        if (*p++ != '\'')
          continue;
        if (p < end && *p == '\'') {
          ++p; // a doubled quote stands inside the part
          continue;
        }
        break;
      }
    } else if (first == '#') {
      if (p < end && *p == '$')
        p = skip_class(p + 1, end, kHex);
      else
        p = skip_class(p, end, kDecimal);
    } else { // '^'
      if (p < end && !is_line_break(*p))
        ++p;
    }
    if (p == end || (*p != '\'' && *p != '#' && *p != '^'))
      return StringLiteralToken::kOrdinary | StringLiteralToken::kWellFormed;
    first = *p++;
  }
}

// First apostrophe consumed: a text block when the apostrophes that follow are even in
// number and followed by a line break, else an ordinary string literal.
ScannedToken scan_apostrophe(const Byte *&p, const Byte *end) {
  const Byte *q = p;
  while (q < end && *q == '\'')
    ++q;
  size_t extra = static_cast<size_t>(q - p);
  if (extra % 2 != 0 || q == end || !is_line_break(*q))
    return tok(TokenKind::StringLiteral, scan_string_parts('\'', p, end));
  // Opening delimiter: 1 + extra apostrophes, then one line break.
  size_t delim = extra + 1;
  q += (*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1;
  for (;;) {
    const void *hit = std::memchr(q, '\'', static_cast<size_t>(end - q));
    if (!hit)
      break;
    const Byte *run = static_cast<const Byte *>(hit);
    const Byte *r = run;
    while (r < end && *r == '\'' && static_cast<size_t>(r - run) < delim)
      ++r;
    if (static_cast<size_t>(r - run) == delim) {
      p = r;
      return tok(TokenKind::StringLiteral,
                 StringLiteralToken::kTextBlock | StringLiteralToken::kWellFormed);
    }
    q = r;
  }
  p = end;
  return tok(TokenKind::StringLiteral, StringLiteralToken::kTextBlock);
}

// Opening "{" or "(*" consumed; `style` tells which.
ScannedToken scan_block(const Byte *&p, const Byte *end, uint8_t style) {
  TokenKind kind = (p < end && *p == '$') ? TokenKind::CompilerDirective : TokenKind::BlockComment;
  if (style == BlockCommentToken::kBraces) {
    const void *close = std::memchr(p, '}', static_cast<size_t>(end - p));
    if (close) {
      p = static_cast<const Byte *>(close) + 1;
      return tok(kind, style | BlockCommentToken::kClosed);
    }
  } else {
    const Byte *q = p;
    while (q < end) {
      const void *hit = std::memchr(q, '*', static_cast<size_t>(end - q));
      if (!hit)
        break;
      q = static_cast<const Byte *>(hit) + 1;
      if (q < end && *q == ')') {
        p = q + 1;
        return tok(kind, style | BlockCommentToken::kClosed);
      }
    }
  }
  p = end;
  return tok(kind, style);
}

// "//" consumed.
ScannedToken scan_line_comment(const Byte *&p, const Byte *end) {
  TokenKind kind = TokenKind::LineComment;
  if (p < end && *p == '/') {
    ++p;
    if (p == end || *p != '/')
      kind = TokenKind::DocComment;
  }
  p = skip_to_line_break(p, end);
  return tok(kind);
}

// The next character, taken when it is `c`.
inline bool take(const Byte *&p, const Byte *end, Byte c) {
  if (p == end || *p != c)
    return false;
  ++p;
  return true;
}

// After "\r": "\r\n" or a lone "\r".
inline ScannedToken scan_after_cr(const Byte *&p, const Byte *end) {
  return tok(TokenKind::EndOfLine,
             static_cast<uint8_t>(take(p, end, '\n') ? EndOfLineKind::CrLf : EndOfLineKind::Cr));
}

// After "&": a decimal number ("&10"), else an escaped identifier ("&begin").
inline ScannedToken scan_after_ampersand(const Byte *&p, const Byte *end) {
  if (p < end && is_digit(*p))
    return tok(scan_decimal(++p, end));
  while (p < end && *p == '&')
    ++p;
  p = skip_class(p, end, kIdent);
  return tok(TokenKind::EscapedIdent);
}

// An asm string after its opening '"', to the closing one or the end of the line; '""'
// is a quote inside.
inline ScannedToken scan_asm_string(const Byte *&p, const Byte *end) {
  uint8_t payload = StringLiteralToken::kOrdinary;
  for (;;) {
    if (p == end || is_line_break(*p))
      break;
    if (*p++ != '"')
      continue;
    if (take(p, end, '"'))
      continue;
    payload |= StringLiteralToken::kWellFormed;
    break;
  }
  return tok(TokenKind::StringLiteral, payload);
}

// After "(": "(." is "[", "(*" opens a comment outside directives.
inline ScannedToken scan_after_paren(const Byte *&p, const Byte *end, LexMode mode) {
  if (take(p, end, '.'))
    return tok(TokenKind::OpenBracket);
  if (p < end && *p == '*' && mode != LexMode::Directive)
    return scan_block(++p, end, BlockCommentToken::kParenStar);
  return tok(TokenKind::OpenParen);
}

// After ".": ".)" is "]", ".." a range.
inline ScannedToken scan_after_dot(const Byte *&p, const Byte *end) {
  if (take(p, end, ')'))
    return tok(TokenKind::CloseBracket);
  if (take(p, end, '.'))
    return tok(TokenKind::DotDot);
  return tok(TokenKind::Dot);
}

// An asm label after its "@": letters, digits, "@" and "_".
inline ScannedToken scan_asm_label(const Byte *&p, const Byte *end) {
  while (p < end && (is_ascii_letter(*p) || is_digit(*p) || *p == '@' || *p == '_'))
    ++p;
  return tok(TokenKind::LabelId);
}

} // namespace

Lexer::Lexer(std::string_view text)
    : text_(reinterpret_cast<const Byte *>(text.data())), cur_(text_), end_(text_ + text.size()),
      text_len_(static_cast<uint32_t>(text.size())) {
  if (text.size() > kMaxLexerTextLength)
    lexer_detail::precondition_failed("lexer text longer than 4 GiB");
}

void Lexer::set_window(uint32_t start, uint32_t end) {
  if (start > end || end > text_len_)
    lexer_detail::precondition_failed("lexer window outside the text");
  cur_ = text_ + start;
  end_ = text_ + end;
}

void Lexer::skip(size_t n) {
  if (n > static_cast<size_t>(end_ - cur_))
    lexer_detail::precondition_failed("lexer skip past the window end");
  cur_ += n;
}

ScannedToken Lexer::scan_token(LexMode mode) {
  const Byte *p = cur_;
  const Byte *const end = end_;
  if (p == end)
    return tok(kNoToken);
  const Byte *const start = p;
  const Byte c = *p++;
  ScannedToken t = tok(TokenKind::Illegal);
  if (kClasses[c] & kWordStart) {
    p = skip_ident(p, end);
    t = tok(TokenKind::Ident);
    if (is_ascii_letter(c)) { // only words that begin with a letter can be keywords
      std::string_view word(reinterpret_cast<const char *>(start), static_cast<size_t>(p - start));
      if (const auto *kw = lexer_detail::kKeywordMap.find(word))
        t = tok(kw->value.kind, kw->value.payload);
    }
    cur_ = p;
    return t;
  }
  if (is_digit(c)) {
    if (mode == LexMode::Asm) {
      scan_asm_number(p, end);
      t = tok(TokenKind::IntegerLiteral);
    } else {
      t = tok(scan_decimal(p, end));
    }
    cur_ = p;
    return t;
  }
  switch (c) {
  case '\n': t = tok(TokenKind::EndOfLine, static_cast<uint8_t>(EndOfLineKind::Lf)); break;
  case '\r': t = scan_after_cr(p, end); break;
  case '$':
    p = skip_class(p, end, kHex);
    t = tok(TokenKind::IntegerLiteral);
    break;
  case '%':
    while (p < end && (*p == '0' || *p == '1' || *p == '_'))
      ++p;
    t = tok(TokenKind::IntegerLiteral);
    break;
  case '&': t = scan_after_ampersand(p, end); break;
  case '\'': t = scan_apostrophe(p, end); break;
  case '#': t = tok(TokenKind::StringLiteral, scan_string_parts('#', p, end)); break;
  case '^':
    if (mode == LexMode::CaretChar)
      t = tok(TokenKind::StringLiteral, scan_string_parts('^', p, end));
    else
      t = tok(TokenKind::Caret);
    break;
  case '"':
    if (mode == LexMode::Asm)
      t = scan_asm_string(p, end);
    break;
  case '(': t = scan_after_paren(p, end, mode); break;
  case ')': t = tok(TokenKind::CloseParen); break;
  case '*': t = tok(TokenKind::Multiply); break;
  case '+': t = tok(TokenKind::Plus); break;
  case ',': t = tok(TokenKind::Comma); break;
  case '-': t = tok(TokenKind::Minus); break;
  case '.': t = scan_after_dot(p, end); break;
  case '/':
    if (p < end && *p == '/' && mode != LexMode::Directive)
      t = scan_line_comment(++p, end);
    else
      t = tok(TokenKind::Divide);
    break;
  case ':': t = tok(take(p, end, '=') ? TokenKind::Assign : TokenKind::Colon); break;
  case ';': t = tok(TokenKind::Semicolon); break;
  case '<':
    t = tok(take(p, end, '=')   ? TokenKind::LessThanOrEqual
            : take(p, end, '>') ? TokenKind::NotEqual
                                : TokenKind::LessThan);
    break;
  case '=': t = tok(TokenKind::Equal); break;
  case '>':
    // In type parameters ">=" is the list's end, then "=".
    t = tok(mode != LexMode::TypeParams && take(p, end, '=') ? TokenKind::GreaterThanOrEqual
                                                             : TokenKind::GreaterThan);
    break;
  case '@': t = mode == LexMode::Asm ? scan_asm_label(p, end) : tok(TokenKind::At); break;
  case '[': t = tok(TokenKind::OpenBracket); break;
  case ']': t = tok(TokenKind::CloseBracket); break;
  case '{':
    if (mode != LexMode::Directive)
      t = scan_block(p, end, BlockCommentToken::kBraces);
    break;
  default:
    if (c < 0x21) { // whitespace other than line breaks
      p = skip_space(p, end);
      t = tok(TokenKind::Whitespace);
    }
    // everything else ("!", "?", "\", "`", "|", "}", "~", 0x7F) stays Illegal
    break;
  }
  cur_ = p;
  return t;
}

} // namespace kestrine

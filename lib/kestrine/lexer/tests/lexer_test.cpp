/*
 * Checks the scanner by turning its tokens into one readable string. Most tests are tables of Case
 * rows: run passes each text and mode to lex, which scans to the end, prints kinds through
 * token_kind_name and payload_name, and cuts the token text out by offsets. The later tests drive
 * a Lexer directly, to check windows, offsets, long runs and the stop on a bad window.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/lexer/lexer.h"

namespace kestrine {
namespace {

// Makes line breaks, tabs and NUL visible in results and failure messages. Other bytes pass
// through unchanged, so expected strings hold a form feed or 0x7F as the raw byte.
std::string escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\0': out += "\\0"; break;
    default: out += c;
    }
  }
  return out;
}

// Tokens as "Kind[payload]`text`" joined by spaces; also checks that they tile the text.
std::string lex(std::string_view text, LexMode mode = LexMode::Normal) {
  Lexer lexer(text);
  std::string out;
  uint32_t at = 0;
  for (;;) {
    ScannedToken t = lexer.scan_token(mode);
    if (t.kind == kNoToken)
      break;
    // A ScannedToken carries only kind and payload, so the token's text is what lies between the
    // previous offset and this one.
    uint32_t end = lexer.offset();
    // The loop ends only on kNoToken, so progress depends on each token taking at least one byte.
    EXPECT_GT(end, at) << "empty token in " << escape(text);
    if (!out.empty())
      out += ' ';
    out.append(token_kind_name(t.kind));
    std::string payload = payload_name(t.kind, t.payload);
    if (!payload.empty())
      out.append("[").append(payload).append("]");
    out.append("`").append(escape(text.substr(at, end - at))).append("`");
    at = end;
  }
  // Fails if kNoToken came before the whole text was consumed.
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(lexer.scan_token(mode).kind, kNoToken); // stays exhausted
  return out;
}

// The text is a C string and ends at its first NUL, so input with a NUL inside has to call lex
// directly with a sized view.
struct Case {
  const char *text;
  const char *tokens;
  LexMode mode = LexMode::Normal;
};

void run(const std::vector<Case> &cases) {
  for (const Case &c : cases)
    EXPECT_EQ(lex(c.text, c.mode), c.tokens) << escape(c.text);
}

// Two-character operators are taken greedily from the left: "<><=<>=>" splits into "<>", "<=",
// "<>", "=", ">", because "=" never looks at the byte after it. An "&" without a name is still an
// EscapedIdent, while "&" before a digit goes through the decimal scan and can even give a float.
TEST(LexerTest, PunctuationAndWords) {
  run({
      {"a:=b", "Ident`a` Assign`:=` Ident`b`"},
      {"a: =b", "Ident`a` Colon`:` Whitespace` ` Equal`=` Ident`b`"},
      {"(.x.)", "OpenBracket`(.` Ident`x` CloseBracket`.)`"},
      {"a..b.c", "Ident`a` DotDot`..` Ident`b` Dot`.` Ident`c`"},
      {"<><=<>=>", "NotEqual`<>` LessThanOrEqual`<=` NotEqual`<>` Equal`=` GreaterThan`>`"},
      {"@p^;,+-*/[]()", "At`@` Ident`p` Caret`^` Semicolon`;` Comma`,` Plus`+` Minus`-` "
                        "Multiply`*` Divide`/` OpenBracket`[` CloseBracket`]` OpenParen`(` "
                        "CloseParen`)`"},
      {"!?\\`|}~\x7F", "Illegal`!` Illegal`?` Illegal`\\` Illegal``` Illegal`|` Illegal`}` "
                       "Illegal`~` Illegal`\x7F`"},
      {"BEGIN End", "Begin`BEGIN` Whitespace` ` End`End`"},
      {"override Strict", "Directive[Override]`override` Whitespace` ` Directive[Strict]`Strict`"},
      {"_begin x1_y", "Ident`_begin` Whitespace` ` Ident`x1_y`"},
      // non-ASCII bytes are identifier characters, never looked up as keywords
      {"\xC3\xA9t\xC3\xA9=1", "Ident`\xC3\xA9t\xC3\xA9` Equal`=` IntegerLiteral`1`"},
      {"\xC3\xA9nd", "Ident`\xC3\xA9nd`"},
      {"&begin", "EscapedIdent`&begin`"},
      {"&&x", "EscapedIdent`&&x`"},
      {"& x", "EscapedIdent`&` Whitespace` ` Ident`x`"},
      {"&", "EscapedIdent`&`"},
      {"&17", "IntegerLiteral`&17`"},
      {"&1.5", "FloatLiteral`&1.5`"},
  });
}

// Only "\r" looks ahead for a partner, so "\n\r" is two line ends while "\r\n" is one.
TEST(LexerTest, WhitespaceAndLineEnds) {
  run({
      {"\r\n", "EndOfLine[CrLf]`\\r\\n`"},
      {"\n\r", "EndOfLine[Lf]`\\n` EndOfLine[Cr]`\\r`"},
      {"\r", "EndOfLine[Cr]`\\r`"},
      {" \t \n", "Whitespace` \\t ` EndOfLine[Lf]`\\n`"},
  });
  // The explicit length keeps the NUL and what follows it in the view. All four bytes before "x"
  // form one whitespace token.
  EXPECT_EQ(lex(std::string_view("\t\f\0 x", 5)), "Whitespace`\\t\f\\0 ` Ident`x`");
}

// The byte after "1." decides: before a letter, "_", ")" or another "." the dot starts the next
// token, so "1.e" is not an exponent. Before "+" or at the end the dot belongs to a float.
// Prefixes and exponents need no digits, and a digit outside the radix starts a new token, as in
// "%1012".
TEST(LexerTest, Numbers) {
  run({
      {"1..10", "IntegerLiteral`1` DotDot`..` IntegerLiteral`10`"},
      {"1.5e-3", "FloatLiteral`1.5e-3`"},
      {"1.+", "FloatLiteral`1.` Plus`+`"},
      {"2e", "FloatLiteral`2e`"},
      {"1E+", "FloatLiteral`1E+`"},
      {"1.)", "IntegerLiteral`1` CloseBracket`.)`"},
      {"3.x", "IntegerLiteral`3` Dot`.` Ident`x`"},
      {"1.e", "IntegerLiteral`1` Dot`.` Ident`e`"},
      {"1._", "IntegerLiteral`1` Dot`.` Ident`_`"},
      {"1.", "FloatLiteral`1.`"},
      {"1_000_000", "IntegerLiteral`1_000_000`"},
      {"12.5_0", "FloatLiteral`12.5_0`"},
      {"$", "IntegerLiteral`$`"},
      {"%", "IntegerLiteral`%`"},
      {"$FF_FF", "IntegerLiteral`$FF_FF`"},
      {"$fgh", "IntegerLiteral`$f` Ident`gh`"},
      {"%1012", "IntegerLiteral`%101` IntegerLiteral`2`"},
      {"0FFh", "IntegerLiteral`0` Ident`FFh`"},
  });
}

// A "b" after decimal digits may be a suffix or a hex digit. "101b" ends there, but in "0B4h" the
// hex digit 4 follows, so the scan goes on through the "h". There are no floats in this mode, and
// labels take ASCII only. A string payload of 128 means closed, 0 means cut off by the line break
// or the end.
TEST(LexerTest, AsmMode) {
  run({
      {"0FFh", "IntegerLiteral`0FFh`", LexMode::Asm},
      {"101b", "IntegerLiteral`101b`", LexMode::Asm},
      {"0B4h", "IntegerLiteral`0B4h`", LexMode::Asm},
      {"17o", "IntegerLiteral`17o`", LexMode::Asm},
      {"12", "IntegerLiteral`12`", LexMode::Asm},
      {"1bx", "IntegerLiteral`1b` Ident`x`", LexMode::Asm},
      {"1.5", "IntegerLiteral`1` Dot`.` IntegerLiteral`5`", LexMode::Asm},
      {"@@loop:", "LabelId`@@loop` Colon`:`", LexMode::Asm},
      {"@x\xC3\xA9", "LabelId`@x` Ident`\xC3\xA9`", LexMode::Asm},
      {"\"a\"\"b\"", "StringLiteral[StringLiteralToken(128)]`\"a\"\"b\"`", LexMode::Asm},
      {"\"ab\n", "StringLiteral[StringLiteralToken(0)]`\"ab` EndOfLine[Lf]`\\n`", LexMode::Asm},
      {"\"ab", "StringLiteral[StringLiteralToken(0)]`\"ab`", LexMode::Asm},
      {"\"x\"", "Illegal`\"` Ident`x` Illegal`\"`"},
  });
}

// Parts join into one token only when they touch; a space between them gives two. The mode matters
// only for a "^" that starts the token: after a quoted part, "^M" joins in Normal mode too. An
// unclosed part clears the 128 bit and ends before the line break, but "#" without digits still
// counts as well formed.
TEST(LexerTest, StringLiterals) {
  run({
      {"'abc'#13#10'def'", "StringLiteral[StringLiteralToken(128)]`'abc'#13#10'def'`"},
      {"#$41^M", "StringLiteral[StringLiteralToken(128)]`#$41^M`"},
      {"'abc' 'def'", "StringLiteral[StringLiteralToken(128)]`'abc'` Whitespace` ` "
                      "StringLiteral[StringLiteralToken(128)]`'def'`"},
      {"'it''s'", "StringLiteral[StringLiteralToken(128)]`'it''s'`"},
      {"''''", "StringLiteral[StringLiteralToken(128)]`''''`"},
      {"'abc\nx", "StringLiteral[StringLiteralToken(0)]`'abc` EndOfLine[Lf]`\\n` Ident`x`"},
      {"'a'#'b", "StringLiteral[StringLiteralToken(0)]`'a'#'b`"},
      {"#", "StringLiteral[StringLiteralToken(128)]`#`"},
      {"#$", "StringLiteral[StringLiteralToken(128)]`#$`"},
      {"^M", "Caret`^` Ident`M`"},
      {"^M", "StringLiteral[StringLiteralToken(128)]`^M`", LexMode::CaretChar},
      {"'a'^M", "StringLiteral[StringLiteralToken(128)]`'a'^M`"},
      {"'a'^M", "StringLiteral[StringLiteralToken(128)]`'a'^M`", LexMode::CaretChar},
      {"^", "StringLiteral[StringLiteralToken(128)]`^`", LexMode::CaretChar},
      {"^\n", "StringLiteral[StringLiteralToken(128)]`^` EndOfLine[Lf]`\\n`", LexMode::CaretChar},
      // the one place a token ends inside a UTF-8 character
      {"^\xC3\xA9", "StringLiteral[StringLiteralToken(128)]`^\xC3` Ident`\xA9`",
       LexMode::CaretChar},
  });
}

// A text block needs an odd number of apostrophes followed directly by a line break. Two or eight
// before the break are an ordinary string, and three at the end of input are an unclosed one. A
// shorter run inside is content: "'''" does not close a block opened with five. In the payload 1
// marks a text block and 128 a closed one.
TEST(LexerTest, TextBlocks) {
  run({
      {"'''\nline\n'''x", "StringLiteral[StringLiteralToken(129)]`'''\\nline\\n'''` Ident`x`"},
      {"'''\r\na''b\r\n'''", "StringLiteral[StringLiteralToken(129)]`'''\\r\\na''b\\r\\n'''`"},
      {"''\n", "StringLiteral[StringLiteralToken(128)]`''` EndOfLine[Lf]`\\n`"},
      {"'\nab'c", "StringLiteral[StringLiteralToken(129)]`'\\nab'` Ident`c`"},
      {"'''\nopen", "StringLiteral[StringLiteralToken(1)]`'''\\nopen`"},
      {"'''", "StringLiteral[StringLiteralToken(0)]`'''`"},
      {"'''''\nx'''y'''''", "StringLiteral[StringLiteralToken(129)]`'''''\\nx'''y'''''`"},
      {"''''''''\n", "StringLiteral[StringLiteralToken(128)]`''''''''` EndOfLine[Lf]`\\n`"},
  });
  // An opening run far past any usual length is still a text block.
  std::string run65 = std::string(65, '\'') + "\nx" + std::string(65, '\'');
  // The payload is 129 as for a short delimiter, because the length of the run is not stored in
  // it.
  EXPECT_EQ(lex(run65), "StringLiteral[StringLiteralToken(129)]`" + std::string(65, '\'') + "\\nx" +
                            std::string(65, '\'') + "`");
}

// Payload 128 marks a closed comment and 1 the "(*" form, so "(*$R+*)" gives 129. The "*" of the
// opening cannot also close, which leaves "(*)" open to the end. Braces do not nest: the first "}"
// ends the comment. Exactly three slashes make a DocComment; a fourth turns it back into a
// LineComment.
TEST(LexerTest, CommentsAndDirectives) {
  run({
      {"{$IFDEF X}", "CompilerDirective[CompilerDirectiveToken(128)]`{$IFDEF X}`"},
      {"(*$R+*)", "CompilerDirective[CompilerDirectiveToken(129)]`(*$R+*)`"},
      {"{ a { b } c", "BlockComment[BlockCommentToken(128)]`{ a { b }` Whitespace` ` Ident`c`"},
      {"(* a *)", "BlockComment[BlockCommentToken(129)]`(* a *)`"},
      {"(*)", "BlockComment[BlockCommentToken(1)]`(*)`"},
      {"(**)", "BlockComment[BlockCommentToken(129)]`(**)`"},
      {"{ open", "BlockComment[BlockCommentToken(0)]`{ open`"},
      {"{", "BlockComment[BlockCommentToken(0)]`{`"},
      {"(*$X", "CompilerDirective[CompilerDirectiveToken(1)]`(*$X`"},
      {"// a\r\nb", "LineComment`// a` EndOfLine[CrLf]`\\r\\n` Ident`b`"},
      {"////", "LineComment`////`"},
      {"/// x\n", "DocComment`/// x` EndOfLine[Lf]`\\n`"},
      {"///", "DocComment`///`"},
      {"//", "LineComment`//`"},
      {"a/b", "Ident`a` Divide`/` Ident`b`"},
  });
}

// In TypeParams mode ">" never joins with "=", so both lists close before the "=". Normal mode
// yields ">" and then ">=" for the same text. In Directive mode the comment openers lose their
// meaning and "{" is Illegal, but "(." is still a bracket.
TEST(LexerTest, TypeParamsAndDirectiveModes) {
  run({
      {"TList<TPair<K,V>>=nil",
       "Ident`TList` LessThan`<` Ident`TPair` LessThan`<` Ident`K` Comma`,` Ident`V` "
       "GreaterThan`>` GreaterThan`>` Equal`=` Nil`nil`",
       LexMode::TypeParams},
      {"TList<TPair<K,V>>=nil",
       "Ident`TList` LessThan`<` Ident`TPair` LessThan`<` Ident`K` Comma`,` Ident`V` "
       "GreaterThan`>` GreaterThanOrEqual`>=` Nil`nil`"},
      {"(*{//", "OpenParen`(` Multiply`*` Illegal`{` Divide`/` Divide`/`", LexMode::Directive},
      {"(.", "OpenBracket`(.`", LexMode::Directive},
  });
}

TEST(LexerTest, WindowAndOffsets) {
  std::string_view text = "unit A; {$R+} end.";
  Lexer lexer(text);
  EXPECT_EQ(lexer.text_len(), text.size());
  lexer.set_window(10, 12); // the body "R+"
  // Offsets count from the start of the text, not of the window.
  EXPECT_EQ(lexer.offset(), 10u);
  EXPECT_EQ(lexer.window_end(), 12u);
  EXPECT_EQ(lexer.scan_token(LexMode::Directive), (ScannedToken{TokenKind::Ident}));
  EXPECT_EQ(lexer.scan_token(LexMode::Directive), (ScannedToken{TokenKind::Plus}));
  EXPECT_TRUE(lexer.at_end());
  EXPECT_EQ(lexer.scan_token(LexMode::Directive).kind, kNoToken);
  EXPECT_EQ(lexer.offset(), 12u);

  // A window that ends inside a token cuts it there: "{$R+" without its "}".
  lexer.set_window(8, 12);
  // The payload lacks kClosed although "}" stands right after the window, because the scan looks
  // no further than the window end.
  EXPECT_EQ(lexer.scan_token(LexMode::Normal),
            (ScannedToken{TokenKind::CompilerDirective, BlockCommentToken::kBraces}));
  EXPECT_EQ(lexer.offset(), 12u);

  // An empty window is allowed, and a window may be set behind the cursor.
  lexer.set_window(3, 3);
  EXPECT_TRUE(lexer.at_end());
  EXPECT_EQ(lexer.scan_token(LexMode::Normal).kind, kNoToken);
}

// Runs of every length end exactly at the first byte outside them, wherever it falls
// relative to the blocks the scanner reads at once.
TEST(LexerTest, LongRunsEndAtTheRightByte) {
  // The prefix selects the scan under test: "x" makes the nines part of an identifier instead of a
  // number. Views that contain a NUL need an explicit length. For whitespace, 0x21 is the first
  // byte above the range and 0x80 is negative in a signed compare.
  struct Run {
    char fill;
    std::string_view prefix;
    TokenKind kind;
    std::string_view stops; // bytes that end the run
  } runs[] = {
      {'a', "", TokenKind::Ident, std::string_view(" .;\n\r\0\x7F{", 9)},
      {'\xC3', "_", TokenKind::Ident, " (+"},
      {'9', "x", TokenKind::Ident, "-@"},
      {'\t', "", TokenKind::Whitespace, std::string_view("\n\rx\x80\x21", 5)},
      {'-', "//", TokenKind::LineComment, "\n\r"},
  };
  for (const Run &run : runs) {
    // Lengths up to 39 place the stop at every position of a 16-byte block and beyond two whole
    // blocks.
    for (size_t n = 0; n < 40; ++n) {
      for (char stop : run.stops) {
        std::string text = std::string(run.prefix) + std::string(n, run.fill);
        // No prefix and no fill would leave the stop byte as the first token.
        if (text.empty())
          continue;
        size_t token_len = text.size();
        text += stop;
        // With these, at least 16 bytes remain from the stop on, so the block reads can find it.
        // Being letters, they would also prolong an identifier that ran past its stop.
        text += std::string(20, 'z'); // bytes after the stop
        Lexer lexer(text);
        ScannedToken t = lexer.scan_token(LexMode::Normal);
        EXPECT_EQ(t.kind, run.kind) << escape(text);
        EXPECT_EQ(lexer.offset(), token_len) << escape(text);
        // The same run cut off by the window end.
        lexer.set_window(0, static_cast<uint32_t>(token_len));
        // With the window closing right after the run, the last bytes no longer fill a block and
        // are checked one by one. The scan must not go on into the bytes that still follow in the
        // text.
        lexer.scan_token(LexMode::Normal);
        EXPECT_EQ(lexer.offset(), token_len) << escape(text);
      }
    }
  }
}

// Covers both halves of the check in set_window: an end past the three bytes of text, and a start
// after the end. The death checks run in a child process, so the first one leaves this lexer
// usable for the second.
TEST(LexerDeathTest, WindowOutsideTheTextStops) {
  Lexer lexer("abc");
  EXPECT_DEATH(lexer.set_window(2, 4), "lexer window outside the text");
  EXPECT_DEATH(lexer.set_window(2, 1), "lexer window outside the text");
}

} // namespace
} // namespace kestrine

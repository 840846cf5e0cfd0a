/*
 * Decides whether a file can serve as a main source by looking at its type, its extension, its
 * size and its first significant token. `check_main_source` does the file work, from the cheap
 * tests on the path to a bounded read, and hands the decoded text to `check_heading`, which runs
 * the lexer only until it can decide. Refusals of the file's nature go through `not_a_main_file`;
 * failures to open or read it are worded separately as unreadable.
 */
#include "quillstone/workspace/main_source_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "kestrine/db/entities.h"
#include "kestrine/db/source_text.h"
#include "kestrine/lexer/compiler_directive.h"
#include "kestrine/lexer/lexer.h"
#include "support/unicode.h"

namespace quillstone::workspace {
namespace {

using kestrine::Result;
using kestrine::TokenKind;
namespace db = kestrine::db;

Result<void> not_a_main_file(std::string_view path, std::string_view why) {
  return kestrine::fail("Not a program, package or library file: {} ({})", path, why);
}

// The directive a `{$...}` or `(*$...*)` token names.
kestrine::CompilerDirectiveId directive_of(std::string_view token) {
  size_t at = token.starts_with("(*") ? 3 : 2;
  size_t end = at;
  while (end < token.size() &&
         (std::isalnum(static_cast<unsigned char>(token[end])) || token[end] == '_'))
    ++end;
  return kestrine::lookup_compiler_directive(token.substr(at, end - at));
}

// UTF-8 continuation bytes have 10 as their top two bits. In the pair C3 A9, A9 masked with C0
// gives 80 and matches; the lead byte C3 gives C0 and does not.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first word of a text for a message, in apostrophes: at most `kMaxQuotedHeadingBytes`
// of it, cut at a character boundary, with controls written as \xNN.
std::string quoted_word(std::string_view word) {
  auto [shown, cut] = kestrine::platform::utf8_prefix(word, kMaxQuotedHeadingBytes);
  std::string out = "'";
  for (unsigned char c : shown) {
    // Keeps the message on one line: a line feed becomes `\x0A`. Bytes from 0x80 up pass
    // unchanged, as they belong to multi-byte characters.
    if (c < 0x20 || c == 0x7F)
      out += fmt::format("\\x{:02X}", c);
    else
      out += static_cast<char>(c);
  }
  out += cut ? "...'" : "'";
  return out;
}

// Whether `text` opens with the heading of `kind`; the error's reason when it does not.
Result<void> check_heading(std::string_view text, db::MainSourceKind kind, std::string_view path) {
  if (text.size() > kestrine::kMaxLexerTextLength)
    return {}; // too long to lex: the parse reports it
  kestrine::Lexer lexer(text);
  bool include_seen = false;
  for (;;) {
    // The token carries no text of its own here; its spelling is cut out between the lexer's
    // offsets before and after the scan.
    uint32_t start = lexer.offset();
    kestrine::ScannedToken token = lexer.scan_token(kestrine::LexMode::Normal);
    std::string_view spelling = text.substr(start, lexer.offset() - start);
    if (token.kind == kestrine::kNoToken) {
      // The text ended without a word of its own, but the include file may supply the heading, so
      // the file is let through.
      if (include_seen)
        return {};
      return not_a_main_file(path, "it holds no program, package or library heading");
    }
    if (kestrine::is_trivia(token.kind)) {
      // Directives count as trivia, so an include is noticed here and the scan goes on to the
      // first real token.
      if (token.kind == TokenKind::CompilerDirective &&
          directive_of(spelling) == kestrine::CompilerDirectiveId::Include)
        include_seen = true;
      continue;
    }
    // `package` is lexed as a directive keyword and told apart by its payload, while `program` and
    // `library` have token kinds of their own. A package heading in a `.dpr` is therefore refused,
    // and so is a program heading in a `.dpk`.
    bool heading =
        db::is_package(kind)
            ? token.kind == TokenKind::Directive &&
                  token.payload == static_cast<uint8_t>(kestrine::DirectiveKeyword::Package)
            : token.kind == TokenKind::Program || token.kind == TokenKind::Library;
    if (heading || include_seen)
      return {};
    // A byte that begins no token is one character of the (valid UTF-8) text.
    if (token.kind == TokenKind::Illegal)
      while (start + spelling.size() < text.size() &&
             is_continuation(text[start + spelling.size()]))
        spelling = text.substr(start, spelling.size() + 1);
    return not_a_main_file(
        path, fmt::format("it begins with {}, not {}", quoted_word(spelling),
                          db::is_package(kind) ? "'package'" : "'program' or 'library'"));
  }
}

bool only_space(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

} // namespace

Result<void> check_main_source(const std::string &host_path, std::string_view shown_path) {
  auto unreadable = [&](std::string_view why) {
    return kestrine::fail("Cannot read file: {} ({})", shown_path, why);
  };
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0)
    return unreadable(std::strerror(errno));
  if (S_ISDIR(st.st_mode))
    return not_a_main_file(shown_path, "a folder");
  if (!S_ISREG(st.st_mode))
    return not_a_main_file(shown_path, "not a regular file");
  // The kind comes from the extension alone, and later selects which heading `check_heading`
  // demands.
  db::MainSourceKind kind = db::main_source_kind(host_path);
  if (db::is_unit(kind))
    return not_a_main_file(shown_path, "expected a .dpr, .dpk or .dpkw file");
  const uint64_t limit = db::max_source_file_bytes();
  if (static_cast<uint64_t>(st.st_size) > limit)
    return unreadable(fmt::format("the file has {} bytes, more than the limit of {}",
                                  static_cast<uint64_t>(st.st_size), limit));
  // Non-blocking, so that a pipe put there since the check above is not waited on.
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return unreadable(std::strerror(errno));
  // Closes the descriptor on every return below. It holds the address of `fd`, which is declared
  // earlier and so outlives it.
  std::unique_ptr<int, void (*)(int *)> closer(&fd, [](int *f) { ::close(*f); });
  // The path may name another file by now, so the type is checked again on the descriptor that is
  // actually read.
  if (::fstat(fd, &st) != 0)
    return unreadable(std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    return not_a_main_file(shown_path, "not a regular file");
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before any data arrived; it is simply tried again.
      if (errno == EINTR)
        continue;
      return unreadable(std::strerror(errno));
    }
    if (n == 0)
      break;
    // The size taken earlier does not bind a file that is still growing. Testing before the append
    // keeps `bytes` within the limit: with a limit of 100 and 90 held, a read of 11 is refused.
    if (bytes.size() + static_cast<size_t>(n) > limit)
      return unreadable(fmt::format("the file grew past the limit of {} bytes", limit));
    bytes.append(buffer, static_cast<size_t>(n));
  }
  // Decoded as the database decodes it for the parser.
  std::string text = db::decode_source_text(std::move(bytes), db::source_ansi_encoding());
  // Asked before the lexer runs, so that a blank file is reported as empty and not as lacking a
  // heading.
  if (only_space(text))
    return not_a_main_file(shown_path, "the file is empty");
  return check_heading(text, kind, shown_path);
}

} // namespace quillstone::workspace

// libFuzzer target for the lexer and the directive-argument readers.
//
// For every input and every mode it checks that the lexer never stalls and that its
// tokens tile the window exactly, with the window set to the whole input and to an
// inner slice of it. Built with clang by .ci/corpus-checks/fuzz-lexer.sh:
//
//   clang++ -std=c++2b -fsanitize=fuzzer,address ... lexer_fuzzer.cpp
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kestrine/lexer/directive_args.h"
#include "kestrine/lexer/lexer.h"

namespace {

[[noreturn]] void broken(const char *what, uint32_t offset) {
  std::fprintf(stderr, "lexer invariant broken: %s at offset %u\n", what, offset);
  std::abort();
}

void check_tiling(kestrine::Lexer &lexer, uint32_t start, uint32_t end, kestrine::LexMode mode) {
  lexer.set_window(start, end);
  uint32_t at = start;
  for (;;) {
    kestrine::ScannedToken t = lexer.scan_token(mode);
    uint32_t next = lexer.offset();
    if (t.kind == kestrine::kNoToken) {
      if (next != end || !lexer.at_end())
        broken("no token before the window end", next);
      return;
    }
    if (static_cast<uint8_t>(t.kind) >= kestrine::kTokenKindCount)
      broken("unknown kind", at);
    if (next <= at || next > end)
      broken("token does not advance within the window", at);
    at = next;
  }
}

void read_directive_arguments(kestrine::Lexer &lexer, uint32_t end) {
  using namespace kestrine;
  lexer.set_window(0, end);
  // Each reader in turn until the window is used up; each either consumes or is
  // followed by a one-byte skip, so this ends.
  for (int round = 0; !lexer.at_end(); ++round) {
    uint32_t before = lexer.offset();
    switch (round % 7) {
    case 0: read_switch(lexer); break;
    case 1: read_on_off(lexer); break;
    case 2: read_ident_or_number(lexer); break;
    case 3: read_quoted_text(lexer); break;
    case 4: read_file_name(lexer, FileKind::Include); break;
    case 5: skip_directive_whitespace(lexer); break;
    case 6: read_ident(lexer); break;
    }
    if (lexer.offset() > end || lexer.offset() < before)
      broken("reader left the window", before);
    if (lexer.offset() == before && !lexer.at_end())
      lexer.skip(1);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view text(reinterpret_cast<const char *>(data), size);
  kestrine::Lexer lexer(text);
  auto n = static_cast<uint32_t>(size);
  for (uint8_t m = 0; m <= static_cast<uint8_t>(kestrine::LexMode::Directive); ++m) {
    auto mode = static_cast<kestrine::LexMode>(m);
    check_tiling(lexer, 0, n, mode);
    if (n >= 2)
      check_tiling(lexer, n / 3, n - n / 3, mode);
  }
  read_directive_arguments(lexer, n);
  return 0;
}

// `kestrine-probe lex [--stats] FILE...`: the lexer over whole files.
//
// Without --stats it prints every token of every file, one per line:
//
//   Source/Spring.pas
//     0..4 Unit `unit`
//     4..5 Whitespace ` `
//
// With --stats one line per file and a total (files, bytes, tokens, MB/s of lexing
// alone). Either way it checks that each file's tokens tile it exactly and exits 1 when
// one does not or a file cannot be read.
#include <algorithm>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "probe_args.h"
#include <fmt/format.h>

#include "kestrine/lexer/lexer.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/source/source_pos.h"

namespace kestrine::probe {
namespace {

struct LexOptions {
  bool stats = false;
  std::vector<std::string> files;
};

struct FileResult {
  uint64_t tokens = 0;
  double seconds = 0;
  std::string fault; ///< empty when the tokens tile the text
};

/// Longest token text shown in a token listing.
constexpr size_t kShownTextBytes = 60;

void append_escaped(fmt::memory_buffer &out, std::string_view text) {
  size_t shown = std::min(text.size(), kShownTextBytes);
  for (size_t i = 0; i < shown; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
    case '\n': fmt::format_to(std::back_inserter(out), "\\n"); break;
    case '\r': fmt::format_to(std::back_inserter(out), "\\r"); break;
    case '\t': fmt::format_to(std::back_inserter(out), "\\t"); break;
    default:
      if (c < 0x20 || c == 0x7F)
        fmt::format_to(std::back_inserter(out), "\\x{:02X}", c);
      else
        out.push_back(static_cast<char>(c));
    }
  }
  if (shown < text.size())
    fmt::format_to(std::back_inserter(out), "...");
}

/// Lexes `text` in Normal mode; appends the token lines to `listing` when it is given.
FileResult lex_text(std::string_view text, fmt::memory_buffer *listing) {
  FileResult result;
  Lexer lexer(text);
  auto start = std::chrono::steady_clock::now();
  uint32_t at = 0;
  for (;;) {
    ScannedToken t = lexer.scan_token(LexMode::Normal);
    uint32_t end = lexer.offset();
    if (t.kind == kNoToken) {
      if (end != text.size())
        result.fault = fmt::format("no token at offset {} of {}", end, text.size());
      break;
    }
    if (end <= at) {
      result.fault = fmt::format("empty {} token at offset {}", token_kind_name(t.kind), at);
      break;
    }
    ++result.tokens;
    if (listing) {
      fmt::format_to(std::back_inserter(*listing), "  {}..{} {}", at, end, token_kind_name(t.kind));
      std::string payload = payload_name(t.kind, t.payload);
      if (!payload.empty())
        fmt::format_to(std::back_inserter(*listing), "[{}]", payload);
      listing->push_back(' ');
      listing->push_back('`');
      append_escaped(*listing, text.substr(at, end - at));
      listing->push_back('`');
      listing->push_back('\n');
    }
    at = end;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

double megabytes_per_second(uint64_t bytes, double seconds) {
  return seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
}

int run_lex(const LexOptions &options) {
  int exit_code = 0;
  uint64_t files = 0, bytes = 0, tokens = 0;
  double seconds = 0;
  for (const std::string &path : options.files) {
    // Read up to one byte past the limit, so that a longer file gets the message below.
    auto text = platform::read_host_file(path, size_t{kMaxMainFileLength} + 1);
    if (!text) {
      fmt::print(stderr, "kestrine-probe: {}\n", text.error());
      exit_code = 1;
      continue;
    }
    if (text->size() > kMaxMainFileLength) {
      fmt::print(stderr, "kestrine-probe: {}: {} bytes is more than a source file may hold\n", path,
                 text->size());
      exit_code = 1;
      continue;
    }
    fmt::memory_buffer listing;
    FileResult r = lex_text(*text, options.stats ? nullptr : &listing);
    if (options.stats) {
      fmt::print("{}: {} bytes, {} tokens, {:.1f} MB/s\n", path, text->size(), r.tokens,
                 megabytes_per_second(text->size(), r.seconds));
    } else {
      fmt::print("{}\n", path);
      std::fwrite(listing.data(), 1, listing.size(), stdout);
    }
    if (!r.fault.empty()) {
      std::fflush(stdout);
      fmt::print(stderr, "kestrine-probe: {}: tokens do not tile the text: {}\n", path, r.fault);
      exit_code = 1;
    }
    ++files;
    bytes += text->size();
    tokens += r.tokens;
    seconds += r.seconds;
  }
  if (options.stats)
    fmt::print("total: {} files, {} bytes, {} tokens, {:.1f} MB/s\n", files, bytes, tokens,
               megabytes_per_second(bytes, seconds));
  return exit_code;
}

} // namespace

} // namespace kestrine::probe

int run_lex_command(int argc, char **argv) {
  kestrine::probe::LexOptions options;
  CLI::App lex{"Print each file's tokens; fail when they do not tile a file", "kestrine-probe lex"};
  lex.add_flag("--stats", options.stats, "One summary line per file and a total instead");
  lex.add_option("FILE", options.files, "Source files")->required();
  if (int status = kestrine::probe::parse_probe_args(lex, argc, argv); status >= 0)
    return status;
  return kestrine::probe::run_lex(options);
}

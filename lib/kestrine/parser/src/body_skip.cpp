// The body skip scan: a `begin ... end` body passed over by counting block keywords,
// with a snapshot that a failed scan restores so that the body is then parsed as if no
// scan had been tried.
//
//   begin x.End; case k of 1: ; end; asm mov eax, 1 end end   // skipped to the last `end`
//   begin if a then                                          // no `end`: restored, parsed
#include <algorithm>
#include <iterator>

#include "kestrine/parser/parser.h"

namespace kestrine {

namespace {
/// Tokens the scan reads between two cancellation checks.
constexpr uint32_t kScanCancelInterval = 1024;
} // namespace

void Parser::emit_tree_token(uint8_t kind, uint8_t sub_kind, SourcePos start, uint32_t len) {
  if (scan_sink_)
    scan_sink_->push_back({start, len, static_cast<TokenKind>(kind), sub_kind});
  else
    tree_->token(kind, sub_kind, start, len);
}

Parser::BodySnapshot Parser::save_body_snapshot() {
  const UnitOptions &options = sema_.options();
  return BodySnapshot{lexer_,
                      current_,
                      peeked_,
                      file_,
                      file_base_,
                      lex_mode_,
                      cond_stack_,
                      include_stack_,
                      opt_stack_,
                      OptionSnapshot::save(options),
                      options.old_obj_warn,
                      defines_,
                      doc_start_,
                      doc_len_,
                      trivia_,
                      pending_trivia_,
                      sema_.diagnostic_count(),
                      sema_.include_region_count()};
}

void Parser::restore_body_snapshot(BodySnapshot &&s) {
  lexer_ = s.lexer;
  current_ = s.current;
  peeked_ = s.peeked;
  file_ = s.file;
  file_base_ = s.file_base;
  lex_mode_ = s.lex_mode;
  cond_stack_ = std::move(s.cond_stack);
  include_stack_ = std::move(s.include_stack);
  opt_stack_ = std::move(s.opt_stack);
  s.options.restore(sema_.options());
  sema_.options().old_obj_warn = s.old_obj_warn;
  defines_ = std::move(s.defines);
  doc_start_ = s.doc_start;
  doc_len_ = s.doc_len;
  trivia_ = std::move(s.trivia);
  pending_trivia_ = s.pending_trivia;
  sema_.truncate_diagnostics(s.diagnostics);
  sema_.truncate_include_regions(s.include_regions);
}

bool Parser::skip_body_scan(SourcePos begin) {
  if (std::binary_search(unmatched_begins_.begin(), unmatched_begins_.end(), begin))
    return false;
  BodySnapshot snapshot = save_body_snapshot();
  // Token entries go to a buffer while the scan runs and into the tree only when it
  // succeeds, so that a failed scan leaves nothing in the tree.
  scan_tokens_.clear();
  scan_blocks_.clear();
  struct SinkReset {
    Parser &parser;
    ~SinkReset() { parser.scan_sink_ = nullptr; }
  } reset{*this};
  if (tree_)
    scan_sink_ = &scan_tokens_;

  bool after_dot = false;
  bool found = false;
  for (uint32_t n = 1;; ++n) {
    if (n % kScanCancelInterval == 0)
      unwind_if_cancelled();
    TokenKind k = current_.kind;
    if (k == TokenKind::Kibitz || k == TokenKind::EndOfFile)
      break;
    if (after_dot) {
      // A reserved word after a dot is a member name (`x.End`).
      after_dot = false;
      bump();
      continue;
    }
    if (lex_mode_ == LexMode::Asm) {
      // Assembler text holds no blocks; its `end` closes the `asm`.
      if (k == TokenKind::End) {
        lex_mode_ = LexMode::Normal;
        if (!scan_blocks_.empty())
          scan_blocks_.pop_back();
      }
      bump();
      continue;
    }
    switch (k) {
    case TokenKind::Begin: scan_blocks_.push_back({current_.start, false}); break;
    case TokenKind::Try: scan_blocks_.push_back({}); break;
    case TokenKind::Record: scan_blocks_.push_back({0, true}); break;
    case TokenKind::Case:
      // The variant part of a record has no `end` of its own.
      if (scan_blocks_.empty() || !scan_blocks_.back().record)
        scan_blocks_.push_back({});
      break;
    case TokenKind::Asm:
      scan_blocks_.push_back({});
      lex_mode_ = LexMode::Asm;
      break;
    case TokenKind::End:
      if (scan_blocks_.empty())
        found = true;
      else
        scan_blocks_.pop_back();
      break;
    case TokenKind::Dot: after_dot = true; break;
    default: break;
    }
    if (found)
      break;
    bump();
  }
  scan_sink_ = nullptr;
  if (!found) {
    // This `begin` and every `begin` still open inside it fail their scans the same way;
    // remembering them keeps nested unterminated bodies from being scanned again and again.
    std::vector<SourcePos> failed{begin};
    for (const ScanBlock &b : scan_blocks_)
      if (b.begin != 0)
        failed.push_back(b.begin);
    std::vector<SourcePos> merged;
    merged.reserve(unmatched_begins_.size() + failed.size());
    std::merge(unmatched_begins_.begin(), unmatched_begins_.end(), failed.begin(), failed.end(),
               std::back_inserter(merged));
    unmatched_begins_ = std::move(merged);
    restore_body_snapshot(std::move(snapshot));
    return false;
  }
  if (tree_)
    for (const TriviaEntry &t : scan_tokens_)
      tree_->token(static_cast<uint8_t>(t.kind), t.sub_kind, t.start, t.len);
  return true;
}

void Parser::skip_too_deep_statement() {
  if (!stmt_overflow_)
    report_at_current(types::DiagnosticKind::StatementsTooDeep(kMaxStatementDepth));
  stmt_overflow_ = true;
  // Up to the end of the statement at this level: blocks are counted, nothing recurses.
  size_t depth = 0;
  for (uint32_t n = 1;; ++n) {
    if (n % kScanCancelInterval == 0)
      unwind_if_cancelled();
    switch (current_.kind) {
    case TokenKind::EndOfFile: return;
    case TokenKind::Begin:
    case TokenKind::Try:
    case TokenKind::Case:
    case TokenKind::Record:
    case TokenKind::Asm:
    case TokenKind::Repeat: ++depth; break;
    case TokenKind::End:
    case TokenKind::Until:
      if (depth == 0)
        return;
      --depth;
      break;
    case TokenKind::Semicolon:
    case TokenKind::Else:
    case TokenKind::Except:
    case TokenKind::Finally:
      if (depth == 0)
        return;
      break;
    default: break;
    }
    bump();
  }
}

} // namespace kestrine

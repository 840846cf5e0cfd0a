// The records the parser works with and hands over: tokens, trivia, the parse mode, the
// conditional-compilation state and the state saved between the two parse phases.
//
//   ParseMode::plain(/*open_in_editor=*/true)   // builds a syntax tree, skips bodies
//   ConditionalStack s; s.apply(ConditionalOp::Push, false);  // s.active == false
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrine/lexer/token_kind.h"
#include "kestrine/sema/unit_options.h"
#include "kestrine/sema/define_set.h"
#include "kestrine/sema/expr_value.h"
#include "kestrine/sema/kibitz.h"
#include "kestrine/sema/parse_ids.h"
#include "kestrine/source/source_map.h"
#include "kestrine/source/source_pos.h"
#include "kestrine/syntax/tree_builder.h"

namespace kestrine {

/// The parser's token: where it is (unit position and offset in its own file) and what.
struct Token {
  SourcePos start = 0;
  uint32_t offset = 0;
  uint32_t len = 0;
  TokenKind kind = kNoToken;
  uint8_t sub_kind = 0;
  /// Unused; fills the two tail bytes, so that a copy is two whole 8-byte moves rather
  /// than two overlapping ones (whose second load waits on the stores of the first).
  uint16_t spare = 0;

  /// Kinds equal and, for kinds with a payload, payloads equal.
  bool same_as(TokenKind k, uint8_t sub) const;
  bool is(TokenKind k) const { return kind == k; }
  bool is_directive(DirectiveKeyword k) const {
    return kind == TokenKind::Directive && sub_kind == static_cast<uint8_t>(k);
  }
  /// Ident, EscapedIdent or Directive.
  bool is_ident_like() const {
    return kind == TokenKind::Ident || kind == TokenKind::EscapedIdent ||
           kind == TokenKind::Directive;
  }
};

static_assert(sizeof(Token) == 16, "a Token is copied as two 8-byte words");

/// Whitespace, a line end, a comment, a directive or disabled text, waiting for the tree.
struct TriviaEntry {
  SourcePos start = 0;
  uint32_t len = 0;
  TokenKind kind = TokenKind::Whitespace;
  uint8_t sub_kind = 0;
};

struct ParseMode {
  uint8_t has_cursor = 0;     ///< 1: a kibitz request is pending for this unit
  uint8_t mode_or_editor = 0; ///< with a cursor the `KibitzMode`; else bit 0 = open in editor
  uint8_t skip_bodies = 1;    ///< bit 0: routine bodies are skip-scanned
  uint8_t db_parse_flag = 0;
  SourceFile cursor_file;
  uint32_t cursor_pos = 0;

  static ParseMode plain(bool open_in_editor) {
    return {0, static_cast<uint8_t>(open_in_editor ? 1 : 0), 1, 0, {}, 0};
  }
  static ParseMode cursor(KibitzMode mode, SourceFile file, uint32_t pos) {
    return {1, static_cast<uint8_t>(mode), 0, 0, file, pos};
  }
  KibitzMode kibitz_mode() const {
    return has_cursor ? static_cast<KibitzMode>(mode_or_editor) : KibitzMode::None;
  }
  bool builds_tree() const { return !has_cursor && (mode_or_editor & 1); }
};

enum class ConditionalOp : uint8_t { Push = 0, ElseIf = 1, Else = 2, EndIf = 3, IfEnd = 4 };

/// Which conditional branches are compiled. Unbalanced directives are not reported.
struct ConditionalStack {
  struct Entry {
    uint8_t parent_active = 1;
    uint8_t taken = 0;
    uint8_t else_seen = 0;
  };
  std::vector<Entry> entries;
  bool active = true;

  /// Applies one directive; returns the new `active`.
  bool apply(ConditionalOp op, bool condition);
  /// Whether an {$ELSEIF} here could be taken, so that its condition matters.
  bool elseif_can_take() const {
    return !entries.empty() && entries.back().parent_active && !entries.back().taken;
  }
};

/// One open include file: what to go back to at its end.
struct IncludeFrame {
  std::vector<TriviaEntry> saved_trivia;
  uint32_t saved_offset = 0;
  uint32_t saved_window_end = 0;
  size_t saved_pending_trivia = 0;
  SourceFile saved_file;
  SourcePos saved_file_base = 1;
};

/// Kind of source file being parsed.
enum class MainSourceKind : uint8_t { Unit = 0, Program = 1, Library = 2, Package = 3 };

/// What the first parse phase hands to the second.
struct ParseState {
  ConditionalStack cond_stack;
  std::vector<IncludeFrame> include_stack;
  std::vector<OptionSnapshot> opt_stack;
  std::vector<TriviaEntry> trivia;
  std::optional<TreeBuilder> tree;
  DefineSet defines;
  ParseMode mode;
  SourcePos current_start = 0;
  SourcePos file_base = 1;
  SourceFile file;
  uint8_t expr_context = 3;
  /// The unit's source map so far; the second phase goes on adding include regions.
  std::shared_ptr<const SourceMap> source_map;
};

/// An expression's analysed value and the tree handle where its first node begins.
struct ParsedExpr {
  sema::ExprValue value;
  uint32_t checkpoint = UINT32_MAX; ///< UINT32_MAX without a tree
};

/// The unwind of a code-completion stop: the parse ends and the request's mode travels up.
/// Not a `std::exception`: only the guarded runs catch it.
struct KibitzStop {
  KibitzMode mode;
};

/// How a guarded run ended: normally, at a kibitz stop, or by another unwind (the
/// engine's cancellation among them), which the caller passes on.
struct GuardedOutcome {
  std::optional<KibitzMode> kibitz;
  std::exception_ptr other;
  bool ok() const { return !kibitz && !other; }
};

} // namespace kestrine

/*
 * Checks that a sequence of builder calls yields the expected flat syntax tree. Each builder test
 * opens a root node, feeds in tokens and child nodes, closes what it opened and takes the table
 * from `finish`. Entries lie in pre-order, so a parent comes before its children and
 * `parent_offset` is the distance back to it. The results go through `verify_syntax_tree`, where
 * `nullopt` means consistent, and mostly through `dump`, whose indentation shows the nesting. The
 * last two tests cover the verifier's messages on a hand-made table and the builder calls that
 * must abort.
 */
#include "kestrine/syntax/tree_builder.h"

#include <gtest/gtest.h>

#include "kestrine/lexer/token_kind.h"

namespace kestrine {
namespace {

uint8_t tk(TokenKind k) { return static_cast<uint8_t>(k); }

// Names each token by its start so dumps show the order.
std::string dump(const SyntaxTree &tree) {
  // The start offset serves only as an index into `names`, and the length is ignored. Start 2
  // therefore prints as '+' whatever the token's kind, and starts from 10 on print as "?".
  return dump_syntax_tree(tree, [](uint32_t start, uint32_t) -> std::string_view {
    static const char *names[] = {"?", "a", "+", "b", "*", "c", "d", "e", "f", "g"};
    return start < 10 ? names[start] : "?";
  });
}

TEST(TreeBuilder, EmptyUnitIsRootAlone) {
  TreeBuilder b;
  b.start_node(NodeKind::UnitFile);
  b.finish_node();
  SyntaxTree t = std::move(b).finish();
  ASSERT_EQ(t.size(), 1u);
  // A root has parent offset 0, and its length of 1 counts the entry itself.
  EXPECT_EQ(t.entries[0], SyntaxEntry::node(NodeKind::UnitFile, 0, 1));
  EXPECT_EQ(verify_syntax_tree(t), std::nullopt);
}

TEST(TreeBuilder, WrapReparentsEveryWrappedEntry) {
  // a + b built as Literal(a), then `+` and Literal(b) wrapped in a BinaryExpr.
  TreeBuilder b;
  b.start_node(NodeKind::ParenExpr);
  // Taken before the left operand, so that a wrapper opened here later takes in that operand too.
  uint32_t c = b.checkpoint();
  b.start_node(NodeKind::Literal);
  b.token(tk(TokenKind::Ident), 0, 1, 1);
  b.finish_node();
  b.token(tk(TokenKind::Plus), 0, 2, 1);
  b.token(tk(TokenKind::Whitespace), 0, 9, 1);
  b.start_node(NodeKind::Literal);
  b.token(tk(TokenKind::Ident), 0, 3, 1);
  b.finish_node();
  // Both operands are already built. The wrapper encloses everything since `c`, so it can be
  // closed at once.
  b.start_node_at(c, NodeKind::BinaryExpr);
  b.finish_node();
  b.finish_node();
  SyntaxTree t = std::move(b).finish();
  EXPECT_EQ(verify_syntax_tree(t), std::nullopt);
  EXPECT_EQ(dump(t), "ParenExpr\n"
                     "  BinaryExpr\n"
                     "    Literal\n"
                     "      Ident 'a'\n"
                     "    Plus '+'\n"
                     "    Whitespace 'g'\n"
                     "    Literal\n"
                     "      Ident 'b'\n");
  // Operator, trivia and right operand all point at the BinaryExpr (entry 1).
  EXPECT_EQ(t.entries[4].parent_offset, 3u);
  EXPECT_EQ(t.entries[5].parent_offset, 4u);
  EXPECT_EQ(t.entries[6].parent_offset, 5u);
  // The wrapper itself plus entries 2 to 7.
  EXPECT_EQ(t.entries[1].subtree_len(), 7u);
}

TEST(TreeBuilder, LeftAssociativeChainNestsWrappers) {
  // ((a + b) + c) + d: three wraps at the same checkpoint.
  TreeBuilder b;
  b.start_node(NodeKind::ParenExpr);
  uint32_t c = b.checkpoint();
  b.token(tk(TokenKind::Ident), 0, 1, 1);
  // The starts 3, 5 and 6 print as b, c and d.
  for (uint32_t operand : {3u, 5u, 6u}) {
    b.token(tk(TokenKind::Plus), 0, 2, 1);
    b.token(tk(TokenKind::Ident), 0, operand, 1);
    // `c` stays usable after each wrap. The new node also encloses the previous wrapper, so the
    // last one opened ends up outermost.
    b.start_node_at(c, NodeKind::BinaryExpr);
    b.finish_node();
  }
  b.finish_node();
  SyntaxTree t = std::move(b).finish();
  EXPECT_EQ(verify_syntax_tree(t), std::nullopt);
  EXPECT_EQ(dump(t), "ParenExpr\n"
                     "  BinaryExpr\n"
                     "    BinaryExpr\n"
                     "      BinaryExpr\n"
                     "        Ident 'a'\n"
                     "        Plus '+'\n"
                     "        Ident 'b'\n"
                     "      Plus '+'\n"
                     "      Ident 'c'\n"
                     "    Plus '+'\n"
                     "    Ident 'd'\n");
}

TEST(TreeBuilder, WrapInsideOpenWrapper) {
  // a.b(c): MemberAccess wraps a and stays open while the name is built; the call then
  // wraps the member access.
  TreeBuilder b;
  b.start_node(NodeKind::ParenExpr);
  uint32_t c = b.checkpoint();
  b.start_node(NodeKind::NamePart);
  b.token(tk(TokenKind::Ident), 0, 1, 1);
  b.finish_node();
  b.start_node_at(c, NodeKind::MemberAccess);
  b.token(tk(TokenKind::Dot), 0, 2, 1);
  uint32_t name = b.checkpoint();
  // The kind is left as None until the token is in; `set_node_kind` then fills it in through the
  // checkpoint taken just before the node.
  b.start_node(NodeKind::None);
  b.token(tk(TokenKind::Ident), 0, 3, 1);
  b.set_node_kind(name, NodeKind::NamePart);
  b.finish_node();
  b.finish_node();
  b.start_node(NodeKind::ArgumentList);
  b.token(tk(TokenKind::Ident), 0, 5, 1);
  b.finish_node();
  // `c` is older than the MemberAccess, so the call encloses both that node and the argument list.
  b.start_node_at(c, NodeKind::CallExpr);
  b.finish_node();
  b.finish_node();
  SyntaxTree t = std::move(b).finish();
  EXPECT_EQ(verify_syntax_tree(t), std::nullopt);
  EXPECT_EQ(dump(t), "ParenExpr\n"
                     "  CallExpr\n"
                     "    MemberAccess\n"
                     "      NamePart\n"
                     "        Ident 'a'\n"
                     "      Dot '+'\n"
                     "      NamePart\n"
                     "        Ident 'b'\n"
                     "    ArgumentList\n"
                     "      Ident 'c'\n");
}

TEST(TreeBuilder, FinishNodeAtLeavesTailToParent) {
  TreeBuilder b;
  b.start_node(NodeKind::UnitFile);
  b.start_node(NodeKind::TypeSection);
  b.token(tk(TokenKind::Type), 0, 1, 1);
  uint32_t cp = b.checkpoint();
  b.start_node(NodeKind::AttributeList);
  b.token(tk(TokenKind::OpenBracket), 0, 3, 1);
  b.finish_node();
  // Ends the TypeSection at `cp`, not at the current end. The AttributeList built after `cp` thus
  // becomes its sibling under UnitFile, as does the Var token that follows.
  b.finish_node_at(cp);
  b.token(tk(TokenKind::Var), 0, 5, 1);
  b.finish_node();
  SyntaxTree t = std::move(b).finish();
  EXPECT_EQ(verify_syntax_tree(t), std::nullopt);
  EXPECT_EQ(dump(t), "UnitFile\n"
                     "  TypeSection\n"
                     "    Type 'a'\n"
                     "  AttributeList\n"
                     "    OpenBracket 'b'\n"
                     "  Var 'c'\n");
}

TEST(TreeBuilder, LongChainIsBuiltInOnePass) {
  // Would take quadratic time with per-wrap inserts; here it only has to be right.
  TreeBuilder b;
  b.start_node(NodeKind::ParenExpr);
  uint32_t c = b.checkpoint();
  b.token(tk(TokenKind::Ident), 0, 1, 1);
  constexpr int kOps = 20000;
  for (int i = 0; i < kOps; ++i) {
    b.token(tk(TokenKind::Plus), 0, 2, 1);
    b.token(tk(TokenKind::Ident), 0, 3, 1);
    b.start_node_at(c, NodeKind::BinaryExpr);
    b.finish_node();
  }
  b.finish_node();
  SyntaxTree t = std::move(b).finish();
  // The root, one wrapper per operator, the first operand, then an operator and an operand per
  // round: 60002 entries.
  EXPECT_EQ(t.size(), 1u + kOps + 1 + 2 * kOps);
  EXPECT_EQ(verify_syntax_tree(t), std::nullopt);
}

TEST(VerifySyntaxTree, ReportsWrongParentOffset) {
  SyntaxTree t;
  t.entries = {SyntaxEntry::node(NodeKind::UnitFile, 0, 3),
               SyntaxEntry::node(NodeKind::UnitHeading, 1, 2),
               SyntaxEntry::token(tk(TokenKind::Unit), 0, 1, 1, 4)};
  EXPECT_EQ(verify_syntax_tree(t), std::nullopt);
  // Two back from entry 2 is the root, but the innermost node enclosing it is entry 1.
  t.entries[2].parent_offset = 2;
  EXPECT_EQ(verify_syntax_tree(t), "entry 2: parent offset 2, expected 1");
  // Restored so that the next check can fail only on the length.
  t.entries[2].parent_offset = 1;
  // Three entries from entry 1 would reach entry 3, while the root's subtree ends with entry 2.
  t.entries[1].a = 3;
  EXPECT_EQ(verify_syntax_tree(t), "entry 1: subtree of 3 entries overruns its parent");
}

using TreeBuilderDeathTest = ::testing::Test;

// `EXPECT_DEATH` runs each block in a child process and matches the pattern against its error
// output, so one abort doesn't prevent the next check.
TEST(TreeBuilderDeathTest, BrokenCallOrderStops) {
  EXPECT_DEATH(
      {
        TreeBuilder b;
        b.finish_node();
      },
      "finish_node called without start_node");
  // The node already has a real kind, and only a None placeholder may be given one.
  EXPECT_DEATH(
      {
        TreeBuilder b;
        b.start_node(NodeKind::UnitFile);
        b.set_node_kind(0, NodeKind::UnitHeading);
      },
      "kind == NodeKind::None");
  // The root is still open when the tree is requested.
  EXPECT_DEATH(
      {
        TreeBuilder b;
        b.start_node(NodeKind::UnitFile);
        (void)std::move(b).finish();
      },
      "self.parents.is_empty");
}

} // namespace
} // namespace kestrine

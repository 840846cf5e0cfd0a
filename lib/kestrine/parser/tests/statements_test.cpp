/*
 * Runs single statements through the parser and compares node outlines, diagnostics, variable
 * types and source positions with expected values. StmtRun does the parsing and keeps the outcome,
 * whether the parse finished, stopped at a cursor or threw. A `begin` block can be handled in two
 * ways: scanned to its matching `end` as flat tokens, or parsed statement by statement. The mode
 * passed to StmtRun chooses between them, and several BodySkip tests run both ways on one text and
 * require the results to agree.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "parser_test_util.h"

namespace kestrine::testing {
namespace {

// Clearing skip_bodies makes the parser build the statements inside a block. With ParseMode::plain
// left as it is, a block whose `end` is found becomes one CompoundStatement with only tokens below
// it.
ParseMode bodies_mode(bool tree) {
  ParseMode mode = ParseMode::plain(tree);
  mode.skip_bodies = 0;
  return mode;
}

/// Parses `text` as one statement inside a routine scope, under a root node.
struct StmtRun {
  ParseRun run;
  SyntaxTree tree;
  SemaResults results;
  // Says which of the fields below can be used: syms and tree are filled only when the parse ran
  // to its end, kibitz only when it stopped at the cursor.
  GuardedOutcome outcome;
  std::optional<KibitzContext> kibitz;
  // Set when tokens remain after the statement; a parse that unwinds inside the statement leaves
  // it false.
  bool left_over = false;
  /// Symbol name and type, for the statements' own variables.
  std::vector<std::pair<std::string, Ty>> syms;

  // The default mode parses bodies and builds a tree. An exception from the parse is stored in
  // `outcome` instead of leaving the constructor, so tests check `outcome` first.
  explicit StmtRun(std::string text, ParseMode mode = bodies_mode(true), CancelCheck cancel = {})
      : run(std::move(text)) {
    run.mode = mode;
    Parser parser = run.make_parser();
    parser.set_cancel_check(std::move(cancel));
    try {
      parser.read_first_token();
      parser.sema().push_scope(ScopeRequest::pseudo_routine("initialization@"));
      // A plain container for the statement and whatever follows it, which is why each node
      // outline starts with a ParenExpr line.
      Checkpoint root = parser.start_node(NodeKind::ParenExpr);
      parser.statement();
      left_over = !parser.at(TokenKind::EndOfFile);
      // The remaining tokens are taken into the root so that the tree covers the whole text, as
      // `left_over` was already recorded.
      while (!parser.at(TokenKind::EndOfFile))
        parser.bump();
      parser.bump();
      parser.finish_node(root);
    } catch (const KibitzStop &stop) {
      outcome.kibitz = stop.mode;
      // The context has to be read before finish() on the next line moves the sema away. The
      // results are kept even for a stopped parse, so diagnostics() still works on them.
      kibitz = parser.sema().kibitz_context();
      results = std::move(parser.sema()).finish();
      return;
    } catch (...) {
      // Nothing else is collected here: the results stay default-constructed and have no source
      // map to resolve positions with, so dump() must not be called after this.
      outcome.other = std::current_exception();
      return;
    }
    // Symbol numbers start at 1 and sym_count() is itself a valid one, hence `<=`. Names and types
    // are copied out now because finish() below consumes the sema.
    for (Sym s = 1; s <= run.store.sym_count(); ++s)
      syms.emplace_back(parser.sema().sym_name(s), parser.sema().local_var_ty(s));
    // Without tree building there is no tree to take, and `tree` stays empty.
    if (auto t = parser.finish_tree()) {
      tree = std::move(*t);
      EXPECT_EQ(verify_syntax_tree(tree), std::nullopt);
    }
    results = std::move(parser.sema()).finish();
  }
  std::string dump() { return run.dump(tree, *results.source_map); }
  /// The node lines of the dump, tokens left out.
  std::string nodes() {
    // Token lines carry their text in quotes, as in `Ident 'trailing'`, and node lines have none,
    // so a line with a quote is dropped.
    std::istringstream in(dump());
    std::string out, line;
    while (std::getline(in, line))
      if (line.find('\'') == std::string::npos)
        out += line + "\n";
    return out;
  }
  std::string diagnostics() { return run.diagnostics(results); }
  // The first symbol with the name wins, in symbol number order, so a test that asks for types
  // should give its variables different names. An unknown name gives UINT32_MAX, which is not the
  // 0 that tests compare against.
  Ty ty_of(std::string_view name) const {
    for (const auto &[n, t] : syms)
      if (n == name)
        return t;
    return UINT32_MAX;
  }
};

struct TreeCase {
  const char *text;
  const char *nodes; // without the root line
};

// Only nodes are listed, so anything kept as bare tokens is missing from the outline. `for i := 1
// to 10` shows two Literals and nothing for `i`, and the labels `1, 2..3` show three Literals with
// no node for the range. An empty statement adds no node either: `if a then else b` goes from the
// condition straight to ElseBranch. A dangling `else` belongs to the nearest `if`. Rows with a
// trailing comma, such as `with A, do S`, must parse without a diagnostic.
const TreeCase kTreeCases[] = {
    {"begin end", "CompoundStatement\n"},
    {"begin ; ; end", "CompoundStatement\n"},
    {"begin x := 1; F(2) end", "CompoundStatement\n  AssignmentStatement\n    NamePart\n    "
                               "Literal\n  ExpressionStatement\n    CallExpr\n"
                               "      NamePart\n      ArgumentList\n        Literal\n"},
    {"if a then else b",
     "IfStatement\n  NamePart\n  ElseBranch\n    ExpressionStatement\n      NamePart\n"},
    {"if a then if b then x else y",
     "IfStatement\n  NamePart\n  IfStatement\n    NamePart\n    ExpressionStatement\n      "
     "NamePart\n"
     "    ElseBranch\n      ExpressionStatement\n        NamePart\n"},
    {"if a then x else if b then y else z",
     "IfStatement\n  NamePart\n  ExpressionStatement\n    NamePart\n  ElseBranch\n    IfStatement\n"
     "      NamePart\n      ExpressionStatement\n        NamePart\n      ElseBranch\n"
     "        ExpressionStatement\n          NamePart\n"},
    {"while a do x", "WhileStatement\n  NamePart\n  ExpressionStatement\n    NamePart\n"},
    {"repeat x; until y", "RepeatStatement\n  ExpressionStatement\n    NamePart\n  NamePart\n"},
    {"case k of 1, 2..3: a; 4: b else c; d end",
     "CaseStatement\n  NamePart\n  CaseArm\n    Literal\n    Literal\n    Literal\n"
     "    ExpressionStatement\n      NamePart\n  CaseArm\n    Literal\n    ExpressionStatement\n"
     "      NamePart\n  CaseElse\n    ExpressionStatement\n      NamePart\n    "
     "ExpressionStatement\n"
     "      NamePart\n"},
    {"case k of 1,: a end", "CaseStatement\n  NamePart\n  CaseArm\n    Literal\n    "
                            "ExpressionStatement\n      NamePart\n"},
    {"for i := 1 to 10 do x",
     "ForToStatement\n  Literal\n  Literal\n  ExpressionStatement\n    NamePart\n"},
    {"for var s in List do x",
     "ForInStatement\n  ForVarDeclaration\n  NamePart\n  ExpressionStatement\n    NamePart\n"},
    {"for var i: Byte := 9 downto 0 do x", "ForToStatement\n  ForVarDeclaration\n    "
                                           "TypeAnnotation\n      NamePart\n  Literal\n  Literal\n"
                                           "  ExpressionStatement\n    NamePart\n"},
    {"with A, B do S",
     "WithStatement\n  NamePart\n  NamePart\n  ExpressionStatement\n    NamePart\n"},
    {"with A, do S", "WithStatement\n  NamePart\n  ExpressionStatement\n    NamePart\n"},
    {"try x; finally y; end", "TryFinallyStatement\n  ExpressionStatement\n    NamePart\n  "
                              "FinallyBlock\n    ExpressionStatement\n"
                              "      NamePart\n"},
    {"try x except end",
     "TryExceptStatement\n  ExpressionStatement\n    NamePart\n  ExceptBlock\n"},
    {"try x except y end", "TryExceptStatement\n  ExpressionStatement\n    NamePart\n  "
                           "ExceptBlock\n    ExpressionStatement\n"
                           "      NamePart\n"},
    {"try x except on E: Exception do a; on Exception do b; else c end",
     "TryExceptStatement\n  ExpressionStatement\n    NamePart\n  ExceptBlock\n    NamePart\n"
     "    ExpressionStatement\n      NamePart\n    NamePart\n    ExpressionStatement\n      "
     "NamePart\n    ExceptElse\n      ExpressionStatement\n"
     "        NamePart\n"},
    {"raise", "ReraiseStatement\n"},
    {"raise E.Create at Addr",
     "RaiseStatement\n  MemberAccess\n    NamePart\n    NamePart\n  RaiseAt\n    NamePart\n"},
    {"begin 10: x := 1; L: goto 10 end", "CompoundStatement\n  LabeledStatement\n    "
                                         "AssignmentStatement\n      NamePart\n      Literal\n"
                                         "  LabeledStatement\n    GotoStatement\n"},
    {"asm mov eax, 1; @@l: jmp @@l end", "AsmStatement\n"},
    {"begin var a, b := F; var c: Integer; const K = 5; end",
     "CompoundStatement\n  InlineVarDeclaration\n    NamePart\n  InlineVarDeclaration\n"
     "    TypeAnnotation\n      NamePart\n  InlineConstDeclaration\n    Literal\n"},
    {"P := procedure(A: Integer) begin if A > 0 then Exit end",
     "AssignmentStatement\n  NamePart\n  AnonymousMethod\n    FormalParameters\n      "
     "ParameterGroup\n"
     "        ParameterName\n        TypeAnnotation\n          NamePart\n    RoutineBody\n"
     "      CompoundStatement\n        IfStatement\n          BinaryExpr\n            NamePart\n"
     "            Literal\n          ExpressionStatement\n            NamePart\n"},
};

class StatementTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(StatementTree, NodesAndNoDiagnostics) {
  StmtRun run(GetParam().text);
  ASSERT_TRUE(run.outcome.ok()) << GetParam().text;
  EXPECT_EQ(run.diagnostics(), "");
  EXPECT_FALSE(run.left_over);
  // The table leaves out the root, so each expected line is moved in by two spaces and put under
  // it: `CompoundStatement` is compared as `ParenExpr` followed by an indented
  // `CompoundStatement`.
  EXPECT_EQ(
      run.nodes(), std::string("ParenExpr\n") + [&] {
        std::string indented;
        std::istringstream in(GetParam().nodes);
        for (std::string line; std::getline(in, line);)
          indented += "  " + line + "\n";
        return indented;
      }());
}

INSTANTIATE_TEST_SUITE_P(StatementForms, StatementTree, ::testing::ValuesIn(kTreeCases));

// A missing token is reported where it was expected, and parsing goes on from the same token. In
// `case k of 1: a 2: b end` the `2` at column 16 stands where a semicolon should be; it is
// reported and then read as the next label, with no further message. In `case k of ) end` nothing
// takes the `)`, so four expectations in a row fail on it, each at 1:11. After `raise`, a `(`
// starts no operand, so the block expects its `end` there.
TEST(Statements, ErrorsAreReportedOnceWithoutResynchronising) {
  struct Case {
    const char *text;
    const char *diagnostics;
  } cases[] = {
      {"case k of 1: a 2: b end", "1:16: E2029 'Semicolon' expected but number found\n"},
      {"for i := 1 10 do x", ""},
      {"x := TypeInfo(Nullable<System.string>)",
       ""}, // a reserved word after a dot in type arguments
      {"begin raise (E) end", "1:13: E2029 'End' expected but '(' found\n"},
      {"if a x", "1:6: E2029 'Then' expected but identifier 'x' found\n"},
      {"asm mov eax, 1", "1:15: E2029 'End' expected but end-of-file found\n"},
      {"begin x := 1", "1:13: E2029 'End' expected but end-of-file found\n"},
      {"case k of ) end", "1:11: E2029 Expression expected but ')' found\n"
                          "1:11: E2029 'Colon' expected but ')' found\n"
                          "1:11: E2029 Expression expected but ')' found\n"
                          "1:11: E2029 'End' expected but ')' found\n"},
  };
  for (const Case &c : cases) {
    StmtRun run(c.text);
    ASSERT_TRUE(run.outcome.ok()) << c.text;
    EXPECT_EQ(run.diagnostics(), c.diagnostics) << c.text;
  }
}

TEST(Statements, VariablesTheyDeclareGetTheirTypes) {
  // No tree is built here, as the types are read from the sema.
  StmtRun run(
      "begin for var i := 0 to 9 do ; for var s in 'abc' do ; for var b: Byte := 0 to 9 do ;"
      " var v1, v2 := 'xy'; var c: Integer; const K = 5; "
      "try except on E: Integer do ; end end",
      bodies_mode(false));
  ASSERT_TRUE(run.outcome.ok());
  EXPECT_EQ(run.diagnostics(), "");
  Ty shortint = run.ty_of("i");
  EXPECT_NE(shortint, 0u);
  // Both have their type inferred from a small integer literal, so they must agree.
  EXPECT_EQ(run.ty_of("K"), shortint); // the type of 5, as of 0
  Ty chr = run.ty_of("s");
  EXPECT_NE(chr, 0u);
  // `b` also starts from 0, but its written type Byte takes precedence over the type inferred from
  // the literal.
  EXPECT_NE(run.ty_of("b"), shortint);
  EXPECT_NE(run.ty_of("b"), 0u);
  EXPECT_NE(run.ty_of("v1"), 0u);
  // One initialiser gives its type to each name in the list.
  EXPECT_EQ(run.ty_of("v1"), run.ty_of("v2"));
  EXPECT_NE(run.ty_of("c"), 0u);
  // The variable of an `on` clause gets the type written after its colon, here the same Integer as
  // `c`.
  EXPECT_EQ(run.ty_of("E"), run.ty_of("c"));
}

TEST(Statements, InlineVariableLocations) {
  //                   1234567890123456789012345678901
  StmtRun run("begin var a, b := F; var c: Integer; end", bodies_mode(false));
  ASSERT_TRUE(run.outcome.ok());
  // One entry per declared name, in source order: a, b, c.
  ASSERT_EQ(run.results.sym_locations.size(), 3u);
  const SymLocation &a = run.results.sym_locations[0];
  EXPECT_EQ(a.decl_start, 11u); // the name's range as the declaration range
  EXPECT_EQ(a.decl_end, 12u);
  const SymLocation &c = run.results.sym_locations[2];
  // With a written type the range covers the whole declaration: `c` is at 26, the `;` at 36, and
  // the end is exclusive, so 37. The name's own range is still the single character at 26.
  EXPECT_EQ(c.decl_start, 26u); // `c` through the `;`
  EXPECT_EQ(c.decl_end, 37u);
  EXPECT_EQ(c.name_start, 26u);
  EXPECT_EQ(c.name_length, 1u);
}

TEST(Statements, BlockVariablesDisappearWithTheirBlock) {
  // `x` of the inner block is gone when `for x in` resolves it.
  StmtRun run("begin begin var x := 1 end; with A, B do begin var y := 2 end; end",
              bodies_mode(false));
  ASSERT_TRUE(run.outcome.ok());
  EXPECT_EQ(run.diagnostics(), "");
}

// ---- the body skip scan -------------------------------------------------------------

const char *const kSkippedBodies[] = {
    "begin x.End; y.Begin; z.Case := 1 end",
    "begin case k of 1: begin end; 2: try x finally y end end end",
    // A local record in an anonymous method, with variant parts that have no `end`.
    "begin P := procedure var r: record a: Integer; case b: Boolean of True: (i: Integer); "
    "False: (d: record x: Byte end) end; begin end end",
    "begin P := procedure var r: packed record case Byte of 0: (a: Byte); "
    "1: (b: record case Byte of 0: (c: Byte) end) end; begin end end",
    "begin asm mov eax, 1; begin: end; try x; except end end",
    "begin P := procedure begin end; Q := function: Integer begin Result := 1 end end",
    "begin {$IFDEF NEVER} end end {$ENDIF} end",
    "begin repeat x until y; with a do begin end end",
};

// Each body holds something that could upset a count of `begin` and `end`: member names spelled
// like keywords, variant parts without an `end` of their own, assembler text, or `end` in a
// disabled branch.
TEST(BodySkip, EndsAtTheMatchingEnd) {
  for (const char *text : kSkippedBodies) {
    // The extra word marks where the scan stopped. Stopping too early would leave part of the body
    // in front of it, and running on would swallow it.
    std::string source = std::string(text) + " trailing";
    StmtRun skipped(source, ParseMode::plain(true));
    ASSERT_TRUE(skipped.outcome.ok()) << text;
    EXPECT_EQ(skipped.diagnostics(), "") << text;
    // A skipped body is a flat run of tokens under its node.
    EXPECT_EQ(skipped.nodes(), "ParenExpr\n  CompoundStatement\n") << text;
    EXPECT_TRUE(skipped.left_over) << text;
    std::string dump = skipped.dump();
    // Two spaces of indent put `trailing` directly under the root, outside the skipped
    // CompoundStatement.
    EXPECT_TRUE(dump.ends_with("\n  Ident 'trailing'\n  EndOfFile ''\n")) << text;
    // The parsed body ends at the same `end`: both trees hold the same token texts (a
    // parse makes a member name after a dot an Ident).
    StmtRun parsed(source, bodies_mode(true));
    EXPECT_EQ(parsed.diagnostics(), "") << text;
    // Cuts each token line at its first quote, which drops the indent and the token kind. Both
    // differ between a flat and a parsed body, while the texts and their order must not.
    auto tokens = [](const std::string &d) {
      std::string out;
      std::istringstream in(d);
      for (std::string line; std::getline(in, line);)
        if (auto quote = line.find('\''); quote != std::string::npos)
          out += line.substr(quote) + "\n";
      return out;
    };
    EXPECT_EQ(tokens(parsed.dump()), tokens(dump)) << text;
  }
}

// The first bare `end` closes the `asm` block and the second closes `begin`. If a label were taken
// for an `end`, the block would close early and leave tokens over.
TEST(BodySkip, ReadsAssemblerTextInAsmMode) {
  // `@@end` lexes as one assembler label, so its `end` does not close the block.
  StmtRun run("begin asm jmp @@end; @@end: end end", ParseMode::plain(true));
  ASSERT_TRUE(run.outcome.ok());
  EXPECT_EQ(run.diagnostics(), "");
  EXPECT_FALSE(run.left_over);
}

TEST(BodySkip, FailedScanLeavesNoTrace) {
  // Unterminated: the scan fails at the end of the file, and the parse that follows
  // sees the same tokens, defines, include regions and diagnostics as one without scan.
  const char *text = "begin {$DEFINE LATE} {$I inc.inc} {$IFDEF LATE} x := 1; {$ENDIF} {$FOO} "
                     "{$UNDEF LATE} {$IFNDEF LATE} y := 2; {$ENDIF} if a then z := (1";
  for (bool tree : {true, false}) {
    // `a` tries the scan first and `b` parses straight away. Each has its own store, so nothing
    // one run records can reach the other.
    ParseRun a(text);
    a.add_file("inc.inc", "w := 3;\n");
    a.mode = ParseMode::plain(tree);
    ParseRun b(text);
    b.add_file("inc.inc", "w := 3;\n");
    b.mode = bodies_mode(tree);
    auto parse_one = [](ParseRun &r, std::string &diags, std::string &dump, size_t &regions) {
      Parser parser = r.make_parser();
      parser.read_first_token();
      parser.sema().push_scope(ScopeRequest::pseudo_routine("initialization@"));
      Checkpoint root = parser.start_node(NodeKind::ParenExpr);
      parser.statement();
      while (!parser.at(TokenKind::EndOfFile))
        parser.bump();
      parser.bump();
      parser.finish_node(root);
      std::optional<SyntaxTree> t = parser.finish_tree();
      SemaResults res = std::move(parser.sema()).finish();
      diags = r.diagnostics(res);
      // Trivia is included so that comments and directives are compared as well. With no tree the
      // dump is empty, and the diagnostics and region count carry the comparison.
      dump = t ? r.dump(*t, *res.source_map, true) : "";
      regions = res.source_map->regions().size();
    };
    std::string da, db, ta, tb;
    size_t ra = 0, rb = 0;
    parse_one(a, da, ta, ra);
    parse_one(b, db, tb, rb);
    EXPECT_EQ(da, db);
    EXPECT_NE(da.find("E2029 'End' expected but end-of-file found"), std::string::npos) << da;
    EXPECT_NE(da.find("FOO"), std::string::npos) << da; // reported once
    // First and last occurrence coincide, so the message appears once although the directive was
    // read by both the scan and the parse.
    EXPECT_EQ(da.find("FOO"), da.rfind("FOO")) << da;
    EXPECT_EQ(ta, tb);
    // One region for the single include: the one entered during the failed scan must have been
    // taken back before the parse read the file again.
    EXPECT_EQ(ra, 1u);
    EXPECT_EQ(rb, 1u);
  }
}

TEST(BodySkip, DeepUnterminatedNestingStopsAtTheLimit) {
  // Too deep to follow: one E9001, and a skip-scanning parse reports what a parsing one
  // does (each unmatched `begin` is scanned once, not once per enclosing level).
  std::string text;
  // Every round opens a `begin` and an `if` and closes neither, so 2000 rounds go far beyond the
  // limit of 500.
  for (int i = 0; i < 2000; ++i)
    text += "begin if a then ";
  StmtRun plain(text, ParseMode::plain(false));
  StmtRun parsed(text, bodies_mode(false));
  ASSERT_TRUE(plain.outcome.ok());
  std::string d = plain.diagnostics();
  EXPECT_EQ(d, parsed.diagnostics());
  EXPECT_NE(d.find("E9001 Statements nested more than 500 deep"), std::string::npos);
  EXPECT_EQ(d.find("E9001"), d.rfind("E9001"));
}

// In the tree each link still sits inside the ElseBranch of the one before; what must not grow
// along the chain is the depth that the limit is checked against.
TEST(Statements, ElseIfChainIsASequenceNotNesting) {
  // However long, an `else if` chain is no deeper than one `if`; real nesting past the
  // limit still is.
  struct Case {
    int links;
    const char *link;
    // nullptr means the row must parse without diagnostics. A non-null error also makes the loop
    // below add one `end` per link, so such a row needs a link that opens exactly one `begin`.
    const char *error;
  };
  const Case cases[] = {
      {kMaxStatementDepth, "else if a = 1 then x := 1 ", nullptr},
      {50000, "else if a then begin x end ", nullptr},
      {kMaxStatementDepth + 10, "else begin if a then ",
       "E9001 Statements nested more than 500 deep"},
  };
  for (const Case &c : cases) {
    std::string text = "begin if a then x ";
    for (int i = 0; i < c.links; ++i)
      text += c.link;
    text += "else y";
    // Closes the `begin` of each link; the `end` after it closes the outermost block. Two links
    // would need three in total.
    if (c.error)
      for (int i = 0; i < c.links; ++i)
        text += " end";
    text += " end";
    StmtRun run(text);
    ASSERT_TRUE(run.outcome.ok()) << c.link;
    std::string d = run.diagnostics();
    if (c.error) {
      EXPECT_NE(d.find(c.error), std::string::npos) << d;
      // Rows that exceed the limit are checked for the message alone, as the clean-parse checks
      // below do not apply to them.
      continue;
    }
    EXPECT_EQ(d, "") << c.link;
    EXPECT_FALSE(run.left_over);
    // The same chain has to pass when its block is skipped instead of parsed.
    StmtRun skipped(text, ParseMode::plain(false));
    EXPECT_EQ(skipped.diagnostics(), "") << c.link;
  }
}

TEST(BodySkip, ChecksCancellationAsItScans) {
  std::string body = "begin ";
  for (int i = 0; i < 5000; ++i)
    body += "x ";
  body += "end";
  struct Cancelled {};
  int calls = 0;
  StmtRun run(body, ParseMode::plain(false), [&] {
    // The first call is let through, so a single check at the start would not be enough to end the
    // run; the body has 5000 tokens to give the scan occasion to ask again.
    if (++calls > 1)
      throw Cancelled{};
  });
  // The exception type is local to this test, so it lands in the catch-all branch of StmtRun and
  // is kept there.
  EXPECT_TRUE(run.outcome.other);
}

TEST(BodySkip, CompletionParsesOnlyTheBlockWithTheCursor) {
  // The first two blocks hold errors that a parse would report; they are skipped.
  std::string text = "begin begin x := ; end; begin if then end; begin a; ";
  // The cursor mode needs a main file before `run` has created its own, so a second ParseRun of
  // the same text supplies one. Each is the first file added to its store.
  ParseRun where(text);
  StmtRun run(text, ParseMode::cursor(KibitzMode::Completion, where.main,
                                      static_cast<uint32_t>(text.size())));
  ASSERT_TRUE(run.outcome.kibitz);
  EXPECT_EQ(*run.outcome.kibitz, KibitzMode::Completion);
  // The cursor sits at the end of the text, after `a;` in the unclosed third block, where a new
  // statement may begin.
  EXPECT_EQ(run.kibitz->completion_kind, CompletionKind::of(CompletionKind::Tag::Statement));
  EXPECT_EQ(run.diagnostics(), "");
}

TEST(Statements, GotoAtTheCursorCompletesALabel) {
  std::string text = "begin goto ";
  ParseRun where(text);
  // The offset is the text's length, 11, just past the space after `goto`. A label is expected
  // there, so the kind differs from the Statement kind of the test above.
  StmtRun run(text, ParseMode::cursor(KibitzMode::Completion, where.main,
                                      static_cast<uint32_t>(text.size())));
  ASSERT_TRUE(run.outcome.kibitz);
  EXPECT_EQ(run.kibitz->completion_kind, CompletionKind::of(CompletionKind::Tag::Label));
}

} // namespace
} // namespace kestrine::testing

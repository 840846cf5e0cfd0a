/*
 * Checks how compiler directives steer a parse: which conditional branches are compiled, how
 * switches and defines change, and how include files are found, entered and refused. The table
 * test puts directives and marker identifiers into a unit, sets up options and in-memory files,
 * and compares the identifiers that reached the tree. The separate tests look at what that list
 * can't show, such as the option values after a parse, the positions of included tokens and the
 * limit on includes.
 */
#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace kestrine::testing {
namespace {

using V = env::CompilerVersion;
using P = env::Platform;

// A unit whose interface part is `body`; its compiled identifiers tell which branches
// were taken.
// The body stands in an assembler block, where any tokens may follow each other.
std::string unit_with(std::string_view body) {
  return "unit U;\ninterface implementation initialization asm\n" + std::string(body) +
         "\nend;\nend.\n";
}

// The members with defaults come last, so a row can stop after `compiled` and then expects no
// diagnostics, with no extra defines, on Delphi 12 for Win32.
struct DirectiveCase {
  const char *name;
  const char *body;
  const char *compiled; ///< identifiers of the interface part that were compiled
  const char *diagnostics = "";
  std::vector<std::string> defines = {};
  V version = V::Delphi12;
  P platform = P::Win32;
};

class DirectiveTable : public ::testing::TestWithParam<DirectiveCase> {};

// Every row gets its own `ParseRun` with the same set of files, so no define or switch carries
// over from one row to the next. Options and files have to be in place before `parse`, which reads
// them.
TEST_P(DirectiveTable, CompilesTheRightBranches) {
  const DirectiveCase &c = GetParam();
  ParseRun run(unit_with(c.body));
  run.options.conditional_defines.assign(c.defines.begin(), c.defines.end());
  run.options.version = c.version;
  run.options.platform = c.platform;
  // This file both defines a symbol and holds an identifier, so `IncludeDefines` can check that
  // the define still counts after the include has ended.
  run.add_file("defs.inc", "{$DEFINE FROM_INC} IncA");
  run.add_file("sub/inc.inc", "SubInc");
  run.add_file("U.inc", "Star");
  run.add_file("other.pas", "OtherPas");
  run.add_file("self.inc", "{$I self.inc}");
  // Present but failing on read, which must give `x2041`. `missing.inc` is deliberately not added
  // anywhere and gives `x1026` instead.
  run.store.add_unreadable("locked.inc");
  ParseResults r = run.parse();
  ASSERT_TRUE(r.tree);
  std::string idents = run.compiled_idents(*r.tree, *r.sema.source_map);
  // The unit's own name is the first identifier of the tree, so rows leave it out. A row expecting
  // `A B` is compared with `U A B`, and one expecting nothing with `U` alone, without a trailing
  // space.
  EXPECT_EQ(idents, std::string("U") + (*c.compiled ? " " : "") + c.compiled);
  EXPECT_EQ(run.diagnostics(r.sema), c.diagnostics);
}

// Letters mark the branches. In `NestedInUntakenStaysOff` the inner `{$IFNDEF NO}` would be true
// by itself, yet `A`, `B` and `C` all stay out because the outer branch is off, and `D` remains.
// In `PushPopInUntakenBranch` neither the push nor the pop may take effect: if they did, the pop
// would bring back `{$R-}` and the result would be `B`.
const DirectiveCase kCases[] = {
    {"ProjectDefine", "{$IFDEF Debug} A {$ELSE} B {$ENDIF}", "A", "", {"DEBUG"}},
    {"Undefined", "{$IFDEF DEBUG} A {$ELSE} B {$ENDIF}", "B"},
    {"UnitDefineIgnoresCase",
     "{$DEFINE Trace} {$IFDEF TRACE} A {$ENDIF} {$IFNDEF trace} B {$ENDIF}", "A"},
    {"NestedInUntakenStaysOff",
     "{$IFDEF NO} {$IFNDEF NO} A {$ELSE} B {$ENDIF} C {$ELSE} D {$ENDIF}", "D"},
    {"ElseIfAfterTakenBranch", "{$IF True} A {$ELSEIF True} B {$ELSE} C {$IFEND}", "A"},
    {"ElseIfAfterUntaken", "{$IF False} A {$ELSEIF 1 = 1} B {$ELSE} C {$ENDIF}", "B"},
    {"DefineInUntakenBranch", "{$IFDEF NO} {$DEFINE X} {$ENDIF} {$IFDEF X} A {$ELSE} B {$ENDIF}",
     "B"},
    {"UndefInTakenBranch", "{$DEFINE X} {$UNDEF X} {$IFDEF X} A {$ELSE} B {$ENDIF}", "B"},
    {"IfOneIsFalse", "{$IF 1} A {$ELSE} B {$IFEND}", "B"},
    {"DefinedAndVersion",
     "{$IF Defined(debug) and (CompilerVersion >= 35)} A {$ELSE} B {$IFEND}",
     "A",
     "",
     {"DEBUG"},
     V::Delphi11},
    {"OlderVersion", "{$IF CompilerVersion >= 35} A {$ELSE} B {$IFEND}", "B", "", {}, V::Delphi104},
    {"DeclaredAndSizeOf",
     "{$IF Declared(AnsiString) and (SizeOf(Pointer) = 8)} A {$ELSE} B {$IFEND}",
     "A",
     "",
     {},
     V::Delphi12,
     P::Win64},
    {"SizeOfOn32Bit", "{$IF SizeOf(Pointer) = 8} A {$ELSE} B {$IFEND}", "B"},
    {"UnbalancedElseTurnsOff", "{$ELSE} A {$ENDIF} B", "B"},
    // Guards for other compilers are never evaluated, so they report nothing.
    {"UntakenConditionsUnread", "{$IFDEF NO} {$IF Broken(} {$ELSEIF Worse(} A {$IFEND} {$ENDIF} B",
     "B"},
    {"ElseIfInUntakenParent", "{$IFDEF NO} {$IF False} {$ELSEIF (} A {$IFEND} {$ENDIF} B", "B"},
    {"BrokenConditionInTakenBranch", "{$IF (} A {$IFEND} B", "B",
     "3:7: E2029 Expression expected but end-of-directive found\n"
     "3:7: E2029 'CloseParen' expected but end-of-directive found\n"},
    // Switches.
    {"IfOptAfterLetterSwitch", "{$R+} {$IFOPT R+} A {$ENDIF} {$R-} {$IFOPT R-} B {$ENDIF}", "A B"},
    {"IfOptAfterNamedSwitch", "{$RANGECHECKS ON} {$IFOPT R+} A {$ELSE} B {$ENDIF}", "A"},
    {"NamedSwitchInUntakenBranch",
     "{$R-} {$IFDEF NO} {$RANGECHECKS ON} {$ENDIF} {$IFOPT R+} A {$ELSE} B {$ENDIF}", "B"},
    {"PushPopInUntakenBranch",
     "{$R-} {$IFDEF NO} {$PUSHOPT} {$ENDIF} {$R+} {$IFDEF NO} {$POPOPT} {$ENDIF} {$IFOPT R+} A "
     "{$ELSE} B {$ENDIF}",
     "A"},
    {"PushPopRestore", "{$R-} {$PUSHOPT} {$R+} {$POPOPT} {$IFOPT R+} A {$ELSE} B {$ENDIF}", "B"},
    {"IfOptNamedFormIsInvalid", "{$IFOPT RANGECHECKS ON} A {$ELSE} B {$ENDIF}", "B",
     "3:1: E1030 Invalid compiler directive: 'IFOPT'\n"},
    // Includes.
    {"IncludeDefines", "{$I defs.inc} {$IFDEF FROM_INC} A {$ENDIF}", "IncA A"},
    {"QuotedPathWithBackslash", "{$I 'sub\\inc.inc'}", "SubInc"},
    {"StarNamesTheUnit", "{$I *.inc}", "Star"},
    {"DefaultExtension", "{$INCLUDE other}", "OtherPas"},
    {"IncludeInUntakenBranch", "{$IFDEF NO} {$I missing.inc} {$ENDIF}", ""},
    {"MissingInclude", "{$I missing.inc} A", "A", "3:1: x1026 File not found 'missing.inc'\n"},
    {"SelfInclude", "{$I self.inc}", "", "self.inc:1:1: E2245 Recursive include file 'self.inc'\n"},
    {"UnreadableInclude", "{$I locked.inc}", "", "3:1: x2041 Read error on '/mem/locked.inc'\n"},
    {"UnterminatedIncludePath", "{$I 'open.inc}", "", "3:1: E2052 Unterminated string\n"},
    // Other directives.
    {"UnknownDirectiveInTakenBranch", "{$FOO} {$IFDEF NO} {$BAR} {$ENDIF}", "",
     "3:1: E1030 Invalid compiler directive: 'FOO'\n"},
    {"Message", "{$MESSAGE WARN 'check this'} {$IFDEF NO} {$MESSAGE ERROR 'no'} {$ENDIF}", "",
     "3:1: W1054 check this\n"},
    // Predefined symbols for a few versions and platforms.
    {"Win64Symbols",
     "{$IFDEF WIN64} A {$ENDIF} {$IFDEF CPUX64} B {$ENDIF} {$IFDEF WIN32} C {$ENDIF}",
     "A B",
     "",
     {},
     V::Delphi11,
     P::Win64},
    {"VersionSymbol",
     "{$IFDEF VER350} A {$ENDIF} {$IFDEF VER360} B {$ENDIF}",
     "A",
     "",
     {},
     V::Delphi11},
    {"NoSymbolsForMissingPlatform",
     "{$IFDEF DCC} A {$ELSE} B {$ENDIF}",
     "B",
     "",
     {},
     V::Delphi104,
     P::OSX32},
    {"SimulatorSymbolIgnoresCase",
     "{$IFDEF IOSSIMULATOR} A {$ENDIF}",
     "A",
     "",
     {},
     V::Delphi12,
     P::iOSSimulatorArm64},
};

INSTANTIATE_TEST_SUITE_P(Cases, DirectiveTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DirectiveCase> &info) {
                           return info.param.name;
                         });

// Drives a `Parser` directly instead of calling `run.parse()`, because the options are read from
// the parser's own state after the parse.
TEST(Directives, ScopedEnumsInUntakenBranchChangesNothing) {
  ParseRun run(unit_with("{$IFDEF NO} {$SCOPEDENUMS ON} {$ENDIF} {$A4} {$A3} {$Z+}"));
  Parser parser = run.make_parser();
  ASSERT_TRUE(parser.parse_file_guarded(MainSourceKind::Unit).ok());
  // A reference into the parser, which therefore has to outlive the checks.
  const UnitOptions &o = parser.sema().options();
  EXPECT_EQ(o.switch_state(CompilerDirectiveId::ScopedEnums), 0);
  // `{$A4}` sets the alignment and the following `{$A3}` leaves it at 4.
  EXPECT_EQ(o.align, 4);
  EXPECT_EQ(o.min_enum_size, 4);
}

TEST(Directives, UnclosedDirectiveReportsOnce) {
  // The text ends inside the directive, so it is written out here and not built by `unit_with`.
  // The newline after `{$IFDEF X` puts the end of the file at `4:1`. The unclosed directive is
  // reported a single time; the other three messages name the parts of the unit that are missing.
  ParseRun run("unit U;\ninterface\n{$IFDEF X\n");
  ParseResults r = run.parse();
  EXPECT_EQ(run.diagnostics(r.sema),
            "2:1: E2057 Unexpected end of file in comment started on line 3\n"
            "4:1: E2029 'Implementation' expected but end-of-file found\n"
            "4:1: E2029 'End' expected but end-of-file found\n"
            "4:1: E2029 'Dot' expected but end-of-file found\n");
}

// Tokens of included files have positions from `kFirstIncludePos` upwards, which sets them apart
// from those of the main file.
TEST(Directives, IncludedTokensLiveInTheIncludeRegion) {
  ParseRun run(unit_with("{$I defs.inc}"));
  run.add_file("defs.inc", "IncA");
  ParseResults r = run.parse();
  ASSERT_TRUE(r.tree);
  bool found = false;
  for (const SyntaxEntry &e : r.tree->entries) {
    if (e.is_token() && static_cast<TokenKind>(e.kind) == TokenKind::Ident &&
        e.start() >= kFirstIncludePos) {
      found = true;
      // `IncA` is the very first text of the first include, so its position is exactly the start
      // of the region.
      EXPECT_EQ(e.start(), kFirstIncludePos);
    }
  }
  // Without this the test would pass if no included token had been found at all.
  EXPECT_TRUE(found);
  // The directive is trivia of the included file's first token.
  std::string dump = run.dump(*r.tree, *r.sema.source_map, true);
  EXPECT_NE(dump.find("'{$I defs.inc}'\n        Ident 'IncA'"), std::string::npos) << dump;
  EXPECT_EQ(run.diagnostics(r.sema), "");
}

// The unit's includes are counted together, the same file again too: the one past the
// limit is reported at its directive and not entered, and the parse goes on after it.
TEST(Directives, IncludesPastTheUnitLimitAreRefused) {
  std::string body;
  for (uint32_t i = 0; i < kMaxIncludesPerUnit; ++i)
    body += i % 2 ? "{$I a.inc}" : "{$I b.inc}";
  body += "\n{$I a.inc} After";
  ParseRun run(unit_with(body));
  run.add_file("a.inc", " ");
  run.add_file("b.inc", "  ");
  ParseResults r = run.parse();
  // The refused include adds no region, so the count stops at the limit.
  EXPECT_EQ(r.sema.source_map->regions().size(), kMaxIncludesPerUnit);
  // `a.inc` has one byte and `b.inc` two, so each pair adds 3. With a limit of 4 that would be 2 +
  // 1 + 2 + 1 = 6, the same as 4 / 2 * 3; the formula needs an even limit.
  EXPECT_EQ(r.sema.source_map->included_bytes(), kMaxIncludesPerUnit / 2 * 3);
  EXPECT_EQ(
      run.diagnostics(r.sema),
      fmt::format("4:1: E9002 More than {} include files in one unit\n", kMaxIncludesPerUnit));
}

} // namespace
} // namespace kestrine::testing

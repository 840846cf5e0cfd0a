/*
 * Checks the outer structure of units, programs, libraries and packages: the diagnostics a source
 * text gives, the shape of its syntax tree, and the facts gathered on the way, such as imported
 * units, paths, flags and named locations. A table of short sources covers the diagnostics through
 * one parameterized test, and separate tests look at trees and gathered facts. The last test
 * splits one parse over two parsers, handing the state of the first to the second, and expects the
 * same tree as from a single parse.
 */
#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace kestrine::testing {
namespace {

// One row of the table. `name` becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. `diagnostics` is the complete expected output, one `line:column:
// message` per line, and is empty when the source must parse without any.
struct StructureCase {
  const char *name;
  MainSourceKind kind;
  const char *text;
  const char *diagnostics;
};

class StructureTable : public ::testing::TestWithParam<StructureCase> {};

TEST_P(StructureTable, Diagnostics) {
  const StructureCase &c = GetParam();
  ParseRun run(c.text);
  ParseResults r = run.parse(c.kind);
  // The whole text is compared, so an extra, missing or reordered diagnostic fails the case as
  // surely as a wrong message.
  EXPECT_EQ(run.diagnostics(r.sema), c.diagnostics);
}

using MK = MainSourceKind;
// Several rows list one position repeatedly because a failed expectation reports and leaves the
// token where it is. In `uses A B;` the `B` at column 26 is met in turn by the expectations for
// Semicolon, Implementation, End and Dot, which gives four messages. When the token fits a later
// expectation the run of messages ends: in FinalizationAlone just the missing `initialization` is
// reported, and `finalization` is then accepted. A new row must list each message of such a chain,
// in order.
const StructureCase kStructureCases[] = {
    {"Program", MK::Program, "program P; begin end.", ""},
    {"Library", MK::Library, "library L; begin end.", ""},
    {"ProgramParameters", MK::Program, "program P(Input, Output); begin end.", ""},
    {"ProgramParametersTrailingComma", MK::Program, "program P(Input,); begin end.", ""},
    {"ProgramWithoutKeyword", MK::Program, "P; begin end.", ""},
    {"TrailingCommaInUses", MK::Unit, "unit U; interface uses A, B, ; implementation end.", ""},
    {"MissingSeparatorInUses", MK::Unit, "unit U; interface uses A B; implementation end.",
     "1:26: E2029 'Semicolon' expected but identifier 'B' found\n"
     "1:26: E2029 'Implementation' expected but identifier 'B' found\n"
     "1:26: E2029 'End' expected but identifier 'B' found\n"
     "1:26: E2029 'Dot' expected but identifier 'B' found\n"},
    {"InPathOnlyInPrograms", MK::Unit, "unit U; interface uses A in 'a.pas'; implementation end.",
     "1:26: E2029 'Semicolon' expected but 'in' found\n"
     "1:26: E2029 'Implementation' expected but 'in' found\n"
     "1:26: E2029 'End' expected but 'in' found\n"
     "1:26: E2029 'Dot' expected but 'in' found\n"},
    {"UnitEndsAfterImplementation", MK::Unit, "unit U; interface implementation end.", ""},
    {"OldStyleInitialization", MK::Unit, "unit U; interface implementation begin X; end.", ""},
    {"InitializationAndFinalization", MK::Unit,
     "unit U; interface implementation initialization A; B finalization begin C end; end.", ""},
    {"FinalizationAlone", MK::Unit, "unit U; interface implementation finalization A; end.",
     "1:34: E2029 'Initialization' expected but 'finalization' found\n"},
    {"TextAfterTheEnd", MK::Unit, "unit U; interface implementation end. garbage ( here", ""},
    {"HintDirectives", MK::Unit, "unit U deprecated 'old' platform; interface implementation end.",
     ""},
    {"MissingUnitName", MK::Unit, "unit ; interface implementation end.",
     "1:6: E2029 Identifier expected but ';' found\n"},
    // ".." is one token, so the name ends before it.
    {"DottedNameWithGap", MK::Unit, "unit A..B; interface implementation end.",
     "1:7: E2029 'Semicolon' expected but '..' found\n"
     "1:7: E2029 'Interface' expected but '..' found\n"
     "1:7: E2029 'Implementation' expected but '..' found\n"
     "1:7: E2029 'End' expected but '..' found\n"
     "1:7: E2029 'Dot' expected but '..' found\n"},
    {"Package", MK::Package, "package P; requires rtl, vcl; contains A in 'A.pas', B; end.", ""},
    {"ContainsBeforeRequires", MK::Package, "package P; contains A; requires rtl; end.",
     "1:24: E2029 'End' expected but identifier 'requires' found\n"
     "1:24: E2029 'Dot' expected but identifier 'requires' found\n"},
    {"PackageKeywordMissing", MK::Package, "P; end.",
     "1:1: E2029 'Directive(Package)' expected but identifier 'P' found\n"},
};

// ValuesIn copies the rows, but their pointers still refer to string literals, which live as long
// as the program.
INSTANTIATE_TEST_SUITE_P(Cases, StructureTable, ::testing::ValuesIn(kStructureCases),
                         [](const ::testing::TestParamInfo<StructureCase> &info) {
                           // Replaces the default numeric suffix, so a failure shows up as, say,
                           // Cases/StructureTable.Diagnostics/HintDirectives.
                           return info.param.name;
                         });

TEST(UnitStructure, UnitTree) {
  // Both uses clauses, a dotted name and empty initialization and finalization sections are packed
  // into one source, so the tree and the gathered facts below can be checked from a single parse.
  ParseRun run("unit A.B;\ninterface\nuses X, Y.Z;\nimplementation\nuses "
               "W;\ninitialization\nfinalization\nend.\n");
  ParseResults r = run.parse();
  ASSERT_TRUE(r.tree);
  // Dumped without the trivia argument, so the spaces and line ends of the source do not appear.
  // The closing `end` and dot belong to the InitializationPart, while EndOfFile is a direct child
  // of the UnitFile.
  EXPECT_EQ(run.dump(*r.tree, *r.sema.source_map), "UnitFile\n"
                                                   "  UnitHeading\n"
                                                   "    Unit 'unit'\n"
                                                   "    QualifiedName\n"
                                                   "      Ident 'A'\n"
                                                   "      Dot '.'\n"
                                                   "      Ident 'B'\n"
                                                   "    Semicolon ';'\n"
                                                   "  InterfaceSection\n"
                                                   "    Interface 'interface'\n"
                                                   "    UsesClause\n"
                                                   "      Uses 'uses'\n"
                                                   "      UsesEntry\n"
                                                   "        QualifiedName\n"
                                                   "          Ident 'X'\n"
                                                   "      Comma ','\n"
                                                   "      UsesEntry\n"
                                                   "        QualifiedName\n"
                                                   "          Ident 'Y'\n"
                                                   "          Dot '.'\n"
                                                   "          Ident 'Z'\n"
                                                   "      Semicolon ';'\n"
                                                   "  ImplementationSection\n"
                                                   "    Implementation 'implementation'\n"
                                                   "    UsesClause\n"
                                                   "      Uses 'uses'\n"
                                                   "      UsesEntry\n"
                                                   "        QualifiedName\n"
                                                   "          Ident 'W'\n"
                                                   "      Semicolon ';'\n"
                                                   "  InitializationPart\n"
                                                   "    InitializationSection\n"
                                                   "      Initialization 'initialization'\n"
                                                   "    FinalizationSection\n"
                                                   "      Finalization 'finalization'\n"
                                                   "    End 'end'\n"
                                                   "    Dot '.'\n"
                                                   "  EndOfFile ''\n");
  EXPECT_EQ(r.sema.unit_name, "A.B");
  // Interface and implementation uses share one list, in source order, with dotted names joined.
  EXPECT_EQ(r.sema.imported_units, (std::vector<std::string>{"X", "Y.Z", "W"}));
  std::vector<std::string> names;
  for (const NamedLocation &l : r.sema.named_locations)
    names.push_back(l.name);
  // A location is listed once its construct is complete, so inner ones come before outer ones: X
  // and Y.Z, then their uses clause, then the interface section around it.
  EXPECT_EQ(names, (std::vector<std::string>{"unit A.B", "X (interface uses)",
                                             "Y.Z (interface uses)", "interface uses",
                                             "interface section", "W (implementation uses)",
                                             "implementation uses", "implementation section",
                                             "initialization section", "finalization section"}));
  ASSERT_EQ(r.sema.sym_locations.size(), 1u);
  // Positions count from 1 here: the nine characters of `unit A.B;` take 1 to 9, which makes the
  // exclusive end 10.
  EXPECT_EQ(r.sema.sym_locations[0].decl_start, 1u);
  EXPECT_EQ(r.sema.sym_locations[0].decl_end, 10u); // just past the semicolon
}

TEST(UnitStructure, ProgramUsesCollectPaths) {
  ParseRun run("program P;\nuses A in 'x\\y.pas', B;\nbegin end.");
  ParseResults r = run.parse(MainSourceKind::Program);
  EXPECT_EQ(run.diagnostics(r.sema), "");
  // Guards the two index accesses below; a shorter list ends the test here.
  ASSERT_EQ(r.sema.uses.size(), 2u);
  EXPECT_EQ(r.sema.uses[0].name, "A");
  // The source holds `x\y.pas`, as the C++ literal doubles the backslash; the stored path has a
  // forward slash instead.
  EXPECT_EQ(r.sema.uses[0].path, "x/y.pas");
  // An entry without `in` has no path at all, which differs from an empty one.
  EXPECT_EQ(r.sema.uses[1].path, std::nullopt);
}

TEST(UnitStructure, TrailingTextIsSkipped) {
  ParseRun run("unit U; interface implementation end. x");
  ParseResults r = run.parse();
  ASSERT_TRUE(r.tree);
  std::string dump = run.dump(*r.tree, *r.sema.source_map, /*trivia=*/true);
  // Text after the final dot stays in the tree as a SkippedToken, with the space before it kept as
  // trivia, so a dump with trivia still accounts for it.
  EXPECT_NE(dump.find("  Whitespace ' '\n  SkippedToken 'x'\n  EndOfFile ''\n"), std::string::npos)
      << dump;
}

TEST(UnitStructure, UnitFlagsFromHints) {
  ParseRun run("unit U deprecated experimental; interface implementation end.");
  ParseResults r = run.parse();
  // The two directives set bits 3 and 4, together 8 + 16 = 24. Comparing the whole value also
  // shows that no other flag is set.
  EXPECT_EQ(r.sema.unit_flags, (1u << 3) | (1u << 4));
}

TEST(UnitStructure, TwoPhasesGiveTheSameTreeAsOne) {
  // X comes from the options and Y is defined in the implementation section. `uses A` therefore
  // needs the option, and `uses B` needs a define that is met after the interface section.
  const char *text =
      "unit U;\ninterface\n{$IFDEF X}\nuses A;\n{$ENDIF}\nimplementation\n{$DEFINE Y}\n"
      "{$IFDEF Y} uses B; {$ENDIF}\nend.\n";
  ParseRun one(text);
  one.options.conditional_defines = {"X"};
  ParseResults whole = one.parse();

  ParseRun two(text);
  // Must match the defines of the first run, or the two trees would differ for a reason unrelated
  // to the split.
  two.options.conditional_defines = {"X"};
  Parser first = two.make_parser();
  ASSERT_TRUE(first.parse_unit_guarded(MainSourceKind::Unit).ok());
  // Finishing gives up the first parser and yields two things: the state to resume from and the
  // facts gathered so far.
  Parser::FirstPhase phase = std::move(first).finish();
  // Just the state is moved out, so phase.sema can still be read below. The second parser gets a
  // fresh sema from the same run.
  Parser second = Parser::resume(two.make_sema(), std::move(phase.state));
  ASSERT_TRUE(second.parse_module_guarded(MainSourceKind::Unit).ok());
  ParseResults rest = std::move(second).finish_module();
  // Both trees are dereferenced below, so a missing one has to end the test here.
  ASSERT_TRUE(whole.tree && rest.tree);
  EXPECT_EQ(verify_syntax_tree(*rest.tree), std::nullopt);
  // Trivia is included, so whitespace or a comment lost or doubled where the phases meet would
  // show as a difference.
  EXPECT_EQ(two.dump(*rest.tree, *rest.sema.source_map, true),
            one.dump(*whole.tree, *whole.sema.source_map, true));
  // The tree is whole after the second phase, but the imports are not merged: A stays with the
  // first sema and B is found in the second. A caller that needs the full list has to read both.
  EXPECT_EQ(phase.sema.imported_units, (std::vector<std::string>{"A"}));
  EXPECT_EQ(rest.sema.imported_units, (std::vector<std::string>{"B"}));
}

} // namespace
} // namespace kestrine::testing

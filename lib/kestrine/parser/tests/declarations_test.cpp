/*
 * Feeds small Delphi units to the parser and checks what comes back: the diagnostics, the kinds of
 * tree nodes and the symbols given to declared names. The table-driven test wraps a row's text
 * with `unit`, parses it through `ParseRun`, flattens the tree dump with `node_names` and looks
 * for the expected kinds in order. The separate tests use the same wrapper but mostly read
 * `sym_locations` or the diagnostics, because they are about symbol identity, source ranges,
 * nesting depth and inheritance cycles, which a list of node kinds can't show.
 */
#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace kestrine::testing {
namespace {

std::string unit(std::string_view interface_part, std::string_view implementation_part = "") {
  return "unit U;\ninterface\n" + std::string(interface_part) + "\nimplementation\n" +
         std::string(implementation_part) + "\nend.\n";
}

// A row states a partial tree but a complete list of diagnostics. Node kinds that the row leaves
// out may stand between the listed ones, while a diagnostic that the row leaves out fails the
// test.
struct DeclCase {
  const char *name;
  const char *interface_part;
  const char *implementation_part;
  const char *nodes;       ///< node kinds that must appear, space-separated, in this order
  // Compared as one exact string, each message ending in a newline; an empty string demands a
  // parse that reports nothing. In `type IDisp = dispinterface procedure P; end;` the word
  // `procedure` starts at column 28, which gives `3:28`.
  const char *diagnostics; ///< line 3 is the first interface line
};

class DeclTable : public ::testing::TestWithParam<DeclCase> {};

// The tree's node names in preorder, for checking which forms were recognised.
std::string node_names(const std::string &dump) {
  // Works on the text of the dump, where indentation shows depth. The indentation is dropped here,
  // so the result keeps the order of the nodes but not which node is whose parent.
  std::string out;
  size_t pos = 0;
  while (pos < dump.size()) {
    size_t end = dump.find('\n', pos);
    // The last line may lack a newline; it then runs to the end of the dump.
    if (end == std::string::npos)
      end = dump.size();
    // A view into `dump`, so no line is copied until its name is appended to the result.
    std::string_view line(dump.data() + pos, end - pos);
    size_t first = line.find_first_not_of(' ');
    // A node's line is its bare name, while a token's line also has its quoted text after a space.
    // `  TypeDecl` is therefore kept and `    Ident 'TFoo'` is skipped. Blank lines have no first
    // character and are skipped as well.
    if (first != std::string_view::npos && line.find(' ', first) == std::string_view::npos) {
      out += line.substr(first);
      // The space ends the name, the last one too, and the search in the test below depends on it.
      out += ' ';
    }
    // After an unterminated last line this is one past the size, which still ends the loop.
    pos = end + 1;
  }
  return out;
}

// Checks that the wanted kinds form a subsequence of the tree's preorder names. `at` moves behind
// each match, so a kind listed twice needs two nodes, and a kind that occurs only before the
// previous match doesn't count.
TEST_P(DeclTable, ParsesToTheForms) {
  const DeclCase &c = GetParam();
  ParseRun run(unit(c.interface_part, c.implementation_part));
  ParseResults r = run.parse();
  // An ASSERT, since the tree is dereferenced further down.
  ASSERT_TRUE(r.tree);
  EXPECT_EQ(run.diagnostics(r.sema), c.diagnostics);
  std::string names = node_names(run.dump(*r.tree, *r.sema.source_map));
  size_t at = 0;
  std::string wanted(c.nodes);
  for (size_t p = 0; p < wanted.size();) {
    size_t e = wanted.find(' ', p);
    if (e == std::string::npos)
      e = wanted.size();
    // The added space makes the search stop at the end of a name: `GenericParam ` is not found in
    // `GenericParamList `, which the bare word would match.
    std::string kind = wanted.substr(p, e - p) + " ";
    size_t found = names.find(kind, at);
    EXPECT_NE(found, std::string::npos)
        << kind << "missing after position " << at << " in " << names;
    // After a miss the position stays where it was, so the remaining kinds are still searched from
    // the last match and one missing node doesn't make the others fail with it.
    if (found != std::string::npos)
      at = found + kind.size();
    p = e + 1;
  }
}

// The columns are name, interface part, implementation part, node kinds and diagnostics. Rows with
// broken input also list kinds, which pins down how the parser recovers: `StrictWithoutPrivate`
// still wants its `VisibilitySpecifier` after the error at `3:23`, the column of `public`. Rows
// such as `TrailingSeparatorsInTypeParams` hold odd forms that must be accepted without a
// diagnostic.
const DeclCase kCases[] = {
    {"NestedGenericArguments", "type TMap = TDictionary<string, TList<TPair<Integer, string>>>;",
     "",
     "TypeDecl GenericNamePart TypeArgumentList GenericNamePart TypeArgumentList GenericNamePart "
     "TypeArgumentList",
     ""},
    {"GenericClassWithConstraints",
     "type TFoo<T: class, constructor; U: IComparable<T>>=class(TObject) end;", "",
     "TypeDecl GenericParamList GenericParamGroup GenericParam GenericConstraintList "
     "GenericConstraint "
     "GenericConstraint GenericParamGroup GenericParam GenericConstraintList GenericConstraint "
     "ClassType AncestorList",
     ""},
    {"TrailingSeparatorsInTypeParams", "type TFoo<T,> = record end; TBar<T;> = record end;", "",
     "RecordType RecordType", ""},
    {"AttributesBeforeParameters",
     "procedure P([Ref] const a, b: Integer; const [Ref] c: string = 'x');", "",
     "RoutineDecl FormalParameters ParameterGroup AttributeList ParameterName ParameterName "
     "ParameterGroup "
     "ParameterName AttributeList Initializer",
     ""},
    {"AttributesBeforeDeclarations",
     "[A] [B(1, 'x'), C] [Result: C(Min = 0)] procedure P; var x: Integer; [A] const c = 1;", "",
     "RoutineDecl AttributeList Attribute AttributeList Attribute Attribute AttributeList "
     "AttributeTarget Attribute VarSection ConstSection "
     "AttributeList ConstDecl",
     ""},
    {"VariantRecordWithNestedRecord",
     "type TRec = packed record\n  Tag: Integer;\n  case Kind: Byte of\n    0, 1,: (A: Byte; "
     "Inner: record X, Y: Word end);\n"
     "    2: (B: Word; case Boolean of True: (C: Integer))\n  end;",
     "",
     "RecordType FieldSection FieldDecl VariantPart RecordVariant FieldDecl FieldDecl RecordType "
     "RecordVariant "
     "FieldDecl VariantPart RecordVariant",
     ""},
    {"DispInterface",
     "type IDisp = dispinterface ['{00000000-0000-0000-0000-000000000000}']\n"
     "  procedure Run; dispid 1;\n  property Name: string dispid 2;\nend;",
     "", "InterfaceType InterfaceGuid RoutineDecl DispIdClause PropertyDecl DispIdClause", ""},
    {"DispInterfaceWithoutGuid", "type IDisp = dispinterface procedure P; end;", "",
     "InterfaceType", "3:28: E2029 'OpenBracket' expected but 'procedure' found\n"},
    {"ReferenceTo",
     "type TFunc<T> = reference to function(const x: T): Boolean; TProc = reference to procedure;",
     "", "MethodReferenceType FormalParameters ResultType MethodReferenceType", ""},
    {"ReferenceWithoutRoutineKeyword", "type TF = reference to Integer;", "", "MethodReferenceType",
     // The rest is read as a function heading; `Integer` then starts the next declaration.
     "3:24: E2122 PROCEDURE or FUNCTION expected\n3:24: E2029 'Semicolon' expected but identifier "
     "'Integer' found\n"
     "3:31: E2029 'Equal' expected but ';' found\n3:31: E2029 Type expected but ';' found\n"},
    {"TypedConstantArrayOfRecords",
     "const Points: array[0..1] of TPoint = ((X: 1; Y: 2), (X: 3; Y: 4;));\n"
     "  E: TRec = ();\n  V: Integer = (1 + 2) * 3;\n  F: TRec = (A.B: 1);",
     "",
     "ArrayType ArrayIndexList SubrangeType ArrayConstant RecordConstant RecordConstantField "
     "RecordConstantField "
     "RecordConstant EmptyConstant ParenExpr RecordConstant",
     ""},
    {"ClassMembers",
     "type TFoo = class abstract(TBase, IA, IB,)\n  strict private FX: Integer;\n  class var "
     "FCount: Integer;\n"
     "  public\n    constructor Create; overload; virtual;\n    class operator Add(const A, B: "
     "TFoo): TFoo;\n"
     "    procedure IA.Run = DoRun;\n    function IB<T>.Get = GetItem;\n"
     "    property Items[Index: Integer]: string read GetItem write SetItem; default;\n"
     "    property Count: Integer index 3 read FCount stored False default 0 nodefault;\n"
     "    property Name;\n  end;",
     "",
     "ClassType AncestorList MemberSection VisibilitySpecifier FieldSection FieldSection "
     "MemberSection "
     "VisibilitySpecifier RoutineDecl RoutineDecl MethodResolution MethodResolution PropertyDecl "
     "PropertyIndexParams PropertyRead "
     "PropertyWrite PropertyDecl PropertyRead PropertyStored PropertyDefault PropertyNoDefault "
     "PropertyDecl",
     ""},
    {"StrictWithoutPrivate", "type T = class strict public X: Integer; end;", "",
     "VisibilitySpecifier", "3:23: E2375 PRIVATE or PROTECTED expected\n"},
    {"ForwardsHelpersAndClassRefs",
     "type TFoo = class; IBar = interface; EErr = class(Exception); TFooClass = class of TFoo;\n"
     "  TFoo = class helper(TBase) for TObject end; TRecH = record helper for Integer end;\n"
     "  IBar = interface(IInterface) ['{GUID}'] function Get: Integer; end;\n"
     "  TStr = type AnsiString(1252); TInt = type Integer; TMeta = type of TFoo;",
     "",
     "ClassType InterfaceType ClassType AncestorList ClassOfType ClassHelperType RecordHelperType "
     "InterfaceType "
     "AncestorList InterfaceGuid DistinctType CodePageArgument DistinctType TypeOfType",
     ""},
    {"SimpleTypes",
     "type TE = (a, b = 5, c,); TS = set of TE; TP = ^TRec; TA = array of string; TSh = "
     "string[20];\n"
     "  TR = Low(Integer)..High(Integer); TF = file of Byte; TProc = procedure(x: Integer) of "
     "object; stdcall;\n"
     "  TX = packed array[Boolean, 1..2] of Byte; TPk = packed Integer;",
     "",
     "EnumType EnumElement EnumElement Initializer EnumElement SetType PointerType ArrayType "
     "ShortStringType "
     "SubrangeType FileType ProceduralType ArrayType",
     "5:51: E2006 PACKED not allowed here\n"},
    {"OpenArraysInParameters", "procedure P(const a: array of const; b: array of string; var c);",
     "", "ArrayOfConstType OpenArrayType", ""},
    {"VarsConstsAndHints",
     "var a, b: Integer; x: Integer absolute a; p: Pointer = nil platform;\n"
     "threadvar t: Integer;\nconst c = 1 deprecated 'use d'; s: string = 'x';\nresourcestring R = "
     "'r';\n"
     "label 10, Done;",
     "",
     "VarSection VarDecl DeclNameList VarDecl VarDecl Initializer ThreadVarSection ConstSection "
     "ConstDecl ConstDecl "
     "ResourceStringSection ResourceStringDecl LabelSection LabelDecl LabelDecl",
     ""},
    {"RoutinesWithBodies",
     "type TFoo = class procedure Bar(A: Integer); end;\nprocedure Ext; external 'lib.dll' name "
     "'E' delayed;",
     "procedure TFoo.Bar(A: Integer); var i: Integer; begin end;\nprocedure Fwd; forward;\n"
     "procedure Fwd; begin end;\nexports Fwd, ;",
     "RoutineDecl RoutineDecl RoutineDecl RoutineBody VarSection RoutineDecl RoutineDecl "
     "RoutineBody ExportsSection",
     ""},
    {"AttributesWithoutDeclaration", "var x: Integer; [A]", "", "VarSection Error", ""},
    {"ClassWithoutMember", "type T = class class end;", "", "ClassType Error",
     "3:22: E2123 PROCEDURE, FUNCTION, PROPERTY, or VAR expected\n"},
    {"InterfaceAttributeOrGuid",
     "type MyAttr = class(TCustomAttribute) end;\nconst SID = "
     "'{00000000-0000-0000-0000-000000000001}';\n"
     "type IA = interface [SID] end; IB = interface [MyAttr] procedure P; end;",
     "", "InterfaceType InterfaceGuid InterfaceType MemberSection RoutineDecl AttributeList", ""},
    {"HelperAsFieldName",
     "type TFoo = class helper: Integer; end; TRec = record helper: Integer; end;", "",
     "ClassType FieldSection FieldDecl RecordType FieldSection FieldDecl", ""},
    {"ClassKeywordInDeclarationPart", "class var x: Integer;", "", "Error VarSection", ""},
};

// The row's name becomes the last part of the test's name, as in
// `Forms/DeclTable.ParsesToTheForms/ReferenceTo`. GoogleTest requires these names to be unique
// within the suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, DeclTable, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// An implementation attaches to the declaration of this unit's type with the same
// parameters; another parameter type declares a new routine.
TEST(Declarations, ImplementationMatchesOnlyThisUnitsDeclaration) {
  // `Bar` is written three times: in the class, in an implementation with the same `Integer`
  // parameter, and in one that takes a `string`. `Beep` has no parameters and covers a routine
  // outside a class.
  ParseRun run(
      unit("type TFoo = class procedure Bar(A: Integer); end;\nprocedure Beep;",
           "procedure TFoo.Bar(A: Integer); begin end;\nprocedure TFoo.Bar(A: string); begin end;\n"
           "procedure Beep; begin end;"));
  ParseResults r = run.parse();
  EXPECT_EQ(run.diagnostics(r.sema), "");
  std::vector<Sym> bar, beep;
  for (const SymLocation &loc : r.sema.sym_locations) {
    // `name_start` counts from 1, hence the subtraction. For `TFoo.Bar` the range covers just
    // `Bar`, which is why the plain name is enough to find the implementations.
    std::string name(
        run.store.text(run.main).value_or("").substr(loc.name_start - 1, loc.name_length));
    if (name == "Bar")
      bar.push_back(loc.sym);
    if (name == "Beep")
      beep.push_back(loc.sym);
  }
  // The vectors follow the order of `sym_locations`: index 0 is the declaration in the class, 1
  // the matching implementation and 2 the one with the `string` parameter. The size is asserted
  // first because the lines below index into the vector.
  ASSERT_EQ(bar.size(), 3u);
  EXPECT_EQ(bar[0], bar[1]);
  EXPECT_NE(bar[0], bar[2]);
  ASSERT_EQ(beep.size(), 2u);
  EXPECT_EQ(beep[0], beep[1]);
}

// The full declaration takes over the forward declaration's symbol.
TEST(Declarations, ForwardClassIsCompleted) {
  // `TBar` stands between the two halves of `TFoo`, so the completion has to find the forward
  // declaration past another type. It also serves as the ancestor, and that mention is not a
  // further location of `TFoo`.
  ParseRun run(unit("type TFoo = class; TBar = class end; TFoo = class(TBar) end;"));
  ParseResults r = run.parse();
  EXPECT_EQ(run.diagnostics(r.sema), "");
  std::vector<Sym> foo;
  for (const SymLocation &loc : r.sema.sym_locations)
    if (std::string(run.store.text(run.main).value_or("").substr(loc.name_start - 1,
                                                                 loc.name_length)) == "TFoo")
      foo.push_back(loc.sym);
  // Two locations, the forward and the full declaration, which must carry one symbol.
  ASSERT_EQ(foo.size(), 2u);
  EXPECT_EQ(foo[0], foo[1]);
}

TEST(Declarations, TwoNamesGetTheirOwnRanges) {
  // `a` and `b` share one declaration, while `c` has its own, so the two ways of setting a range
  // can be compared.
  ParseRun run(unit("var a, b: Integer; c: Integer;"));
  ParseResults r = run.parse();
  ASSERT_EQ(r.sema.sym_locations.size(), 4u); // the unit and three variables
  const SymLocation &a = r.sema.sym_locations[1];
  // In a shared declaration the range shrinks to the name itself, one character here; otherwise
  // the ranges of `a` and `b` would overlap.
  EXPECT_EQ(a.decl_start, a.name_start);
  EXPECT_EQ(a.decl_end, a.name_start + 1);
  const SymLocation &c = r.sema.sym_locations[3];
  // Index 3 is `c`, after the unit, `a` and `b`. A name declared alone gets the whole declaration,
  // including the type and the semicolon: 11 characters.
  EXPECT_EQ(c.decl_end - c.decl_start, std::string_view("c: Integer;").size());
}

// The mode switch of type parameters ends with the outermost list.
TEST(Declarations, GreaterEqualAfterTypeParams) {
  // The same two characters are needed in both readings. In `TFoo<T>=class` the `>` closes the
  // list and the `=` belongs to the declaration; in `2 >= 1` they are one operator. If the first
  // reading lasted beyond the list, the constant would not parse and the diagnostics would not be
  // empty.
  ParseRun run(unit("type TFoo<T>=class end;\nconst X = 2 >= 1;"));
  ParseResults r = run.parse();
  EXPECT_EQ(run.diagnostics(r.sema), "");
}

} // namespace
} // namespace kestrine::testing

namespace kestrine::testing {
namespace {

// Deeply nested types get one diagnostic instead of exhausting the stack.
TEST(Declarations, DeepTypeNestingIsCut) {
  // Two inputs nest in different ways, array types inside each other and variant parts inside
  // variant parts, so both descents have to stop. The variant record is never closed, which means
  // the parser must also reach the end of the file from deep inside it.
  std::string type;
  for (int i = 0; i < 5000; ++i)
    type += "array of ";
  type += "Integer";
  std::string variants = "type R = record case Integer of ";
  for (int i = 0; i < 5000; ++i)
    variants += "0: (case Integer of ";
  ParseRun run(unit("var a: " + type + ";\n" + variants));
  ParseResults r = run.parse();
  std::string d = run.diagnostics(r.sema);
  EXPECT_NE(d.find("E9001"), std::string::npos);
  // Bounds the noise without fixing the exact text. One message for each of the 5000 levels would
  // take more than 4000 characters even if it were a single character long.
  EXPECT_LT(d.size(), 4000u);
}

} // namespace
} // namespace kestrine::testing

namespace kestrine::testing {
namespace {

// A class may not become its own ancestor; only a completed forward declaration can be
// one already, at the end of any chain of classes declared in between.
TEST(Declarations, InheritanceCyclesAreRefusedAtAnyDepth) {
  // Number 0 is `TA`, the forward class that starts the chain, and the others are `T1` to `T50`.
  // The loop below can thus name the ancestor of `T1` as `name(0)`.
  auto name = [](int i) {
    std::string text = "T";
    text += i ? std::to_string(i) : std::string("A");
    return text;
  };
  // Builds `TA = class;`, then `T1 = class(TA) end;` up to `T50 = class(T49) end;`, and closes the
  // ring with `TA = class(T50) end;`. A check that looked at the direct ancestor alone would see
  // `T50` and miss the cycle.
  std::string chain = "type TA = class;\n";
  for (int i = 1; i <= 50; ++i)
    chain += name(i) + " = class(" + name(i - 1) + ") end;\n";
  chain += "TA = class(T50) end;";
  // In the first and third cases the message points at `3:6`, the forward declaration of `TA`,
  // although the declaration that closes the cycle comes later. The last case is the counterpart:
  // deriving `TB` from a class that is still only forward is fine as long as the completion
  // doesn't lead back to it.
  struct Case {
    std::string interface_part;
    std::string diagnostics;
  } cases[] = {
      {"type TA = class; TB = class(TA) end; TA = class(TB) end;",
       "3:6: E2086 Type 'TA' is not yet completely defined\n"},
      {"type TA = class(TA) end;", "?: E2086 Type 'TA' is not yet completely defined\n"},
      {chain, "3:6: E2086 Type 'TA' is not yet completely defined\n"},
      {"type TA = class; TB = class(TA) end; TA = class(TObject) end;", ""},
  };
  for (const Case &c : cases) {
    ParseRun run(unit(c.interface_part));
    ParseResults r = run.parse();
    EXPECT_EQ(run.diagnostics(r.sema), c.diagnostics) << c.interface_part;
  }
}

} // namespace
} // namespace kestrine::testing

// Code completion at cursor positions of small units found along the global search
// path: the kind the parse recorded, the entries offered, the switches, and the
// database left without a cursor afterwards.
#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "kestrine/completion/completion.h"
#include "kestrine/parser/decl_types.h"
#include "kestrine/parser/parse_queries.h"

#include <algorithm>
#include <span>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrine::completion {
namespace {

/// The units of the fixture folder, one error package over them.
struct Fixture {
  db::Database db{unit_parsers()};
  db::PackageId package;

  explicit Fixture(db::CompilerVersion version = db::CompilerVersion::Delphi12,
                   std::string_view folder = "comp") {
    db::EnvOptions env;
    env.compiler_version = version;
    env.library_paths.search_path = {
        std::filesystem::absolute("tests/fixtures/" + std::string(folder)).string()};
    db.set_env_options(env);
    db.set_open_files(db::OpenFiles{});
    package = db.new_error_package(db.intern_sym_name(db::CompactText("tests")));
  }
  db::UnitInfoId info(std::string_view name) {
    return db.package_resolve_unit(db.intern_unit_ref(db::UnitRef{db::CompactText(name), package}));
  }
  /// Whether `unit` was found in the fixture folder.
  bool found(db::UnitInfoId unit) { return unit && !db.unit_info_data(unit).source.file.is_null(); }
  /// The file offset of 1-based line and byte column in the unit's source.
  FileOffset at(db::UnitInfoId unit, uint32_t line, uint32_t column) {
    db::SourceFileId file = db.unit_info_data(unit).source.file;
    const std::string &text = db.source_file_text(file);
    size_t offset = 0;
    for (uint32_t l = 1; l < line; ++l)
      offset = text.find('\n', offset) + 1;
    return FileOffset{SourceFile{file.as_u32()}, static_cast<uint32_t>(offset + column - 1)};
  }
  std::optional<CursorCompletion> complete(std::string_view unit, uint32_t line, uint32_t column,
                                           CompletionConfig config = {}) {
    db::UnitInfoId i = info(unit);
    if (!found(i)) {
      // The fixture folder is found from the library's folder, where CTest runs the tests.
      ADD_FAILURE() << "no unit " << unit << " in "
                    << std::filesystem::absolute("tests/fixtures").string();
      return std::nullopt;
    }
    return complete_at(db, i, at(i, line, column), config);
  }
};

std::vector<std::string> labels(const std::vector<CompletionEntry> &entries) {
  std::vector<std::string> out;
  for (const CompletionEntry &e : entries)
    out.emplace_back(e.label.view());
  return out;
}
bool has(const std::vector<std::string> &list, std::string_view label) {
  return std::find(list.begin(), list.end(), label) != list.end();
}

struct Case {
  uint32_t line, column;
  std::string_view kind;
  std::vector<std::string> first; ///< the entries' first labels, in order
  std::vector<std::string> absent = {};
  std::string_view last = {};             ///< the last label, when it matters
  std::vector<std::string> includes = {}; ///< labels offered somewhere
};

void check_positions(Fixture &f, std::string_view unit, std::span<const Case> cases) {
  for (const Case &c : cases) {
    SCOPED_TRACE(fmt::format("{}.pas:{}:{}", unit, c.line, c.column));
    std::optional<CursorCompletion> got = f.complete(unit, c.line, c.column);
    ASSERT_TRUE(got);
    EXPECT_EQ(completion_kind_text(got->context.completion_kind), c.kind);
    std::vector<std::string> all = labels(got->entries);
    ASSERT_GE(all.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + c.first.size()), c.first);
    for (const std::string &a : c.absent)
      EXPECT_FALSE(has(all, a)) << a;
    for (const std::string &i : c.includes)
      EXPECT_TRUE(has(all, i)) << i << " in " << ::testing::PrintToString(all);
    if (!c.last.empty()) {
      EXPECT_EQ(all.back(), c.last);
    }
  }
}

TEST(Completion, EachPositionOffersWhatItAccepts) {
  const Case cases[] = {
      {1, 6, "UnitName", {"CompA"}},
      {3, 1, "Token(Interface)", {"interface"}},
      {14,
       5,
       "Decl(MemberDecl(Class))",
       {"private", "protected", "public", "published", "strict", "type"},
       {},
       "end"},
      // An instance property reads instance members; neither it nor class members.
      {16, 34, "Member(Accessor)", {"FWidth", "GetArea", "Draw"}, {"Width", "Count", "Total"}},
      // A class property reads class members only.
      {17, 40, "Member(Accessor)", {"Count"}, {"Total", "FWidth", "Draw"}},
      // No type is its own ancestor; only class types are.
      {20, 19, "Type(TypeRef(BaseType))", {"TShape"}, {"TCircle", "TKind", "Integer"}},
      {23, 11, "TypeParamConstraint", {"class", "constructor", "record"}, {"interface"}},
      // Inside a routine body its parameters come first, then the unit's names.
      {40,
       10,
       "Argument { index: 0 }",
       {"Factor", "TShape", "TCircle", "TBox<T>", "TKind", "kSmall"},
       {},
       "if"},
      {40, 3, "Statement", {"Factor", "TShape", "TCircle", "TBox<T>"}, {}, "end"},
      {50, 9, "Member(Expr)", {"FWidth", "GetArea", "Draw", "Count", "Width", "Total"}, {"if"}},
  };
  Fixture f;
  check_positions(f, "CompA", cases);
}

TEST(Completion, MembersDirectivesAndAncestorsAtTheirPositions) {
  const Case cases[] = {
      // A routine directive may follow the heading's ";" on its line.
      {11,
       21,
       "TokenClass(ProcedureDirective)",
       {"reintroduce", "overload", "inline", "static"},
       {},
       "library"},
      {12, 28, "TokenClass(ProcedureDirective)", {"reintroduce"}},
      // After a unit name in a type: that unit's declarations.
      {18, 17, "Member(Type)", {"Limit", "TPoint"}, {"TShape", "Corner"}},
      // After "inherited": the ancestors' members, not the class's own.
      {22,
       13,
       "Member(MethodName)",
       {},
       {"Paint", "Side", "if"},
       {},
       {"Draw", "Count", "Width", "Total"}},
      // After a type name: its members.
      {23, 10, "Member(Type)", {}, {"Paint", "Limit"}, {}, {"Draw", "Count", "Width", "Total"}},
      // After a unit name in an expression.
      {24, 9, "Member(Expr)", {"Limit", "TPoint"}, {"TShape", "Paint"}},
      // Inside a compiler directive nothing is offered.
      {25, 5, "CompilerDirective", {}, {"if", "TShape"}},
      // The built-in System's TObject is a class; its records are no base types.
      {9,
       19,
       "Type(TypeRef(BaseType))",
       {"TCustomAttribute", "TShape", "TCircle", "TBox<T>", "TObject"},
       {"TSquare", "TGUID", "IInterface", "Integer"},
       "CompB"},
  };
  Fixture f;
  check_positions(f, "CompC", cases);
}

TEST(Completion, InheritedReachesWhatTheMethodsTypeInherits) {
  const Case cases[] = {
      // In a helper: the members of the type it helps.
      {27, 13, "Member(MethodName)", {"Go"}, {"Go2", "TBaseHelper"}},
      // A record has no ancestor: nothing follows.
      {32, 13, "None", {}, {"Step", "TRec", "if"}},
      // The methods of an interface take no routine directives.
      {16,
       19,
       "Decl(MemberDecl(Interface))",
       {"procedure", "function", "property", "end"},
       {"virtual"}},
  };
  Fixture f;
  check_positions(f, "CompD", cases);
}

TEST(Completion, AValueOfAConstrainedTypeParameterOffersTheConstraintsMembers) {
  const Case cases[] = {
      // Item: T with T: TBase.
      {31, 8, "Member(Expr)", {}, {"Plain", "Run", "Item"}, {}, {"Hello", "Size"}},
      // A local of the method's own parameter U: TBase, in the implementation.
      {39, 5, "Member(Expr)", {}, {"Plain", "Run", "Item"}, {}, {"Hello", "Size"}},
  };
  Fixture f(db::CompilerVersion::Delphi12, "generic");
  check_positions(f, "GenBox", cases);
}

TEST(Completion, AGenericMethodCalledWithTypeArgumentsReturnsTheArgument) {
  // Each value below is of type TFoo: the result of TMake.One<T>, TMake.Pick<T> or
  // TMake.Pair<K, V> called with TFoo for T and V.
  const std::vector<std::string> foo = {"Bark", "Weight"};
  const Case cases[] = {
      {25, 5, "Member(Expr)", {}, {"One", "Pick"}, {}, foo},  // var X := TMake.One<TFoo>; X.
      {26, 19, "Member(Expr)", {}, {"One", "Pick"}, {}, foo}, // TMake.One<TFoo>.
      {27, 21, "Member(Expr)", {}, {"One", "Pick"}, {}, foo}, // TMake.One<TFoo>().
      {28, 23, "Member(Expr)", {}, {"One", "Pick"}, {}, foo}, // TMake.Pick<TFoo>(0): an overload
      {29, 25, "Member(Expr)", {}, {"One", "Pick"}, {}, foo}, // TMake.Pick<TFoo>('a')
      {31, 5, "Statement", {}, {}, {}, foo},                  // with TMake.One<TFoo> do
      {33, 5, "Member(Expr)", {}, {"One", "Pick"}, {}, foo},  // var Y := TMake.Pick<TFoo>(1); Y.
      {34, 32, "Member(Expr)", {}, {"One", "Pick"}, {}, foo}, // TMake.Pair<Integer, TFoo>(2).
  };
  Fixture f(db::CompilerVersion::Delphi12, "generic");
  check_positions(f, "GenCall", cases);
}

TEST(Completion, AMemberOfAGenericInstanceHasTheArgumentForTheParameter) {
  // B: TBox<TFoo> with TBox<T> = class Value: T; function Get: T, declared in the same
  // unit (GenInst) and used from another (GenInstUse): each value below is a TFoo.
  const std::vector<std::string> foo = {"Bark", "Weight"};
  const Case same_unit[] = {
      {24, 9, "Member(Expr)", {}, {"Value", "Get"}, {}, foo},  // B.Get.
      {25, 11, "Member(Expr)", {}, {"Value", "Get"}, {}, foo}, // B.Value.
      {27, 5, "Member(Expr)", {}, {"Value", "Get"}, {}, foo},  // var X := B.Get; X.
  };
  const Case other_unit[] = {
      {16, 9, "Member(Expr)", {}, {"Value", "Get"}, {}, foo},
      {17, 11, "Member(Expr)", {}, {"Value", "Get"}, {}, foo},
      {19, 5, "Member(Expr)", {}, {"Value", "Get"}, {}, foo},
  };
  Fixture f(db::CompilerVersion::Delphi12, "generic");
  check_positions(f, "GenInst", same_unit);
  check_positions(f, "GenInstUse", other_unit);
}

TEST(Completion, InheritedIsRecordedAsTheKeywordAtTheCursor) {
  Fixture f;
  std::optional<CursorCompletion> after = f.complete("CompC", 22, 13);
  std::optional<CursorCompletion> elsewhere = f.complete("CompC", 23, 10);
  ASSERT_TRUE(after && elsewhere);
  EXPECT_EQ(after->context.keyword, KibitzKeyword::Inherited);
  EXPECT_FALSE(elsewhere->context.keyword);
}

TEST(Completion, KeywordsFollowTheSymbolsWithTheirSortTexts) {
  Fixture f;
  std::optional<CursorCompletion> got = f.complete("CompA", 40, 3);
  ASSERT_TRUE(got);
  auto first_keyword =
      std::find_if(got->entries.begin(), got->entries.end(),
                   [](const CompletionEntry &e) { return e.kind == kKeywordKind; });
  ASSERT_NE(first_keyword, got->entries.end());
  EXPECT_EQ(got->entries.end() - first_keyword, 19);
  EXPECT_EQ(first_keyword->label.view(), "if");
  EXPECT_EQ(first_keyword->sort_text->view(), "~00if");
  EXPECT_EQ(got->entries.back().sort_text->view(), "~18end");
  for (auto e = got->entries.begin(); e != first_keyword; ++e) {
    EXPECT_FALSE(e->sort_text);
    EXPECT_FALSE(e->detail);
  }
}

TEST(Completion, TheSwitchesSelectSymbolsAndKeywords) {
  Fixture f;
  CompletionConfig no_keywords{{0, 1, 1, 0, 1}};
  CompletionConfig no_symbols{{1, 0, 1, 0, 1}};
  std::optional<CursorCompletion> symbols = f.complete("CompA", 40, 3, no_keywords);
  std::optional<CursorCompletion> keywords = f.complete("CompA", 40, 3, no_symbols);
  ASSERT_TRUE(symbols && keywords);
  EXPECT_TRUE(std::none_of(symbols->entries.begin(), symbols->entries.end(),
                           [](const CompletionEntry &e) { return e.kind == kKeywordKind; }));
  EXPECT_FALSE(symbols->entries.empty());
  EXPECT_EQ(keywords->entries.size(), 19u);
  EXPECT_EQ(keywords->entries.front().label.view(), "if");
}

TEST(Completion, ConstraintKeywordsFollowTheCompilerVersion) {
  Fixture recent(db::CompilerVersion::Delphi13);
  std::optional<CursorCompletion> got = recent.complete("CompA", 23, 11);
  ASSERT_TRUE(got);
  EXPECT_EQ(labels(got->entries), (std::vector<std::string>{"class", "constructor", "record",
                                                            "interface", "unmanaged", "nonnull"}));
}

std::vector<std::pair<std::string, int>>
sorted_entries(const std::vector<CompletionEntry> &entries) {
  std::vector<std::pair<std::string, int>> out;
  for (const CompletionEntry &e : entries)
    out.emplace_back(std::string(e.label.view()), e.kind);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Completion, UnitNamesSkipTheUsedOnesAndAddNamespaces) {
  Fixture f;
  // At the first name of the interface uses: the unit itself is not offered.
  std::optional<CursorCompletion> got = f.complete("CompA", 6, 3);
  ASSERT_TRUE(got);
  EXPECT_EQ(completion_kind_text(got->context.completion_kind), "UnitRef(Unit(Intf))");
  using E = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(sorted_entries(got->entries), (E{{"CompB", 9},
                                             {"CompC", 9},
                                             {"CompD", 9},
                                             {"SysUtils", 9},
                                             {"Vcl", 10},
                                             {"Vcl.Controls", 9},
                                             {"Vcl.Forms", 9}}));
  // The namespace prefixes come last.
  EXPECT_EQ(got->entries.back().label.view(), "Vcl");
  CompletionConfig no_namespaces{{1, 1, 0, 0, 1}};
  got = f.complete("CompA", 6, 3, no_namespaces);
  ASSERT_TRUE(got);
  EXPECT_FALSE(has(labels(got->entries), "Vcl"));
  // After "Vcl." in the implementation uses: the rest of the names that start so, and
  // the units the interface already uses are not offered again.
  got = f.complete("CompA", 36, 7);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->context.qualified_ident_prefix, "Vcl.");
  EXPECT_EQ(sorted_entries(got->entries), (E{{"Controls", 9}}));
}

TEST(Completion, TheDatabaseIsLeftWithoutACursor) {
  Fixture f;
  db::UnitInfoId info = f.info("CompA");
  ASSERT_TRUE(f.found(info));
  ASSERT_TRUE(complete_at(f.db, info, f.at(info, 50, 9)));
  EXPECT_FALSE(f.db.kibitz());
  // The next plain query parses the unit to its end instead of stopping at the cursor.
  db::UnitId unit = f.db.unit_module_data(f.db.unit_module(f.db.unit(info))).unit;
  EXPECT_TRUE(f.db.unit_data(f.db.unit(info)).decls.get("TShape", 0));
  EXPECT_TRUE(unit);
  // A position past the end offers nothing and leaves no cursor either.
  FileOffset past = f.at(info, 1, 1);
  past.offset = static_cast<uint32_t>(
      f.db.source_file_text(f.db.unit_info_data(info).source.file).size() + 100);
  std::optional<CursorCompletion> none = complete_at(f.db, info, past);
  EXPECT_TRUE(!none || none->entries.empty());
  EXPECT_FALSE(f.db.kibitz());
  EXPECT_TRUE(f.db.unit_data(f.db.unit(info)).decls.get("Shape", 0));
}

TEST(KeywordCompletion, EachKindSelectsItsList) {
  using Tag = CompletionKind::Tag;
  auto member_decl = [](ObjectKind k) {
    return CompletionKind::of(Tag::Decl, static_cast<uint8_t>(k));
  };
  struct Row {
    CompletionKind kind;
    size_t count;
    std::vector<std::string> first;
    std::vector<std::string> absent = {};
  } rows[] = {
      {member_decl(ObjectKind::Record),
       14,
       {"private", "public", "strict", "type"},
       {"protected", "published"}},
      {member_decl(ObjectKind::Interface), 4, {"procedure", "function", "property", "end"}},
      {member_decl(ObjectKind::RecordHelper), 15, {"private", "protected"}},
      {CompletionKind::of(Tag::Decl, static_cast<uint8_t>(DeclContext::LocalDecl)),
       9,
       {"type", "const"},
       {"uses"}},
      {CompletionKind::of(Tag::Token, static_cast<uint8_t>(TokenKind::Directive),
                          static_cast<uint8_t>(DirectiveKeyword::Requires)),
       1,
       {"requires"}},
      {CompletionKind::token_class(TokenClass::PropertySpecifier),
       7,
       {"index", "read", "write", "stored"}},
      {CompletionKind::token_class(TokenClass::MainFile),
       4,
       {"program", "library", "package", "unit"}},
      {CompletionKind::token_class(TokenClass::WarningCode), 0, {}},
      {CompletionKind::token_class(TokenClass::WarningLevel), 0, {}},
      {CompletionKind::token_class(TokenClass::ProcedureDirective),
       25,
       {"reintroduce", "overload", "inline"}},
      {CompletionKind::of(Tag::Type, static_cast<uint8_t>(TypeCompletion::Tag::OrdinalType)),
       0,
       {}},
      {CompletionKind::of(Tag::UnitRef), 0, {}},
      {CompletionKind::of(Tag::Member), 0, {}},
  };
  Fixture f;
  KibitzResult result;
  for (const Row &r : rows) {
    SCOPED_TRACE(completion_kind_text(r.kind));
    result.context.completion_kind = r.kind;
    std::vector<CompletionEntry> out{
        CompletionEntry{std::nullopt, db::CompactText("Kept"), std::nullopt, 1}};
    complete_keywords(out, CompletionRequest{f.db, result, {}, {}, {}});
    ASSERT_EQ(out.size(), r.count + 1);
    EXPECT_EQ(out.front().label.view(), "Kept"); // what was there stays first
    std::vector<std::string> all = labels(out);
    all.erase(all.begin());
    ASSERT_GE(all.size(), r.first.size());
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + r.first.size()), r.first);
    for (const std::string &a : r.absent)
      EXPECT_FALSE(has(all, a)) << a;
  }
}

TEST(KeywordEntry, LowerCasedNameAndTwoDigitSortText) {
  struct Row {
    Keyword keyword;
    size_t index;
    std::string_view label, sort;
  } rows[] = {
      {{TokenKind::While, std::nullopt}, 3, "while", "~03while"},
      {{TokenKind::ResourceString, std::nullopt}, 12, "resourcestring", "~12resourcestring"},
      {{TokenKind::Directive, DirectiveKeyword::NoDefault}, 5, "nodefault", "~05nodefault"},
      {{TokenKind::End, std::nullopt}, 120, "end", "~120end"},
  };
  for (const Row &r : rows) {
    CompletionEntry e = keyword_entry(r.keyword, r.index);
    EXPECT_EQ(e.label.view(), r.label);
    ASSERT_TRUE(e.sort_text);
    EXPECT_EQ(e.sort_text->view(), r.sort);
    EXPECT_EQ(e.kind, kKeywordKind);
  }
}

} // namespace
} // namespace kestrine::completion

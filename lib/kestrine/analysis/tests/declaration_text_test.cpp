// The declarations that documentation pages show, over a small package the parser reads:
// tests/fixtures/declarations (enumerations with and without values, a subrange, plain,
// indexed, generic and republished properties, and defaults of every spelling, one of them
// conditional).
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/db/unit_walks.h"
#include "kestrine/parser/parse_queries.h"

namespace kestrine::analysis {
namespace {
using types::SymId;

// The constructor writes all inputs (environment, open files, project, group) into the host, and
// each test then reads them through a snapshot. The project and file ids stay members because
// find() needs them for every lookup.
class DeclarationText : public ::testing::Test {
protected:
  DeclarationText() {
    db::Database &db = host.db();
    db::load_environment(db, env::CompilerVersion::Delphi12, env::Platform::Win32, db::StrMap{},
                         std::nullopt, false);
    db.set_open_files(db::OpenFiles{});
    types::SourceFileId dpk = *db.source_file_for_path("tests/fixtures/declarations/Decl.dpk");
    db::BuildConfiguration release{db::CompactText("Release"), types::Platform::Win32, {}};
    project = db.new_project(
        db::Project{db::CompactText("Decl"), dpk, dpk, db::FrameworkType::None, {release}});
    db.set_project_group(db::ProjectGroup{{project}});
    unit_file = *db.source_file_for_path("tests/fixtures/declarations/Declared.pas");
  }
  // A top-level declaration of the unit, or a member of one.
  SymId find(db::Database &db, std::string_view name, std::string_view member = {}) {
    // The lookup goes from file and project to the unit's info, module and unit, then scans the
    // declarations of its interface part. A name not found there gives the empty id returned at
    // the bottom, which an ASSERT_TRUE on the symbol turns into a failure.
    types::UnitInfoId info = db::unit_info_for_file(db, project, unit_file);
    types::UnitId unit = db.unit_module_data(db::unit_module_of(db, info)).unit;
    for (const auto &e : db.unit_data(db.unit_intf(unit)).decls)
      if (types::ascii_iequals(db::sym_name(db, e.sym), name)) {
        if (member.empty())
          return e.sym;
        // Members are reached through the type of the declared symbol; a type without a member
        // table gives the empty id. Index 0 picks the first entry under the name.
        const types::SymTable *members = db::ty_member_table(db, db.sym_ty(e.sym));
        return members ? members->get(member, 0) : SymId();
      }
    return {};
  }
  AnalysisHost host;
  types::ProjectId project;
  types::SourceFileId unit_file;
};

TEST_F(DeclarationText, PagesShowTheDeclarationAsWritten) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
  db::MemberMap type_relations, member_relations;
  DocRenderOptions docs;
  MetadataOptions options(docs, type_relations, member_relations, true);
  // An empty member asks for the top-level declaration itself. The rows pair related forms:
  // TBox.Content shows the type parameter T while TIntegerBox.Content shows Integer in its place,
  // and TDerived repeats the full Value and Items declarations expected of TBase. In Show, 2 * 3
  // has to appear as an expression, not as 6.
  struct Case {
    std::string_view name, member, declaration;
  } cases[] = {
      {"TLazyKind", "", "type TLazyKind = (lkNone, lkFunc, lkRecord, lkInterface)"},
      {"TLevel", "", "type TLevel = (lvLow = 1, lvMid, lvHigh = 10)"},
      {"TMiddle", "", "type TMiddle = lkFunc..lkRecord"},
      {"TBase", "Value", "property Value: Integer"},
      {"TBase", "Items", "property Items[Index: Integer]: string"},
      {"TBox", "Content", "property Content: T"},
      {"TDerived", "Value", "property Value: Integer"},
      {"TDerived", "Items", "property Items[Index: Integer]: string"},
      {"TIntegerBox", "Content", "property Content: Integer"},
      {"TNamed", "FName", "var FName: TName"},
      {"TNamed", "Caller", "function Caller: TCallback"},
      {"TNamed", "NameAt", "function NameAt(Index: Integer): TName"},
      {"TNamed", "Name", "property Name: TName"},
      {"TNamed", "Names", "property Names[Index: Integer]: TName"},
      {"Run", "",
       "procedure Run(const Done: TCallback; Again: TAction; const Who: TName; const Text: "
       "string)"},
      {"Show", "",
       "procedure Show(Kind: TLazyKind = lkRecord; Styles: TStyles = []; const Caption: string = "
       "'Say ''hi'' (* "
       "twice *)'; Count: Integer = 2 * 3)"},
      // A default holding a compiler directive shows its value, never the branch left out.
      {"Pick", "", "procedure Pick(Count: Integer = 2)"},
  };
  for (const Case &c : cases) {
    SymId sym = find(db, c.name, c.member);
    // An empty symbol ends the test before it reaches the builder, whereas a wrong declaration
    // lets the remaining rows run, so one run lists every mismatch.
    ASSERT_TRUE(sym) << c.name << "." << c.member;
    EXPECT_EQ(MetadataBuilder::item(options, db, sym, metadata_bits::kAll).declaration,
              c.declaration);
  }
}

TEST_F(DeclarationText, ParametersLinkTheAliasAndKeepTheDefaultsSpelling) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
  db::MemberMap type_relations, member_relations;
  DocRenderOptions docs;
  MetadataOptions options(docs, type_relations, member_relations, true);
  // A parameter's type is optional and may hold something other than a reference. Both cases give
  // "(none)", so a missing link shows as a readable mismatch instead of a null access.
  auto link_of = [](const ParameterMetadata &p) {
    const auto *ref = p.type ? std::get_if<MetadataTypeRef>(&p.type->value) : nullptr;
    return ref ? ref->link.id : std::string("(none)");
  };
  ItemMetadata run = MetadataBuilder::item(options, db, find(db, "Run"), metadata_bits::kAll);
  // The size is asserted first because the checks after it index up to element 3.
  ASSERT_EQ(run.parameters.size(), 4u);
  EXPECT_EQ(link_of(run.parameters[0]), "T:Declared.TCallback");
  EXPECT_EQ(link_of(run.parameters[1]), "T:Declared.TAction");
  EXPECT_EQ(link_of(run.parameters[2]), "T:Declared.TName");
  EXPECT_EQ(link_of(run.parameters[3]), "T:System.string"); // a keyword, not the alias before it
  // The Returns and Property value sections link the alias too.
  ItemMetadata caller =
      MetadataBuilder::item(options, db, find(db, "TNamed", "Caller"), metadata_bits::kAll);
  ASSERT_TRUE(caller.returns);
  EXPECT_EQ(caller.returns->link.id, "T:Declared.TCallback");
  // For an indexed property the element type is read from returns, the field that also holds a
  // function's result type.
  ItemMetadata names =
      MetadataBuilder::item(options, db, find(db, "TNamed", "Names"), metadata_bits::kAll);
  ASSERT_TRUE(names.returns);
  EXPECT_EQ(names.returns->link.id, "T:Declared.TName");
  for (std::string_view member : {"Name", "FDone"}) {
    ItemMetadata item =
        MetadataBuilder::item(options, db, find(db, "TNamed", member), metadata_bits::kAll);
    const auto *ref =
        item.value_type ? std::get_if<MetadataTypeRef>(&item.value_type->value) : nullptr;
    ASSERT_TRUE(ref) << member;
    EXPECT_EQ(ref->link.id, member == "Name" ? "T:Declared.TName" : "T:Declared.TCallback");
  }
  // Parameter 2, Caption, is left to the table of the first test, which spells out its quoted
  // default. The others show that defaults stay source text: 2 * 3 is not folded to 6.
  ItemMetadata show = MetadataBuilder::item(options, db, find(db, "Show"), metadata_bits::kAll);
  ASSERT_EQ(show.parameters.size(), 4u);
  EXPECT_EQ(show.parameters[0].default_value, "lkRecord");
  EXPECT_EQ(show.parameters[1].default_value, "[]");
  EXPECT_EQ(show.parameters[3].default_value, "2 * 3");
}

TEST_F(DeclarationText, HoverFormsKeepTheModelsDisplay) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
  // Hover text comes from SymDisplay and not from MetadataBuilder, so the two can differ for one
  // symbol. TLazyKind appears here with its unit name and as the range from first to last value,
  // where the page lists all four, and TBase.Value appears without its type.
  auto hover = [&](SymId sym) {
    return db::SymDisplay::for_sym(db, sym, db::kAllSymDisplayParts).text();
  };
  EXPECT_EQ(hover(find(db, "TLazyKind")), "type Declared.TLazyKind = lkNone..lkInterface");
  EXPECT_EQ(hover(find(db, "TBase", "Value")), "property Declared.TBase.Value");
}

} // namespace
} // namespace kestrine::analysis

// Outline, symbol search, navigation and the type hierarchy over a small package the
// parser reads: tests/fixtures/nav (a class hierarchy with interfaces, overloads, a
// record, an enumeration and a declaration pulled in from an include file).
#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/navigation.h"
#include "kestrine/analysis/outline.h"
#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/analysis/symbol_search.h"
#include "kestrine/analysis/type_hierarchy.h"
#include "kestrine/db/doc_id.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/unit_walks.h"
#include "kestrine/parser/parse_queries.h"
#include "fuzzy_match/fuzzy_matcher.h"

namespace kestrine::analysis {
namespace {

using types::SymId;

constexpr const char* kShapes = "tests/fixtures/nav/NavShapes.pas";

class NavFixture : public ::testing::Test {
protected:
  NavFixture() {
    install_unit_parser();
    db::Database& db = host.db();
    db::load_environment(db, env::CompilerVersion::Delphi12, env::Platform::Win32, db::StrMap{}, std::nullopt, false);
    db.set_open_files(db::OpenFiles{});
    types::SourceFileId dpk = *db.source_file_for_path("tests/fixtures/nav/Nav.dpk");
    db::BuildConfiguration release{db::CompactText("Release"), types::Platform::Win32, {}};
    project = db.new_project(db::Project{db::CompactText("Nav"), dpk, dpk, db::FrameworkType::None, {release}});
    db.set_project_group(db::ProjectGroup{{project}});
    shapes = *db.source_file_for_path(kShapes);
  }

  types::UnitId full_unit(db::Database& db) {
    types::UnitInfoId info = db::unit_info_for_file(db, project, shapes);
    return db.unit_module_data(db::unit_module_of(db, info)).unit;
  }
  // A top-level type of the unit, or a member of one ("TA.Run").
  SymId find(db::Database& db, std::string_view type, std::string_view member = {}) {
    types::UnitId unit = full_unit(db);
    for (const auto& e : db.unit_data(db.unit_intf(unit)).decls)
      if (types::ascii_iequals(db::sym_name(db, e.sym), type)) {
        if (member.empty())
          return e.sym;
        const types::SymTable* members = db::ty_member_table(db, db.sym_ty(e.sym));
        return members ? members->get(member, 0) : SymId();
      }
    return {};
  }
  SymRef ref_of(db::Database& db, SymId sym) {
    std::optional<NavigationItem> item = type_hierarchy::symbol_item(db, sym);
    EXPECT_TRUE(item.has_value());
    return item ? SymRef{item->unit_info, item->key} : SymRef{};
  }
  static std::vector<std::string> names(const std::vector<NavigationItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
      out.push_back(i.name.str());
    return out;
  }

  AnalysisHost host;
  types::ProjectId project;
  types::SourceFileId shapes;
};

using Names = std::vector<std::string>;

TEST_F(NavFixture, Supertypes) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  struct Case {
    std::string type, member;
    Names expected;
  } cases[] = {
      {"TB", "", {"TA", "IX", "IY"}},     // base first, then the interfaces in order
      {"TA", "", {}},                     // TObject has no symbol here (no System source): dropped
      {"TKind", "", {}},                  // no object definition and no parent type
      {"TB", "Run", {"TA.Run", "IX.Run"}}, // overridden member, then the interface member
      {"TB", "Stop", {"IY.Stop"}},
      {"TA", "Plain", {}},
  };
  for (const Case& c : cases) {
    SymId sym = find(db, c.type, c.member);
    ASSERT_TRUE(sym) << c.type << "." << c.member;
    EXPECT_EQ(names(type_hierarchy::supertypes(db, ref_of(db, sym))), c.expected) << c.type << "." << c.member;
  }
}

TEST_F(NavFixture, SubtypesAreSortedIgnoringCase) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  types::PackageId package = db.project_package(project);
  EXPECT_EQ(names(type_hierarchy::subtypes(db, ref_of(db, find(db, "TB")), package)),
            (Names{"TAlpha", "tbeta", "Tbx"}));
  EXPECT_EQ(names(type_hierarchy::subtypes(db, ref_of(db, find(db, "TA")), package)), (Names{"TB"}));
  EXPECT_EQ(names(type_hierarchy::subtypes(db, ref_of(db, find(db, "IX", "Run")), package)), (Names{"TB.Run"}));
  // Relations are those of the given package: the global package records none of these.
  EXPECT_TRUE(type_hierarchy::subtypes(db, ref_of(db, find(db, "TB")), db::global_package(db)).empty());
}

TEST_F(NavFixture, Implementations) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  types::PackageId package = db.project_package(project);
  struct Case {
    std::string type, member;
    Names expected;
  } cases[] = {
      {"TRec", "", {"TRec"}},              // a record answers itself
      {"TA", "Paint", {"TB.Paint"}},       // abstract: the overriding methods only
      {"TA", "Run", {"TA.Run", "TB.Run"}}, // virtual: itself first
      {"TA", "Plain", {"TA.Plain"}},       // static: itself
      {"IY", "Stop", {"TB.Stop"}},         // interface member: its implementations
  };
  for (const Case& c : cases) {
    SymId sym = find(db, c.type, c.member);
    ASSERT_TRUE(sym) << c.type << "." << c.member;
    EXPECT_EQ(names(type_hierarchy::implementations(db, ref_of(db, sym), package)), c.expected)
        << c.type << "." << c.member;
  }
}

TEST_F(NavFixture, SymbolRefRoundTripAndMalformedTexts) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  SymId run = find(db, "TB", "Run");
  SymRef ref = ref_of(db, run);
  std::string text = format_symbol_ref(db, ref.unit_info, ref.key);
  EXPECT_EQ(text, "Nav:NavShapes|NavShapes.TB.Run");
  std::optional<SymRef> back = parse_symbol_ref(db, text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(find_symbol_by_key(db, *back), run);
  EXPECT_EQ(find_symbol_by_key(db, {ref.unit_info, db.intern_sym_key(db::CompactText("NavShapes.TB.Gone"))}), SymId());
  // A key keeps every further "|" and ":".
  std::optional<SymRef> odd = parse_symbol_ref(db, "nav:NavShapes|K|L:M");
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(db.sym_key_data(odd->key).view(), "K|L:M");
  for (std::string_view bad : {"NavShapes|K", "Nav:NavShapes", "NoSuchProject:NavShapes|K", "Nav_:NavShapes|K"})
    EXPECT_EQ(parse_symbol_ref(db, bad), std::nullopt) << bad;
  // "__GLOBAL" in any letter case names the global package.
  std::optional<SymRef> global = parse_symbol_ref(db, "__gLoBaL:Whatever|K");
  if (global) {
    EXPECT_EQ(db.unit_info_data(global->unit_info).package, db::global_package(db));
  }
}

TEST_F(NavFixture, ContainingDeclaration) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  struct Case {
    uint32_t line, column;
    std::optional<uint32_t> start_line; // of the answer's range, 0-based
  } cases[] = {
      {16, 4, 16},  // on "procedure" of TA.Run: Run's declaration
      {16, 14, 14}, // on the name Run: the declaration of its container TA
      {16, 17, 14}, // the name's end column still counts
      {16, 18, 16}, // one column past the name's end: Run itself
      {2, 0, 0},    // a blank line outside every declaration: the unit (not the included routine)
      {500, 0, std::nullopt}, // beyond the file
  };
  // The included routine's declaration spans lines 0-2 of the include file; line 2 of
  // the unit's own file is not inside it.
  types::UnitId unit = full_unit(db);
  SymId inc = db.unit_data(db.unit_intf(unit)).decls.get("Included", 0);
  ASSERT_TRUE(inc);
  std::optional<db::LocRef> ref = db.unit_data(unit).decl_locations.find(inc);
  ASSERT_TRUE(ref && ref->first);
  DbLineMaps lines(db);
  DeclLocation decl = db::resolve_loc(db.unit_data(unit).decl_locations.get(ref->first), *db.unit_source_map(unit), lines);
  EXPECT_NE(decl.file, shapes);
  EXPECT_EQ(decl.range.start.line, 0u);
  EXPECT_EQ(decl.range.end.line, 2u);
  for (const Case& c : cases) {
    std::optional<DeclLocation> got = enclosing_declaration(db, {project, shapes, c.line, c.column});
    ASSERT_EQ(got.has_value(), c.start_line.has_value()) << c.line << ":" << c.column;
    if (got) {
      EXPECT_EQ(got->range.start.line, *c.start_line) << c.line << ":" << c.column;
      EXPECT_EQ(got->file, shapes) << c.line << ":" << c.column;
    }
  }
}


TEST_F(NavFixture, OutlineOrdersTopLevelAndKeepsImplementations) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  std::vector<OutlineItem> top = outline::document_outline(db, project, shapes);
  Names got;
  for (const OutlineItem& i : top)
    got.push_back(i.name.str());
  EXPECT_EQ(got, (Names{"unit NavShapes", "interface section", "IX", "IY", "TA", "TB", "tbeta", "TAlpha", "Tbx",
                        "TRec", "TKind", "implementation section", "Included"}));
  for (size_t i = 1; i < top.size(); ++i) {
    const LineCol &p = top[i - 1].location.range.start, &q = top[i].location.range.start;
    EXPECT_TRUE(p.line < q.line || (p.line == q.line && p.column <= q.column)) << top[i].name.view();
  }
  auto ta = std::find_if(top.begin(), top.end(), [](const OutlineItem& i) { return i.name.view() == "TA"; });
  ASSERT_NE(ta, top.end());
  Names members, details;
  for (const OutlineItem& m : ta->children) {
    members.push_back(m.name.str());
    if (m.name.view() == "Add")
      details.push_back(m.detail->str());
  }
  EXPECT_EQ(members, (Names{"Run", "Paint", "Plain", "Add", "Add", "Add"}));
  // The overload chain runs from the last declaration back: appended in source order.
  ASSERT_EQ(details.size(), 3u); // Integer shows by structure: no System unit here
  EXPECT_EQ(details[1], "(A: UnicodeString)");
  EXPECT_EQ(details[2], "(A: Double)");
  const OutlineItem& run = ta->children[0];
  EXPECT_EQ(run.location.range.start.line, 50u);     // the body in the implementation
  EXPECT_EQ(run.selection_range().range.start.line, 16u); // the heading in the class
  const OutlineItem& paint = ta->children[1];         // abstract: no body
  EXPECT_FALSE(paint.declaration.file);
  EXPECT_EQ(paint.selection_range().range.start.line, 17u);
  // Enumeration members are listed under their type only (the unit-level names of an
  // unscoped enumeration are left out of the top level).
  auto kind = std::find_if(top.begin(), top.end(), [](const OutlineItem& i) { return i.name.view() == "TKind"; });
  ASSERT_NE(kind, top.end());
  EXPECT_EQ(kind->children.size(), 2u);
}

TEST_F(NavFixture, StructureListsNamedRegionsLastAndFlat) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  std::vector<StructureItem> top = structure::file_structure(db, project, shapes);
  size_t first_named = top.size();
  for (size_t i = 0; i < top.size(); ++i)
    if (top[i].kind == kStructureNamedKind) {
      first_named = std::min(first_named, i);
      EXPECT_EQ(top[i].visibility, 4);
      EXPECT_TRUE(top[i].children.empty());
      EXPECT_FALSE(top[i].documentation_id.has_value());
    } else {
      EXPECT_EQ(first_named, top.size()) << "symbol after a named region: " << top[i].name.view();
    }
  ASSERT_LT(first_named, top.size());
  EXPECT_EQ(top[first_named].name.view(), "unit NavShapes");
  auto ta = std::find_if(top.begin(), top.end(), [](const StructureItem& i) { return i.name.view() == "TA"; });
  ASSERT_NE(ta, top.end());
  EXPECT_EQ(ta->documentation_id->view(), "T:NavShapes.TA");
  const StructureItem& run = ta->children[0];
  EXPECT_EQ(run.declaration.range.start.line, 16u);
  EXPECT_EQ(run.implementation.range.start.line, 50u);
  EXPECT_FALSE(run.is_overload);
  EXPECT_TRUE(ta->children[3].is_overload);
}

TEST_F(NavFixture, ProgramOutlineHoldsItsDeclarations) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  types::SourceFileId dpk = *db.source_file_for_path("tests/fixtures/nav/Nav.dpk");
  std::vector<OutlineItem> top = outline::document_outline(db, project, dpk);
  ASSERT_EQ(top.size(), 1u); // the package's own symbol, no named regions
  EXPECT_EQ(top[0].name.view(), "Nav");
  EXPECT_EQ(top[0].tag, OutlineItemTag::Symbol);
}

TEST_F(NavFixture, WorkspaceSymbolsOfTheProject) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  auto found = symbols::workspace_symbols(db, {project, "tal", 256}, nullptr);
  ASSERT_TRUE(found.has_value());
  ASSERT_FALSE(found->empty());
  EXPECT_EQ((*found)[0].name.view(), "TAlpha");
  std::atomic<bool> stop{true};
  EXPECT_EQ(symbols::workspace_symbols(db, {project, "tal", 256}, &stop), std::nullopt);
  // The snapshot entry: a value (not a cancellation) of none for a set flag.
  auto entry = workspace_symbols(a, {project, "tal", 256}, &stop);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(*entry, std::nullopt);
}

TEST_F(NavFixture, MetadataKindsTitlesAndRelations) {
  Analysis a = host.snapshot();
  db::Database& db = a.db();
  types::UnitId unit = full_unit(db);
  db::MemberMap type_relations, member_relations;
  db::walk_symbols_editor_members(db, unit, type_relations);
  db::walk_symbols_editor(db, unit, member_relations);
  DocRenderOptions docs;
  MetadataOptions options(docs, type_relations, member_relations, true);
  struct Case {
    std::string type, member;
    MetadataItemKind kind;
    std::string title;
  } cases[] = {
      {"TA", "", 5, "TA Class"},       {"IX", "", 8, "IX Interface"},  {"TRec", "", 6, "TRec Record"},
      {"TKind", "", 12, "TKind Enumeration"}, {"TA", "Run", 25, "TA.Run Method"},
      {"TRec", "X", 20, "TRec.X Field"}, {"Included", "", 18, "Included Method"},
  };
  for (const Case& c : cases) {
    SymId sym = find(db, c.type, c.member);
    ASSERT_TRUE(sym) << c.type << "." << c.member;
    SymbolMetadata m = MetadataBuilder::symbol_metadata(options, db, sym, metadata_bits::kAll);
    EXPECT_EQ(m.item.kind, c.kind) << c.title;
    EXPECT_EQ(m.title, c.title);
    EXPECT_EQ(m.unit->name, "NavShapes") << c.title;
    EXPECT_EQ(m.package->name, "Nav") << c.title;
  }
  SymbolMetadata tb = MetadataBuilder::symbol_metadata(options, db, find(db, "TB"), metadata_bits::kAll);
  ASSERT_FALSE(tb.relations.ancestors.empty());
  EXPECT_EQ(tb.relations.ancestors[0].full_name, "NavShapes.TA");
  ASSERT_EQ(tb.relations.interfaces.size(), 2u);
  EXPECT_EQ(tb.relations.interfaces[1].id, "T:NavShapes.IY");
  std::vector<std::string> derived;
  for (const MetadataLink& l : tb.relations.derived_types)
    derived.push_back(l.full_name);
  EXPECT_EQ(derived, (Names{"NavShapes.TAlpha", "NavShapes.Tbx", "NavShapes.tbeta"})); // byte order
  // Members of a class: its own, with the overload chain after each declared symbol.
  SymbolMetadata ta = MetadataBuilder::symbol_metadata(options, db, find(db, "TA"), metadata_bits::kAll);
  EXPECT_EQ(ta.members.size(), 6u);
  SymbolMetadata run = MetadataBuilder::symbol_metadata(options, db, find(db, "TB", "Run"), metadata_bits::kAll);
  ASSERT_TRUE(run.relations.overrides.has_value());
  EXPECT_EQ(run.relations.overrides->full_name, "NavShapes.TA.Run");
  ASSERT_EQ(run.relations.implements.size(), 1u);
  EXPECT_EQ(run.relations.implements[0].full_name, "NavShapes.IX.Run");
  EXPECT_EQ(run.containers.size(), 1u);
  // An overloaded method with three overloads: the group key, the chain's last first.
  SymId add = find(db, "TA", "Add");
  SymbolMetadata group = MetadataBuilder::symbol_metadata(options, db, add, metadata_bits::kAll);
  EXPECT_EQ(group.item.documentation_id, "NavShapes.TA.Add");
  ASSERT_EQ(group.overloads.size(), 3u);
  EXPECT_EQ(group.overloads.back().item.documentation_id, db::documentation_id(db, add));
  SymbolMetadata single = MetadataBuilder::symbol_metadata(options, db, add, metadata_bits::kAll & ~metadata_bits::kOverloads);
  EXPECT_TRUE(single.overloads.empty());
  EXPECT_EQ(single.item.documentation_id, db::documentation_id(db, add));
  EXPECT_EQ(metadata::signature_name(db, find(db, "TA")), "TA");
  // The unit's own symbol has its package but no unit entry.
  SymbolMetadata u = MetadataBuilder::symbol_metadata(options, db, db.unit_data(unit).sym, metadata_bits::kAll);
  EXPECT_EQ(u.item.kind, 4);
  EXPECT_FALSE(u.unit.has_value());
  EXPECT_TRUE(u.package.has_value());
  // With the implementation section, every declaration is listed once.
  std::set<std::string> ids;
  for (const MemberMetadata& m : u.members)
    EXPECT_TRUE(ids.insert(m.item.documentation_id).second) << m.item.documentation_id;
  EXPECT_TRUE(ids.contains("T:NavShapes.TA"));
}

} // namespace
} // namespace kestrine::analysis

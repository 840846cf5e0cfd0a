// Outline, symbol search, navigation, the requests at a cursor and the type hierarchy
// over a small package the parser reads: tests/fixtures/nav (a class hierarchy with
// interfaces, overloads, a record, an enumeration, a declaration pulled in from an
// include file, and a method body that uses them).
#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/cursor_requests.h"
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
#include "kestrine/completion/completion.h"
#include "fuzzy_match/fuzzy_matcher.h"

namespace kestrine::analysis {
namespace {

using types::SymId;

constexpr const char *kShapes = "tests/fixtures/nav/NavShapes.pas";

class NavFixture : public ::testing::Test {
protected:
  NavFixture() {
    db::Database &db = host.db();
    db::load_environment(db, env::CompilerVersion::Delphi12, env::Platform::Win32, db::StrMap{},
                         std::nullopt, false);
    db.set_open_files(db::OpenFiles{});
    types::SourceFileId dpk = *db.source_file_for_path("tests/fixtures/nav/Nav.dpk");
    db::BuildConfiguration release{db::CompactText("Release"), types::Platform::Win32, {}};
    project = db.new_project(
        db::Project{db::CompactText("Nav"), dpk, dpk, db::FrameworkType::None, {release}});
    db.set_project_group(db::ProjectGroup{{project}});
    shapes = *db.source_file_for_path(kShapes);
  }

  types::UnitId full_unit(db::Database &db) {
    types::UnitInfoId info = db::unit_info_for_file(db, project, shapes);
    return db.unit_module_data(db::unit_module_of(db, info)).unit;
  }
  // A top-level type of the unit, or a member of one ("TA.Run").
  SymId find(db::Database &db, std::string_view type, std::string_view member = {}) {
    types::UnitId unit = full_unit(db);
    for (const auto &e : db.unit_data(db.unit_intf(unit)).decls)
      if (types::ascii_iequals(db::sym_name(db, e.sym), type)) {
        if (member.empty())
          return e.sym;
        const types::SymTable *members = db::ty_member_table(db, db.sym_ty(e.sym));
        return members ? members->get(member, 0) : SymId();
      }
    return {};
  }
  SymRef ref_of(db::Database &db, SymId sym) {
    std::optional<NavigationItem> item = type_hierarchy::symbol_item(db, sym);
    EXPECT_TRUE(item.has_value());
    return item ? SymRef{item->unit_info, item->key} : SymRef{};
  }
  static std::vector<std::string> names(const std::vector<NavigationItem> &items) {
    std::vector<std::string> out;
    for (const auto &i : items)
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
  db::Database &db = a.db();
  struct Case {
    std::string type, member;
    Names expected;
  } cases[] = {
      {"TB", "", {"TA", "IX", "IY"}},      // base first, then the interfaces in order
      {"TA", "", {}},                      // TObject has no symbol here (no System source): dropped
      {"TKind", "", {}},                   // no object definition and no parent type
      {"TB", "Run", {"TA.Run", "IX.Run"}}, // overridden member, then the interface member
      {"TB", "Stop", {"IY.Stop"}},
      {"TA", "Plain", {}},
  };
  for (const Case &c : cases) {
    SymId sym = find(db, c.type, c.member);
    ASSERT_TRUE(sym) << c.type << "." << c.member;
    EXPECT_EQ(names(type_hierarchy::supertypes(db, ref_of(db, sym))), c.expected)
        << c.type << "." << c.member;
  }
}

TEST_F(NavFixture, SubtypesAreSortedIgnoringCase) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
  types::PackageId package = db.project_package(project);
  EXPECT_EQ(names(type_hierarchy::subtypes(db, ref_of(db, find(db, "TB")), package)),
            (Names{"TAlpha", "tbeta", "Tbx"}));
  EXPECT_EQ(names(type_hierarchy::subtypes(db, ref_of(db, find(db, "TA")), package)),
            (Names{"TB"}));
  EXPECT_EQ(names(type_hierarchy::subtypes(db, ref_of(db, find(db, "IX", "Run")), package)),
            (Names{"TB.Run"}));
  // Relations are those of the given package: the global package records none of these.
  EXPECT_TRUE(
      type_hierarchy::subtypes(db, ref_of(db, find(db, "TB")), db::global_package(db)).empty());
}

TEST_F(NavFixture, Implementations) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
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
  for (const Case &c : cases) {
    SymId sym = find(db, c.type, c.member);
    ASSERT_TRUE(sym) << c.type << "." << c.member;
    EXPECT_EQ(names(type_hierarchy::implementations(db, ref_of(db, sym), package)), c.expected)
        << c.type << "." << c.member;
  }
}

TEST_F(NavFixture, SymbolRefRoundTripAndMalformedTexts) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
  SymId run = find(db, "TB", "Run");
  SymRef ref = ref_of(db, run);
  std::string text = format_symbol_ref(db, ref.unit_info, ref.key);
  EXPECT_EQ(text, "Nav:NavShapes|NavShapes.TB.Run");
  std::optional<SymRef> back = parse_symbol_ref(db, text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(find_symbol_by_key(db, *back), run);
  EXPECT_EQ(find_symbol_by_key(
                db, {ref.unit_info, db.intern_sym_key(db::CompactText("NavShapes.TB.Gone"))}),
            SymId());
  // A key keeps every further "|" and ":".
  std::optional<SymRef> odd = parse_symbol_ref(db, "nav:NavShapes|K|L:M");
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(db.sym_key_data(odd->key).view(), "K|L:M");
  for (std::string_view bad :
       {"NavShapes|K", "Nav:NavShapes", "NoSuchProject:NavShapes|K", "Nav_:NavShapes|K"})
    EXPECT_EQ(parse_symbol_ref(db, bad), std::nullopt) << bad;
  // "__GLOBAL" in any letter case names the global package.
  std::optional<SymRef> global = parse_symbol_ref(db, "__gLoBaL:Whatever|K");
  if (global) {
    EXPECT_EQ(db.unit_info_data(global->unit_info).package, db::global_package(db));
  }
}

TEST_F(NavFixture, ContainingDeclaration) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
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
  DeclLocation decl = db::resolve_loc(db.unit_data(unit).decl_locations.get(ref->first),
                                      *db.unit_source_map(unit), lines);
  EXPECT_NE(decl.file, shapes);
  EXPECT_EQ(decl.range.start.line, 0u);
  EXPECT_EQ(decl.range.end.line, 2u);
  for (const Case &c : cases) {
    std::optional<DeclLocation> got =
        enclosing_declaration(db, {project, shapes, c.line, c.column});
    ASSERT_EQ(got.has_value(), c.start_line.has_value()) << c.line << ":" << c.column;
    if (got) {
      EXPECT_EQ(got->range.start.line, *c.start_line) << c.line << ":" << c.column;
      EXPECT_EQ(got->file, shapes) << c.line << ":" << c.column;
    }
  }
}

TEST_F(NavFixture, OutlineOrdersTopLevelAndKeepsImplementations) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
  std::vector<OutlineItem> top = outline::document_outline(db, project, shapes);
  Names got;
  for (const OutlineItem &i : top)
    got.push_back(i.name.str());
  EXPECT_EQ(got, (Names{"unit NavShapes", "interface section", "IX", "IY", "TA", "TB", "tbeta",
                        "TAlpha", "Tbx", "TRec", "TKind", "implementation section", "Included"}));
  for (size_t i = 1; i < top.size(); ++i) {
    const LineCol &p = top[i - 1].location.range.start, &q = top[i].location.range.start;
    EXPECT_TRUE(p.line < q.line || (p.line == q.line && p.column <= q.column))
        << top[i].name.view();
  }
  auto ta = std::find_if(top.begin(), top.end(),
                         [](const OutlineItem &i) { return i.name.view() == "TA"; });
  ASSERT_NE(ta, top.end());
  Names members, details;
  for (const OutlineItem &m : ta->children) {
    members.push_back(m.name.str());
    if (m.name.view() == "Add")
      details.push_back(m.detail->str());
  }
  EXPECT_EQ(members, (Names{"Run", "Paint", "Plain", "Add", "Add", "Add"}));
  // The overload chain runs from the last declaration back: appended in source order.
  ASSERT_EQ(details.size(), 3u);
  // System has no source here: its built-in types show by their names all the same.
  EXPECT_EQ(details[0], "(A: Integer)");
  EXPECT_EQ(details[1], "(A: string)");
  EXPECT_EQ(details[2], "(A: Double)");
  const OutlineItem &run = ta->children[0];
  EXPECT_EQ(run.location.range.start.line, 50u);          // the body in the implementation
  EXPECT_EQ(run.selection_range().range.start.line, 16u); // the heading in the class
  const OutlineItem &paint = ta->children[1];             // abstract: no body
  EXPECT_FALSE(paint.declaration.file);
  EXPECT_EQ(paint.selection_range().range.start.line, 17u);
  // Enumeration members are listed under their type only (the unit-level names of an
  // unscoped enumeration are left out of the top level).
  auto kind = std::find_if(top.begin(), top.end(),
                           [](const OutlineItem &i) { return i.name.view() == "TKind"; });
  ASSERT_NE(kind, top.end());
  EXPECT_EQ(kind->children.size(), 2u);
}

TEST_F(NavFixture, StructureListsNamedRegionsLastAndFlat) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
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
  auto ta = std::find_if(top.begin(), top.end(),
                         [](const StructureItem &i) { return i.name.view() == "TA"; });
  ASSERT_NE(ta, top.end());
  EXPECT_EQ(ta->documentation_id->view(), "T:NavShapes.TA");
  const StructureItem &run = ta->children[0];
  EXPECT_EQ(run.declaration.range.start.line, 16u);
  EXPECT_EQ(run.implementation.range.start.line, 50u);
  EXPECT_FALSE(run.is_overload);
  EXPECT_TRUE(ta->children[3].is_overload);
  // As in the outline, enumeration members only under their type.
  auto kind = std::find_if(top.begin(), top.end(),
                           [](const StructureItem &i) { return i.name.view() == "TKind"; });
  ASSERT_NE(kind, top.end());
  EXPECT_EQ(kind->children.size(), 2u);
  for (const StructureItem &child : kind->children)
    EXPECT_EQ(std::count_if(top.begin(), top.end(),
                            [&](const StructureItem &i) { return i.name == child.name; }),
              0)
        << child.name.view();
}

TEST_F(NavFixture, ProgramOutlineHoldsItsDeclarations) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
  types::SourceFileId dpk = *db.source_file_for_path("tests/fixtures/nav/Nav.dpk");
  std::vector<OutlineItem> top = outline::document_outline(db, project, dpk);
  ASSERT_EQ(top.size(), 1u); // the package's own symbol, no named regions
  EXPECT_EQ(top[0].name.view(), "Nav");
  EXPECT_EQ(top[0].tag, OutlineItemTag::Symbol);
}

TEST_F(NavFixture, WorkspaceSymbolsOfTheProject) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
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
  db::Database &db = a.db();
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
      {"TA", "", 5, "TA Class"},
      {"IX", "", 8, "IX Interface"},
      {"TRec", "", 6, "TRec Record"},
      {"TKind", "", 12, "TKind Enumeration"},
      {"TA", "Run", 25, "TA.Run Method"},
      {"TRec", "X", 20, "TRec.X Field"},
      {"Included", "", 18, "Included Method"},
  };
  for (const Case &c : cases) {
    SymId sym = find(db, c.type, c.member);
    ASSERT_TRUE(sym) << c.type << "." << c.member;
    SymbolMetadata m = MetadataBuilder::symbol_metadata(options, db, sym, metadata_bits::kAll);
    EXPECT_EQ(m.item.kind, c.kind) << c.title;
    EXPECT_EQ(m.title, c.title);
    EXPECT_EQ(m.unit->name, "NavShapes") << c.title;
    EXPECT_EQ(m.package->name, "Nav") << c.title;
  }
  SymbolMetadata tb =
      MetadataBuilder::symbol_metadata(options, db, find(db, "TB"), metadata_bits::kAll);
  ASSERT_FALSE(tb.relations.ancestors.empty());
  EXPECT_EQ(tb.relations.ancestors[0].full_name, "NavShapes.TA");
  ASSERT_EQ(tb.relations.interfaces.size(), 2u);
  EXPECT_EQ(tb.relations.interfaces[1].id, "T:NavShapes.IY");
  std::vector<std::string> derived;
  for (const MetadataLink &l : tb.relations.derived_types)
    derived.push_back(l.full_name);
  EXPECT_EQ(derived, (Names{"NavShapes.TAlpha", "NavShapes.Tbx", "NavShapes.tbeta"})); // byte order
  // Members of a class: its own, with the overload chain after each declared symbol.
  SymbolMetadata ta =
      MetadataBuilder::symbol_metadata(options, db, find(db, "TA"), metadata_bits::kAll);
  EXPECT_EQ(ta.members.size(), 6u);
  SymbolMetadata run =
      MetadataBuilder::symbol_metadata(options, db, find(db, "TB", "Run"), metadata_bits::kAll);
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
  SymbolMetadata single = MetadataBuilder::symbol_metadata(
      options, db, add, metadata_bits::kAll & ~metadata_bits::kOverloads);
  EXPECT_TRUE(single.overloads.empty());
  EXPECT_EQ(single.item.documentation_id, db::documentation_id(db, add));
  EXPECT_EQ(metadata::signature_name(db, find(db, "TA")), "TA");
  // The unit's own symbol has its package but no unit entry.
  SymbolMetadata u =
      MetadataBuilder::symbol_metadata(options, db, db.unit_data(unit).sym, metadata_bits::kAll);
  EXPECT_EQ(u.item.kind, 4);
  EXPECT_FALSE(u.unit.has_value());
  EXPECT_TRUE(u.package.has_value());
  // With the implementation section, every declaration is listed once.
  std::set<std::string> ids;
  for (const MemberMetadata &m : u.members)
    EXPECT_TRUE(ids.insert(m.item.documentation_id).second) << m.item.documentation_id;
  EXPECT_TRUE(ids.contains("T:NavShapes.TA"));
}

// ---- Requests at a cursor ----

// The requests as the language server asks them: the cursor is set on the host, the
// snapshot taken and dropped inside the cursor's scope.
class CursorRequests : public NavFixture {
protected:
  // `request(analysis, position)` with the cursor at `offset` of NavShapes.pas in `mode`.
  template <class F> auto at_offset(db::KibitzMode mode, uint32_t offset, F &&request) {
    types::UnitInfoId info;
    {
      Analysis a = host.snapshot();
      info = db::unit_info_for_file(a.db(), project, shapes);
    }
    db::KibitzScope cursor(host.db(), {mode, info, {SourceFile{shapes.as_u32()}, offset}});
    Analysis a = host.snapshot();
    return request(a, OffsetPosition{project, shapes, offset});
  }
  // The same at (line, column), both 0-based.
  template <class F> auto at(db::KibitzMode mode, uint32_t line, uint32_t column, F &&request) {
    uint32_t offset;
    {
      Analysis a = host.snapshot();
      offset = a.file_offset({project, shapes, line, column})->offset;
    }
    return at_offset(mode, offset, std::forward<F>(request));
  }
  // No cursor is left, and the unit parses plainly again.
  void expect_plain_again() {
    EXPECT_FALSE(host.db().kibitz().has_value());
    Analysis a = host.snapshot();
    EXPECT_TRUE(find(a.db(), "TA", "Plain"));
  }

  static constexpr auto kDefinition = [](Analysis &a, const OffsetPosition &p) {
    return a.definition(p);
  };
  static constexpr auto kItem = [](Analysis &a, const OffsetPosition &p) {
    return a.prepare_type_hierarchy(p);
  };
};

// Cursor positions stand just after a name, where the parse meets them. Lines of
// NavShapes.pas, 0-based: 80 "  R: TRec;", 82 "  R.X := 1;", 83 "  Plain;",
// 84 "  Included(1, 2);" (in TB.Stop), 50 "procedure TA.Run;", 78 "procedure TB.Stop;".
TEST_F(CursorRequests, DefinitionGoesToTheDeclaration) {
  struct Case {
    uint32_t line, column;
    std::optional<uint32_t> declared_line; // of the selection range; none: no target
    bool in_include = false;
  } cases[] = {
      {83, 7, 18},          // a call of an inherited method: TA.Plain in the class
      {82, 5, 41},          // a field through a local: TRec.X
      {80, 9, 40},          // a type of a local: TRec
      {82, 3, 80},          // a use of a local: its declaration in the routine
      {84, 10, 0, true},    // a routine declared in the include file
      {24, 15, 14},         // a base class in the interface part: TA
      {24, 4, 24},          // a class name at its declaration: itself
      {50, 12, 14},         // the class part of a method heading: TA
      {50, 16, 16},         // the method of a heading: its declaration in the class
      {2, 0, std::nullopt}, // a comment: nothing at the cursor
  };
  for (const Case &c : cases) {
    std::vector<DefinitionTarget> got =
        at(db::KibitzMode::Definition, c.line, c.column, kDefinition);
    ASSERT_EQ(got.size(), c.declared_line ? 1u : 0u) << c.line << ":" << c.column;
    if (got.empty())
      continue;
    const db::ResolvedLoc &loc = got[0].location;
    EXPECT_EQ(loc.selection_range.start.line, *c.declared_line) << c.line << ":" << c.column;
    EXPECT_EQ(loc.file == shapes, !c.in_include) << c.line << ":" << c.column;
    EXPECT_TRUE(loc.file) << c.line << ":" << c.column;
  }
  EXPECT_EQ(at(db::KibitzMode::Definition, 83, 7, kDefinition)[0].display, "procedure TA.Plain");
  // The parse never meets a cursor past the end of the file.
  uint32_t past_end;
  {
    Analysis a = host.snapshot();
    past_end = static_cast<uint32_t>(a.db().source_file_text(shapes).size()) + 10;
  }
  EXPECT_TRUE(at_offset(db::KibitzMode::Definition, past_end, kDefinition).empty());
  expect_plain_again();
}

TEST_F(CursorRequests, TypeDefinitionGoesToTheType) {
  struct Case {
    uint32_t line, column;
    std::optional<uint32_t> declared_line; // of the type's name; none: no target
  } cases[] = {
      {82, 3, 40},           // a local of a record type: TRec
      {80, 3, 40},           // the local at its declaration
      {83, 7, std::nullopt}, // a procedure has no result type
      {24, 15, 14},          // a type is its own type: TA
  };
  for (const Case &c : cases) {
    std::vector<DefinitionTarget> got =
        at(db::KibitzMode::TypeDefinition, c.line, c.column, kDefinition);
    ASSERT_EQ(got.size(), c.declared_line ? 1u : 0u) << c.line << ":" << c.column;
    if (!got.empty()) {
      EXPECT_EQ(got[0].location.selection_range.start.line, *c.declared_line)
          << c.line << ":" << c.column;
    }
  }
  expect_plain_again();
}

TEST_F(CursorRequests, TypeHierarchyItemOnlyInItsMode) {
  struct Case {
    db::KibitzMode mode;
    uint32_t line, column;
    std::optional<std::string> name; // of the item; none: no item
  } cases[] = {
      {db::KibitzMode::TypeHierarchy, 78, 12, "TB"},   // a class named in a method heading
      {db::KibitzMode::TypeHierarchy, 24, 4, "TB"},    // a class name at its declaration
      {db::KibitzMode::TypeHierarchy, 24, 19, "IX"},   // an interface it lists
      {db::KibitzMode::TypeHierarchy, 80, 9, "TRec"},  // a record type used by a local
      {db::KibitzMode::TypeHierarchy, 83, 7, "Plain"}, // a method call
      {db::KibitzMode::TypeHierarchy, 2, 0, std::nullopt},
      {db::KibitzMode::Definition, 78, 12, std::nullopt}, // a Definitions target
      {db::KibitzMode::Hover, 78, 12, std::nullopt},      // a Hover target
  };
  for (const Case &c : cases) {
    std::optional<NavigationItem> got = at(c.mode, c.line, c.column, kItem);
    ASSERT_EQ(got.has_value(), c.name.has_value()) << c.line << ":" << c.column;
    if (got) {
      EXPECT_EQ(got->name.view(), *c.name);
    }
  }
  // The item's reference finds the symbol again in a plain parse.
  std::optional<NavigationItem> tb = at(db::KibitzMode::TypeHierarchy, 78, 12, kItem);
  ASSERT_TRUE(tb.has_value());
  EXPECT_EQ(tb->location.selection_range.start.line, 24u);
  {
    Analysis a = host.snapshot();
    EXPECT_EQ(find_symbol_by_key(a.db(), {tb->unit_info, tb->key}), find(a.db(), "TB"));
  }
  // A definition in TypeHierarchy mode is no definition.
  EXPECT_TRUE(at(db::KibitzMode::TypeHierarchy, 78, 12, kDefinition).empty());
}

TEST_F(CursorRequests, CompletionListsSymbolsBeforeKeywords) {
  using completion::CompletionEntry;
  auto entries = [&](std::array<uint8_t, 5> bytes) {
    return at(db::KibitzMode::Completion, 83, 2, [&](Analysis &a, const OffsetPosition &p) {
      return a.completions(p, completion::CompletionConfig{bytes});
    });
  };
  auto is_keyword = [](const CompletionEntry &e) { return e.kind == completion::kKeywordKind; };
  std::vector<CompletionEntry> all = entries({1, 1, 1, 0, 1});
  auto first_keyword = std::find_if(all.begin(), all.end(), is_keyword);
  ASSERT_NE(first_keyword, all.begin()) << "no symbol entries";
  ASSERT_NE(first_keyword, all.end()) << "no keyword entries";
  EXPECT_TRUE(std::all_of(first_keyword, all.end(), is_keyword));
  // Byte 1 clear: the keywords alone, as they ended the full list.
  EXPECT_EQ(entries({1, 0, 1, 0, 1}), std::vector<CompletionEntry>(first_keyword, all.end()));
  // Byte 0 clear: the symbols alone.
  EXPECT_EQ(entries({0, 1, 1, 0, 1}), std::vector<CompletionEntry>(all.begin(), first_keyword));
  expect_plain_again();
  // The completion engine's own entry, which sets the cursor itself, gives the same list.
  types::UnitInfoId info;
  uint32_t offset;
  {
    Analysis a = host.snapshot();
    info = db::unit_info_for_file(a.db(), project, shapes);
    offset = a.file_offset({project, shapes, 83, 2})->offset;
  }
  std::optional<completion::CursorCompletion> engine =
      completion::complete_at(host.db(), info, {SourceFile{shapes.as_u32()}, offset});
  ASSERT_TRUE(engine.has_value());
  EXPECT_EQ(engine->entries, all);
}

TEST_F(CursorRequests, CancellationPassesThrough) {
  at(db::KibitzMode::Definition, 83, 7, [&](Analysis &a, const OffsetPosition &p) {
    std::atomic<bool> &flag = a.db().runtime().shared().cancellation_flag;
    flag = true; // as a waiting writer would
    EXPECT_THROW(run_to_cursor(a.db(), p.project, p.file), incr::Cancelled);
    flag = false;
    return 0;
  });
  expect_plain_again();
}

// Hover over a member reached through a value whose type is a constrained generic
// parameter (tests/fixtures/generic: Item: T with T: TBase).
TEST(GenericHover, AMemberOfTheConstraintIsShownWithItsComment) {
  AnalysisHost host;
  db::Database &db = host.db();
  db::load_environment(db, env::CompilerVersion::Delphi12, env::Platform::Win32, db::StrMap{},
                       std::nullopt, false);
  db.set_open_files(db::OpenFiles{});
  types::SourceFileId dpk = *db.source_file_for_path("tests/fixtures/generic/Gen.dpk");
  db::BuildConfiguration release{db::CompactText("Release"), types::Platform::Win32, {}};
  types::ProjectId project = db.new_project(
      db::Project{db::CompactText("Gen"), dpk, dpk, db::FrameworkType::None, {release}});
  db.set_project_group(db::ProjectGroup{{project}});
  types::SourceFileId box = *db.source_file_for_path("tests/fixtures/generic/GenBox.pas");
  types::UnitInfoId info;
  uint32_t offset;
  {
    Analysis a = host.snapshot();
    info = db::unit_info_for_file(a.db(), project, box);
    offset = a.file_offset({project, box, 23, 12})->offset; // just after "Item.Hello"
  }
  std::optional<std::string> text;
  {
    db::KibitzScope cursor(host.db(),
                           {db::KibitzMode::Hover, info, {SourceFile{box.as_u32()}, offset}});
    Analysis a = host.snapshot();
    text = a.hover(OffsetPosition{project, box, offset});
  }
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("procedure TBase.Hello"), std::string::npos) << *text;
  EXPECT_NE(text->find("Greets."), std::string::npos) << *text;
}

/// The project of tests/fixtures/generic, and hover at positions of its units.
struct GenericProject {
  AnalysisHost host;
  types::ProjectId project;

  GenericProject() {
    db::Database &db = host.db();
    db::load_environment(db, env::CompilerVersion::Delphi12, env::Platform::Win32, db::StrMap{},
                         std::nullopt, false);
    db.set_open_files(db::OpenFiles{});
    types::SourceFileId dpk = *db.source_file_for_path("tests/fixtures/generic/Gen.dpk");
    db::BuildConfiguration release{db::CompactText("Release"), types::Platform::Win32, {}};
    project = db.new_project(
        db::Project{db::CompactText("Gen"), dpk, dpk, db::FrameworkType::None, {release}});
    db.set_project_group(db::ProjectGroup{{project}});
  }
  /// The hover text at zero-based `line` and `column` of the fixture file `name`.
  std::optional<std::string> hover_at(std::string_view name, uint32_t line, uint32_t column) {
    types::SourceFileId file =
        *host.db().source_file_for_path("tests/fixtures/generic/" + std::string(name));
    types::UnitInfoId info;
    uint32_t offset;
    {
      Analysis a = host.snapshot();
      info = db::unit_info_for_file(a.db(), project, file);
      offset = a.file_offset({project, file, line, column})->offset;
    }
    db::KibitzScope cursor(host.db(),
                           {db::KibitzMode::Hover, info, {SourceFile{file.as_u32()}, offset}});
    Analysis a = host.snapshot();
    return a.hover(OffsetPosition{project, file, offset});
  }
};

// A field of a generic instance type shows its type arguments both at its declaration and
// at a use in a method body (tests/fixtures/generic: Boxes: TBox<TBase>).
TEST(GenericHover, AnInstanceTypeKeepsItsArgumentsAtAUse) {
  GenericProject p;
  std::optional<std::string> at_declaration =
      p.hover_at("GenBox.pas", 28, 9); // just after "Boxes" in "Boxes: TBox<TBase>;"
  std::optional<std::string> at_use =
      p.hover_at("GenBox.pas", 34, 7); // just after "Boxes" in "Boxes.Run;"
  ASSERT_TRUE(at_declaration.has_value());
  ASSERT_TRUE(at_use.has_value());
  EXPECT_NE(at_declaration->find("Boxes: TBox<TBase>\n"), std::string::npos) << *at_declaration;
  EXPECT_NE(at_use->find("Boxes: TBox<TBase>\n"), std::string::npos) << *at_use;
}

// A value read from a generic instance has the instance's argument for the parameter
// (tests/fixtures/generic/GenInst.pas: B: TBox<TFoo>, TBox<T> declared in the same unit).
TEST(GenericHover, AValueFromAGenericInstanceHasTheArgumentsType) {
  GenericProject p;
  struct Case {
    uint32_t line, column;
    std::string_view text;
  } cases[] = {
      {21, 3, "B: TBox<TFoo>\n"}, // just after "B" in "B: TBox<TFoo>;"
      {25, 7, "X: TFoo\n"},       // just after "X" in "var X := B.Get;"
      {26, 3, "X: TFoo\n"},       // just after "X" in "X.Bark;"
  };
  for (const Case &c : cases) {
    std::optional<std::string> text = p.hover_at("GenInst.pas", c.line, c.column);
    ASSERT_TRUE(text.has_value()) << c.line;
    EXPECT_NE(text->find(c.text), std::string::npos) << c.line << ": " << *text;
  }
}

} // namespace
} // namespace kestrine::analysis

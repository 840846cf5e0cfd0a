// Checking, rendering and hover over a unit the parser read, so crefs resolve through
// the semantic analysis of a real unit.
#include <filesystem>

#include <gtest/gtest.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/utils/identifier_bounds.h"
#include "kestrine/analysis/doc_check.h"
#include "kestrine/analysis/doc_render.h"
#include "kestrine/analysis/hover.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/parser/parse_queries.h"

namespace kestrine::analysis {
namespace {

// The tests search this file for snippets of text and expect fixed line and column numbers in it,
// so moving text in the fixture means updating them.
constexpr const char *kShapes = "tests/fixtures/parsed/Shapes.pas";

// Gives each test its own host with one unit loaded. The file and info handles come from that
// host's database and are used only with it.
class ParsedUnit : public ::testing::Test {
protected:
  // Inputs go in before anything is queried, and the path is looked up before the unit info is
  // interned because the info is built from the file handle.
  ParsedUnit() {
    db::Database &db = host.db();
    db::load_environment(db, env::CompilerVersion::Delphi12, env::Platform::Win32, db::StrMap{},
                         std::nullopt, false);
    db.set_open_files(db::OpenFiles{});
    db.set_project_group(db::ProjectGroup{});
    auto f = db.source_file_for_path(kShapes);
    EXPECT_TRUE(f.has_value());
    file = *f;
    info = db.intern_unit_info(db::UnitInfo{
        db::CompactText("Shapes"), db::UnitSource::from_file(db::MainSourceKind::Unit, file),
        db::global_package(db), false});
  }

  // Searches the unit's interface declarations for a type and then its member table. An empty name
  // returns the type itself, but only if it has a member table. A null id means nothing matched,
  // which the caller must test.
  types::SymId member(db::Database &db, types::UnitId unit, std::string_view type,
                      std::string_view name) {
    for (const auto &e : db.unit_data(db.unit_intf(unit)).decls)
      if (db::sym_name(db, e.sym) == type)
        if (const types::SymTable *members = db::ty_member_table(db, db.sym_ty(e.sym)))
          return name.empty() ? e.sym : members->get(name, 0);
    return {};
  }

  AnalysisHost host;
  types::SourceFileId file;
  types::UnitInfoId info;
};

TEST_F(ParsedUnit, CheckResolvesCrefsInScope) {
  Analysis a = host.snapshot();
  db::Database &db = a.db();
  types::UnitId unit = db.unit_module_data(db.unit_module(db.unit(info))).unit;
  // The check and the later assertions share this object: the rendered docs are read back from it,
  // so the check has to run first.
  DocRenderOptions options = DocRenderOptions().with_cref_resolution();
  std::vector<DocDiagnostic> diagnostics = doc::check_unit_docs(options, db, unit);
  ASSERT_EQ(diagnostics.size(), 1u);
  // Being the only diagnostic, this also shows that the crefs to TPainter and TShape.Draw
  // resolved.
  EXPECT_EQ(diagnostics[0], (DocDiagnostic{"Cref unresolved 'TNoSuchPainter'", file, 10, 50}));

  types::SymId shape = member(db, unit, "TShape", "");
  types::SymId draw = member(db, unit, "TShape", "Draw");
  ASSERT_TRUE(shape && draw);
  ASSERT_TRUE(options.docs.contains(draw));
  // A resolved cref gains a kind letter and its unit, so TPainter becomes T:Shapes.TPainter. An
  // unresolved one gets the prefix "!:" and keeps its bare name.
  EXPECT_EQ(options.docs.at(draw).text,
            "<summary>Draws the shape.</summary>\n<remarks>Uses <see cref=\"T:Shapes.TPainter\" "
            "data-cref=\"TPainter\"/>, "
            "not <see cref=\"!:TNoSuchPainter\" data-cref=\"TNoSuchPainter\"/>.</remarks>");
  EXPECT_EQ(options.summary_html(shape),
            "<summary>A shape that can be drawn; see <see cref=\"M:Shapes.TShape.Draw\" "
            "data-cref=\"TShape.Draw\"/>."
            "</summary>");
}

TEST_F(ParsedUnit, HoverWhereTheParseMeetsTheCursor) {
  std::string text;
  {
    // The text is copied out and this snapshot ends before hover_at sets a cursor on the host's
    // database.
    Analysis a = host.snapshot();
    text = a.db().source_file_text(file);
  }
  // The cursor goes after the name at the offset, as a request on that name sets it.
  auto hover_at = [&](size_t offset) {
    // For example, "Draw" plus 2 lands on the "a", and the end is two characters further, just
    // past the "w".
    uint32_t at = utils::identifier_end(text, static_cast<uint32_t>(offset));
    // Declared before the snapshot, so the snapshot sees the cursor and is destroyed first, while
    // the cursor is still set.
    db::KibitzScope cursor(host.db(),
                           {db::KibitzMode::Hover, info, {SourceFile{file.as_u32()}, at}});
    Analysis a = host.snapshot();
    return hover::hover_in_unit(a.db(), info, file);
  };
  // Inside a declared name.
  std::optional<std::string> draw = hover_at(text.find("Draw; virtual") + 2);
  ASSERT_TRUE(draw.has_value());
  // The link holds a file address that varies by machine, so only the text before and after it is
  // compared.
  EXPECT_TRUE(draw->starts_with(
      "\n```pascal\nprocedure TShape.Draw\n```\n---\nDraws the shape.\n\n#### Remarks\nUses "
      "[TPainter](command:voltrane.goToLocations?%5B%7B%22targetUri%22%3A%22file%3A%2F%2F"))
      << *draw;
  EXPECT_TRUE(draw->ends_with("%7D%7D%7D%5D \"Shapes.TPainter\"), not `!:TNoSuchPainter`.\n"))
      << *draw;
  // TPainter's name stands at line 16 (0-based), column 2.
  EXPECT_NE(draw->find("%22targetSelectionRange%22%3A%7B%22start%22%3A%7B%22line%22%3A16%2C%"
                       "22character%22%3A2%7D"),
            std::string::npos)
      << *draw;
  // A use of a type in a routine body, at the start of its name.
  std::optional<std::string> painter = hover_at(text.find("TPainter;"));
  ASSERT_TRUE(painter.has_value());
  EXPECT_TRUE(painter->starts_with("\n```pascal\ntype TPainter")) << *painter;
  EXPECT_TRUE(painter->ends_with("---\nPaints.\n")) << *painter;
  // A call of a function shows the function, not the value it returns.
  std::optional<std::string> sides = hover_at(text.find("Sides > 0"));
  ASSERT_TRUE(sides.has_value());
  // The whole string is compared: with no doc text, the hover stops after the code block, without
  // the "---" rule.
  EXPECT_EQ(*sides, "\n```pascal\nfunction TShape.Sides: Integer\n```\n");
  // A keyword names nothing.
  EXPECT_EQ(hover_at(text.find("begin")), std::nullopt);
  // Each hover_at call cleared its cursor on return, even the one that found nothing.
  EXPECT_FALSE(host.db().kibitz().has_value());
}

} // namespace
} // namespace kestrine::analysis

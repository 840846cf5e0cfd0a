/*
 * Checks what a cursor on a symbol resolves to in the hover, definition and implementation modes,
 * and when the answer is none. The fixture builds a small unit in which Draw has one declaration
 * and one implementation, and records both positions by hand. It also installs a log sink, so
 * tests can count the events that explain a missing target. Test bodies run as callbacks of
 * with_unit, because the unit and draw are set up only inside its query.
 */
#include "kestrine/analysis/cursor_target.h"

#include <gtest/gtest.h>

#include "doc_fixture.h"
#include "parser_hooks.h"
#include "support/log.h"
#include "test_db.h"

namespace kestrine::analysis {
namespace {

using db::KibitzMode;
using db::testing::in_query;
using types::SymKind;

constexpr const char *kText = "unit Shapes;\n"
                              "interface\n"
                              "/// <summary>Draws.</summary>\n"
                              "procedure Draw;\n"
                              "implementation\n"
                              "procedure Draw;\n"
                              "begin end;\n";

class Cursor : public ::testing::Test {
protected:
  Cursor() : unit(db, "/proj/src/Shapes.pas", kText) {
    sink = std::make_shared<TestLogSink>();
    set_log_sink(sink);
  }
  // The sink is installed globally, so it is removed here to keep later tests from logging into
  // it.
  ~Cursor() override { set_log_sink(nullptr); }

  void with_unit(const std::function<void()> &f) {
    in_query(db, 1, [&] {
      unit.build("Shapes");
      draw = unit.add("Draw", SymKind::method(types::MethodKind::Procedure), unit.sym(),
                      "/// <summary>Draws");
      std::string_view text = kText;
      // Records one entry for Draw starting at the given offset. "procedure Draw;" is 15
      // characters long and the name starts after 10, with length 4. For the declaration at offset
      // 53 this gives the range 53 to 68 and the name at 63.
      auto push = [&](size_t at) {
        auto pos = static_cast<uint32_t>(at);
        db.unit_data_for_update(unit.unit())
            .decl_locations.push_keyed(draw, main_file_pos(pos), main_file_pos(pos + 15),
                                       main_file_pos(pos + 10), 4);
      };
      // The first match is the declaration and the last is the implementation, since the text
      // occurs twice.
      push(text.find("procedure Draw;"));
      push(text.rfind("procedure Draw;"));
      f();
    });
  }

  db::Database db{testing::parsers()}; // the documentation comes through the parser's comment hook
  // Must stay declared after db, because members are constructed in declaration order and this one
  // takes db.
  testing::DocUnit unit;
  types::SymId draw;
  std::shared_ptr<TestLogSink> sink;
};

TEST_F(Cursor, TargetsByMode) {
  with_unit([&] {
    CursorContext at_draw{draw, {}, {}, false};
    // A context with no symbol yields no target.
    EXPECT_TRUE(std::holds_alternative<CursorTarget::None>(
        cursor_target(db, {}, unit.unit(), KibitzMode::Hover).value));

    CursorTarget hover = cursor_target(db, at_draw, unit.unit(), KibitzMode::Hover);
    auto *h = std::get_if<CursorTarget::Hover>(&hover.value);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->display, "procedure Draw");
    EXPECT_EQ(h->documentation, "<summary>Draws.</summary>");
    EXPECT_EQ(h->sym, draw);

    // The declaration, or inside a method implementation the implementation.
    for (bool in_impl : {false, true}) {
      CursorTarget def =
          cursor_target(db, {draw, {}, {}, in_impl}, unit.unit(), KibitzMode::Definition);
      auto *d = std::get_if<CursorTarget::Definitions>(&def.value);
      ASSERT_NE(d, nullptr);
      ASSERT_EQ(d->targets.size(), 1u);
      // Both ranges lie on a single line: columns 0 to 15 cover the statement with its semicolon,
      // and 10 to 14 cover just the name.
      uint32_t line = in_impl ? 5 : 3;
      EXPECT_EQ(d->targets[0].location.file, unit.file());
      EXPECT_EQ(d->targets[0].location.range, (LineColRange{{line, 0}, {line, 15}}));
      EXPECT_EQ(d->targets[0].location.selection_range, (LineColRange{{line, 10}, {line, 14}}));
    }

    CursorTarget item = cursor_target(db, at_draw, unit.unit(), KibitzMode::Implementation);
    auto *i = std::get_if<CursorTarget::Item>(&item.value);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->item.name, "Draw");
    // The key carries the unit name as a qualifier, while the displayed name is bare and the unit
    // appears as the container.
    EXPECT_EQ(db.sym_key_data(i->item.key), "Shapes.Draw");
    EXPECT_EQ(i->item.container, "Shapes");
    EXPECT_EQ(i->item.unit_info, db.unit_data(unit.unit()).info);
    EXPECT_EQ(i->item.visibility, static_cast<uint8_t>(types::Visibility::Public));
  });
}

TEST_F(Cursor, NoDeclarationEntryGivesNoneAndADebugEvent) {
  with_unit([&] {
    // The unit's own symbol (a unit reference stands for it) has no declaration entry.
    CursorTarget t =
        cursor_target(db, {unit.sym(), {}, {}, false}, unit.unit(), KibitzMode::Definition);
    EXPECT_TRUE(std::holds_alternative<CursorTarget::None>(t.value));
    EXPECT_EQ(sink->count_containing(
                  fmt::format("No decl locations found for the sym. Sym({})", unit.sym().as_u32())),
              1u);
  });
}

TEST_F(Cursor, UnitWithoutSourceMapGivesNone) {
  with_unit([&] {
    // This unit is created without source text, unlike the fixture's own, so hovering its variable
    // finds no source map. The unit passed to cursor_target is still Shapes, so the message naming
    // Other shows that the symbol's own unit is the one consulted.
    db::testing::UnitFixture other = db::testing::make_unit(db, "Other");
    types::SymId x = db::testing::make_sym(db, "X", SymKind::simple(SymKind::Tag::Var), other.sym);
    CursorTarget t = cursor_target(db, {x, {}, {}, false}, unit.unit(), KibitzMode::Hover);
    EXPECT_TRUE(std::holds_alternative<CursorTarget::None>(t.value));
    EXPECT_EQ(sink->count_containing("No source map found for the unit 'Other'"), 1u);
  });
}

} // namespace
} // namespace kestrine::analysis

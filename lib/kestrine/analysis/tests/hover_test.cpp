#include "kestrine/analysis/hover.h"

#include <gtest/gtest.h>

#include "doc_fixture.h"
#include "kestrine/analysis/analysis_host.h"
#include "test_db.h"

namespace kestrine::analysis::hover {
namespace {

using db::testing::in_query;
using types::SymKind;
using Tag = SymKind::Tag;

constexpr const char *kText = "unit Shapes;\n"
                              "interface\n"
                              "/// <summary>Draws <c>it</c>.</summary>\n"
                              "/// <remarks>See <see cref=\"Nope\"/>.</remarks>\n"
                              "procedure Draw;\n"
                              "procedure Plain;\n";

class Hover : public ::testing::Test {
protected:
  Hover() : unit(db, "/proj/src/Shapes.pas", kText) {}

  void with_unit(const std::function<void()> &f) {
    in_query(db, 1, [&] {
      unit.build("Shapes");
      draw = unit.add("Draw", SymKind::method(types::MethodKind::Procedure), unit.sym(),
                      "/// <summary>Draws");
      plain = unit.add("Plain", SymKind::method(types::MethodKind::Procedure), unit.sym(), "");
      auto locate = [&](types::SymId sym, std::string_view name, std::string_view decl) {
        uint32_t at = static_cast<uint32_t>(std::string_view(kText).find(decl));
        uint32_t name_at = at + static_cast<uint32_t>(decl.find(name));
        db.unit_data_for_update(unit.unit())
            .decl_locations.push_keyed(sym, main_file_pos(at), main_file_pos(at + decl.size()),
                                       main_file_pos(name_at), static_cast<uint32_t>(name.size()));
      };
      locate(draw, "Draw", "procedure Draw;");
      locate(plain, "Plain", "procedure Plain;");
      f();
    });
  }

  db::Database db;
  testing::DocUnit unit;
  types::SymId draw, plain;
};

TEST_F(Hover, TextShapes) {
  with_unit([&] {
    const std::string block = "\n```pascal\nprocedure Draw\n```\n";
    struct Case {
      std::optional<std::string> documentation;
      std::string text;
    } cases[] = {
        {std::nullopt, block},
        {"", block + "---\n\n"},
        {"<summary>Hi</summary>", block + "---\nHi\n"},
        {"<summary>never closed", block},
        {"<summary>a</sumary>", block},
        // Crefs resolve in the symbol's scope; unresolved ones are allowed and shown as code.
        {"<summary>See <see cref=\"Nope\"/></summary>", block + "---\nSee `!:Nope`\n"},
        // Image sources start at the folder given, not the declaring unit's.
        {"<summary><img src=\"pic.png\"/></summary>", block + "---\n![](/elsewhere/pic.png)\n"},
    };
    for (const Case &c : cases)
      EXPECT_EQ(hover_text(db, draw, "procedure Draw", c.documentation, "/elsewhere"), c.text)
          << c.documentation.value_or("(none)");
  });
}

TEST(AnalysisHost, FileOffsetsAndSnapshots) {
  AnalysisHost host;
  types::SourceFileId file = host.db().intern_source_file(db::SourceFilePath{"/proj/U.pas"});
  host.db().set_source_file_text(file, "ab\r\ncd\nef");
  Analysis a = host.snapshot();
  EXPECT_EQ(a.file_path(file), "/proj/U.pas");
  auto at = a.file_offset({{}, file, 1, 1});
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->offset, 5u);
  EXPECT_EQ(a.file_offset({{}, file, 2, 9})->offset, 16u); // the column is not checked
  EXPECT_FALSE(a.file_offset({{}, file, 3, 0}).has_value());
}

} // namespace
} // namespace kestrine::analysis::hover

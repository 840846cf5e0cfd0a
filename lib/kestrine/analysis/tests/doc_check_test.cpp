/*
 * Runs check_unit_docs() over units built by hand and compares its diagnostics, and what it leaves
 * in the options, with fixed expectations. DocUnit registers the source text before any query
 * runs; inside in_query the symbols are then created and tied to comment ranges in that text. The
 * first test covers positions, kept renderings, exclusions and images, the second the order in
 * which symbols are visited. Diagnostics are flattened to text, so a single comparison checks
 * position, wording and order.
 */
#include "kestrine/analysis/doc_check.h"

#include <gtest/gtest.h>

#include "doc_fixture.h"
#include "kestrine/analysis/doc_render.h"
#include "test_db.h"

namespace kestrine::analysis::doc {
namespace {

using db::testing::in_query;
using types::MethodKind;
using types::SymKind;
using Tag = SymKind::Tag;

// "line:column: message" (0-based) of every diagnostic, one per line.
std::string describe(const std::vector<DocDiagnostic> &diagnostics) {
  // The file of a diagnostic is not printed, so a test that cares about it compares d.file itself.
  std::string out;
  for (const DocDiagnostic &d : diagnostics)
    out += std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message + "\n";
  return out;
}

constexpr const char *kUnit = R"(/// <summary>The unit &nbsp;</summary>
unit Shapes;
interface
type
    /// <summary>Indented, &nbsp; here</summary>
  TIndented = class end;
  ///<summary>
  /// Mixed <see cref="Mixed"/>
  ///</summary>
  TMixed = class end;
  /// <summary>
  ///   Spaced <see cref="Spaced"/>
  /// </summary>
  TSpaced = class end;
  /// <summary>Clean</summary>
  TClean = class end;
  /// <summary>Bad</sumary>
  TBad = class end;
  /// <summary>First line
  ///   <para <b>x</b></para></summary>
  TInvalid = class end;
  /// <exclude/>
  /// <summary>Hidden</summary>
  THidden = class end;
  // <summary>plain comment: never checked</summary>
  TPlain = class end;
  /// <summary><img src="pics\a.png"/> <img src="../../etc/x.png"/></summary>
  TPictured = class end;
)";

class Check : public ::testing::Test {
protected:
  Check() : unit(db, "/proj/src/Shapes.pas", kUnit) {}

  // Declared before unit because members are initialized in that order and DocUnit writes to the
  // database while it is constructed.
  db::Database db;
  testing::DocUnit unit;
};

TEST_F(Check, DiagnosticsAtTheirSourceLinesAndColumns) {
  in_query(db, 1, [&] {
    unit.build("Shapes");
    // add() records comments only for symbols it makes, so the unit's own comment is entered by
    // hand. Its range stops before the first newline.
    db.unit_data_for_update(unit.unit()).doc_comments[unit.sym()] = SourceRange{
        main_file_pos(0), main_file_pos(static_cast<uint32_t>(std::string_view(kUnit).find('\n')))};
    auto type = SymKind::simple(Tag::Type);
    unit.add("TIndented", type, unit.sym(), "/// <summary>Indented");
    unit.add("TMixed", type, unit.sym(), "///<summary>\n  /// Mixed");
    // The search text runs into the second line because add() takes the first match, and the
    // opening of the first line alone would match the unit's comment.
    unit.add("TSpaced", type, unit.sym(), "/// <summary>\n  ///   Spaced");
    types::SymId clean = unit.add("TClean", type, unit.sym(), "/// <summary>Clean");
    types::SymId bad = unit.add("TBad", type, unit.sym(), "/// <summary>Bad");
    // One bad start tag leads to four diagnostics. The para element still counts as open while the
    // b inside its tag does not, so the end tag of b closes para, that of para closes summary, and
    // that of summary finds nothing open.
    unit.add("TInvalid", type, unit.sym(), "/// <summary>First line");
    types::SymId hidden = unit.add("THidden", type, unit.sym(), "/// <exclude/>");
    // This range is recorded like the others, so it is the checker that has to pass over a comment
    // opening with two slashes.
    unit.add("TPlain", type, unit.sym(), "// <summary>plain");
    unit.add("TPictured", type, unit.sym(), "/// <summary><img");

    DocRenderOptions options = DocRenderOptions().with_cref_resolution();
    std::vector<DocDiagnostic> diagnostics = check_unit_docs(options, db, unit.unit());
    // Columns are those of the offending character in its source line, also in a comment
    // that mixes "/// " and "///" lines (line 7: "  /// Mixed <see" has '<' at 12).
    EXPECT_EQ(describe(diagnostics),
              "0:22: Unresolved entity reference 'nbsp'\n"
              "4:27: Unresolved entity reference 'nbsp'\n"
              "7:12: Cref unresolved 'Mixed'\n"
              "11:15: Cref unresolved 'Spaced'\n"
              "16:18: Mismatched end tag: expected </summary>, found </sumary>\n"
              "19:8: Invalid start tag.\n"
              "19:18: Mismatched end tag: expected </para>, found </b>\n"
              "19:22: Mismatched end tag: expected </summary>, found </para>\n"
              "19:29: Unexpected end tag </summary>: no element is open\n"
              "26:39: Image source '../../etc/x.png' lies outside the project's folders\n");
    for (const DocDiagnostic &d : diagnostics)
      EXPECT_EQ(d.file, unit.file());

    // Every well-formed comment is kept, with or without problems; the others are not.
    EXPECT_EQ(options.summary_html(clean), "<summary>Clean</summary>");
    EXPECT_TRUE(options.docs.contains(unit.sym()));
    EXPECT_FALSE(options.docs.contains(bad));
    EXPECT_TRUE(options.is_excluded(hidden));
    // The unit and its nine types give ten ranges. TBad and TInvalid are malformed and TPlain is
    // no documentation comment, which leaves seven; the excluded THidden still counts.
    EXPECT_EQ(options.docs.size(), 7u);
    // Images come from the unit's folder (a unit of no project) into "resources".
    EXPECT_EQ(options.images, (std::vector<ImageRef>{{"/proj/src/pics/a.png", "resources/a.png"}}));

    // With unresolved crefs allowed those diagnostics go.
    DocRenderOptions allowing =
        DocRenderOptions().with_cref_resolution().with_allow_cref_unresolved(true);
    // The two unresolved crefs, in TMixed and TSpaced, drop out of the ten diagnostics.
    EXPECT_EQ(check_unit_docs(allowing, db, unit.unit()).size(), 8u);

    // For pages, a comment that is not well-formed is kept as its text, in a summary.
    DocRenderOptions as_text = DocRenderOptions().with_cref_resolution().with_malformed_as_text();
    (void)check_unit_docs(as_text, db, unit.unit());
    EXPECT_EQ(as_text.summary_html(bad), "<summary>Bad</summary>");
    EXPECT_EQ(as_text.summary_html(clean), "<summary>Clean</summary>");
  });
}

TEST_F(Check, WalkOrderUnitInterfaceOwnAndOverloadsFromTheLast) {
  // One unresolved cref per comment names its symbol, so the messages show the order.
  static constexpr const char *kText = "/// <see cref=\"U\"/>\n"
                                       "/// <see cref=\"I\"/>\n"
                                       "/// <see cref=\"A1\"/>\n"
                                       "/// <see cref=\"A2\"/>\n"
                                       "/// <see cref=\"A3\"/>\n"
                                       "/// <see cref=\"B\"/>\n";
  db::Database db2;
  testing::DocUnit u(db2, "/proj/src/Order.pas", kText);
  in_query(db2, 1, [&] {
    u.build("Order");
    auto &comments = db2.unit_data_for_update(u.unit()).doc_comments;
    // Gives line n, counted from 0, without its newline. The first two lines are 19 characters
    // long, so line(1) spans 20 to 39.
    auto line = [&](int n) {
      std::string_view text = kText;
      size_t start = 0;
      for (int i = 0; i < n; ++i)
        start = text.find('\n', start) + 1;
      size_t end = text.find('\n', start);
      return SourceRange{main_file_pos(static_cast<uint32_t>(start)),
                         main_file_pos(static_cast<uint32_t>(end))};
    };
    comments[u.sym()] = line(0);
    // The interface part: a unit of its own, its declaration's comment in this unit's map.
    db::testing::UnitFixture intf = db::testing::make_unit(db2, "Order");
    db2.specify_package_options(
        intf.package,
        types::CompilerOptions(types::CompilerVersion::Delphi12, types::Platform::Win32));
    types::SymId i = db::testing::make_sym(db2, "I", SymKind::simple(Tag::Var), intf.sym);
    db2.unit_data_for_update(intf.unit).decls.insert_replace("I", 0, i);
    db2.specify_unit_intf(u.unit(), intf.unit);
    comments[i] = line(1);
    // The kind of a method carries another overload, which chains A1 to A2 to A3. Only A1 has the
    // unit as parent and so enters its declarations; the walk reaches the others through the chain
    // and reports from its end: A3, A2, A1.
    types::SymId a3 = u.add("A", SymKind::method(MethodKind::Procedure), {}, "");
    types::SymId a2 = u.add("A", SymKind::method(MethodKind::Procedure, a3), {}, "");
    types::SymId a1 = u.add("A", SymKind::method(MethodKind::Procedure, a2), u.sym(), "");
    comments[a1] = line(2);
    comments[a2] = line(3);
    comments[a3] = line(4);
    types::SymId b = u.add("B", SymKind::simple(Tag::Var), u.sym(), "");
    comments[b] = line(5);
    // Met twice by the walk (as an enumeration member is): checked once.
    db2.unit_data_for_update(u.unit()).decls.insert_replace("BAgain", 0, b);

    DocRenderOptions options = DocRenderOptions().with_cref_resolution();
    EXPECT_EQ(describe(check_unit_docs(options, db2, u.unit())), "0:4: Cref unresolved 'U'\n"
                                                                 "1:4: Cref unresolved 'I'\n"
                                                                 "4:4: Cref unresolved 'A3'\n"
                                                                 "3:4: Cref unresolved 'A2'\n"
                                                                 "2:4: Cref unresolved 'A1'\n"
                                                                 "5:4: Cref unresolved 'B'\n");
  });
}

} // namespace
} // namespace kestrine::analysis::doc

/*
 * Exercises the path from a recorded source range to finished documentation text. One part feeds
 * raw slices to doc_comment_text, which strips the markers or refuses the whole slice. Another
 * cuts slices out of stored files through a SourceMap, and the last test joins both steps in
 * compute_sym_doc for symbols of a unit.
 */
#include "kestrine/sema/doc_comment_text.h"

#include <gtest/gtest.h>

#include "../../db/tests/test_db.h"
#include "kestrine/db/model.h"
#include "support/log.h"

namespace kestrine::sema {
namespace {

struct DocCase {
  const char *name;
  std::string_view slice;
  std::optional<std::string> text;
};

class DocCommentText : public ::testing::TestWithParam<DocCase> {};

TEST_P(DocCommentText, StripsTheMarkers) {
  EXPECT_EQ(doc_comment_text(GetParam().slice), GetParam().text);
}

// A space after the marker is dropped only if no line has text directly behind its marker. In
// "///a\n/// b" the first line does, so the second keeps its space and becomes " b". A bare marker
// does not count against the others, and a single bad line voids the whole result.
INSTANTIATE_TEST_SUITE_P(
    Cases, DocCommentText,
    ::testing::Values(DocCase{"SpacedMarkerKeepsInnerIndent", "/// a\n///    b\n/// c",
                              "a\n   b\nc"},
                      DocCase{"OneUnspacedLineKeepsTheSpaces", "///a\n/// b", "a\n b"},
                      DocCase{"BareMarkerIsAnEmptyLine", "/// a\n///\n/// b", "a\n\nb"},
                      DocCase{"IndentedWithSpacesAndTabs", "  /// a\n\t\t/// b", "a\nb"},
                      DocCase{"UnicodeSpaceIndent", "\u3000/// a", "a"},
                      DocCase{"CrLfBreaksAndNoTrailingLine", "/// a\r\n/// b\r\n", "a\nb"},
                      DocCase{"BlankLineInsideTheRun", "/// a\n\n/// b", std::nullopt},
                      DocCase{"LineWithoutMarker", "/// a\n// b", std::nullopt},
                      DocCase{"TooShortLine", "/// a\n//", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DocCommentTextLog, AFailedCheckLogsTheSliceOnce) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  EXPECT_EQ(doc_comment_text("/// a\nb\nc"), std::nullopt);
  // The sink is reset before the ASSERT, which would leave the test early and keep the sink
  // installed for later tests.
  set_log_sink(nullptr);
  ASSERT_EQ(sink->records().size(), 1u);
  EXPECT_EQ(sink->records()[0].level, Level::Error);
  EXPECT_EQ(sink->records()[0].target, "kestrine_types::sym");
  EXPECT_EQ(sink->records()[0].message,
            "Each line of doc comment must start with `///`. text: /// a\nb\nc");
}

class SourceRangeText : public ::testing::Test {
protected:
  SourceRangeText() {
    main = db.intern_source_file(db::SourceFilePath{"/src/Unit1.pas"});
    inc = db.intern_source_file(db::SourceFilePath{"/src/inc.inc"});
    db.set_source_file_text(main, "unit Unit1;\n/// Doc\ntype\n");
    // The byte 0xff can't occur in UTF-8, so a range of length 1 is readable here and one of
    // length 2 is not.
    db.set_source_file_text(inc, "X\xff");
  }
  // Also sets include_base, so call it before using that position. The region length 2 is the byte
  // size of the include's text.
  SourceMap map_with_include() {
    SourceMap map(SourceFile{main.as_u32()});
    include_base = *map.add_region(SourceFile{inc.as_u32()}, 2, main_file_pos(0), 1);
    return map;
  }
  db::Database db;
  types::SourceFileId main, inc;
  SourcePos include_base = 0;
};

TEST_F(SourceRangeText, SlicesTheFileThePositionLiesIn) {
  SourceMap map = map_with_include();
  // "unit Unit1;\n" takes 12 bytes, so the comment fills offsets 12 to 18.
  EXPECT_EQ(source_range_text(db, {main_file_pos(12), 7}, map).value(), "/// Doc");
  EXPECT_EQ(source_range_text(db, {include_base, 1}, map).value(), "X");
  EXPECT_EQ(source_range_text(db, {main_file_pos(0), 0}, map).value(), "");
}

TEST_F(SourceRangeText, RejectsRangesBeyondTheTextAndBadUtf8) {
  SourceMap map = map_with_include();
  // The text has 25 bytes, and 20 + 10 runs past its end.
  auto beyond = source_range_text(db, {main_file_pos(20), 10}, map);
  ASSERT_FALSE(beyond);
  EXPECT_EQ(beyond.error().display(), "source range out of range: start 20, length 10");
  EXPECT_FALSE(source_range_text(db, {0, 3}, map));
  auto bad = source_range_text(db, {include_base, 2}, map);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "source range is not valid UTF-8: invalid byte at offset 1");
}

TEST_F(SourceRangeText, SymbolDocumentationReadsTheRecordedRange) {
  db::testing::in_query(db, 1, [&] {
    types::SymId documented, plain;
    db::testing::UnitFixture u = db::testing::make_unit(db, "Unit1", [&](db::Unit &) {});
    documented =
        db::testing::make_sym(db, "TFoo", types::SymKind::simple(types::SymKind::Tag::Type), u.sym);
    plain =
        db::testing::make_sym(db, "TBar", types::SymKind::simple(types::SymKind::Tag::Type), u.sym);
    // The second value is an end position here, 19 = 12 + 7, not a length.
    db.unit_data_for_update(u.unit).doc_comments[documented] =
        SourceRange{main_file_pos(12), main_file_pos(19)};
    db.specify_unit_source_map(u.unit,
                               std::make_shared<const SourceMap>(SourceFile{main.as_u32()}));
    EXPECT_EQ(compute_sym_doc(db, documented), "Doc");
    EXPECT_EQ(compute_sym_doc(db, plain), std::nullopt);
    // Created without a parent, so no unit can be reached that would hold its documentation.
    types::SymId orphan =
        db::testing::make_sym(db, "Loose", types::SymKind::simple(types::SymKind::Tag::Var));
    EXPECT_EQ(compute_sym_doc(db, orphan), std::nullopt);
  });
}

} // namespace
} // namespace kestrine::sema

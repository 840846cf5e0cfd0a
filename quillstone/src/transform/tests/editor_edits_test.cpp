// The editor service's ranges and edits: comment ranges of a parsed unit with an include
// file, the order of collected edits, and the file URLs of per-file edits.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/db/project_model.h"
#include "quillstone/transform/doc_comment_ranges.h"
#include "quillstone/transform/text_document_edits.h"
#include "quillstone/transform/text_edit_builder.h"

namespace quillstone {
namespace {

using kestrine::server::Position;
using kestrine::server::Range;
using kestrine::server::TextEdit;
namespace db = kestrine::db;

bool same(const Range &a, const Range &b) {
  return a.start.line == b.start.line && a.start.character == b.start.character &&
         a.end.line == b.end.line && a.end.character == b.end.character;
}

// Range{{9, 2}, {11, 0}} becomes "9:2-11:0". Comparing such strings makes a failed EXPECT_EQ
// readable.
std::string show(const Range &r) {
  return std::to_string(r.start.line) + ":" + std::to_string(r.start.character) + "-" +
         std::to_string(r.end.line) + ":" + std::to_string(r.end.character);
}

std::vector<std::string> shown(std::vector<Range> ranges) {
  std::vector<std::string> out;
  for (const auto &r : ranges)
    out.push_back(show(r));
  return out;
}

// A unit read by the parser from the fixture folder, as one project-less unit.
class ParsedUnit {
public:
  // The environment, the open files and the project group are set before the file and unit ids are
  // made. path has to name a source the database can find, as the result is read at once.
  explicit ParsedUnit(std::string_view path, std::string_view name) {
    db::Database &d = host.db();
    db::load_environment(d, kestrine::env::CompilerVersion::Delphi12,
                         kestrine::env::Platform::Win32, db::StrMap{}, std::nullopt, false);
    d.set_open_files(db::OpenFiles{});
    d.set_project_group(db::ProjectGroup{});
    file = *d.source_file_for_path(path);
    info = d.intern_unit_info(db::UnitInfo{
        db::CompactText(name), db::UnitSource::from_file(db::MainSourceKind::Unit, file),
        db::global_package(d), false});
  }

  // file and info are ids issued by this host's database, so they mean something only together
  // with it or a snapshot of it.
  kestrine::analysis::AnalysisHost host;
  db::SourceFileId file;
  db::UnitInfoId info;
};

// map is a borrowed pointer: the tests keep their snapshot alive for as long as they use the
// Parts.
struct Parts {
  std::optional<db::UnitId> intf;
  db::UnitId unit;
  const kestrine::SourceMap *map;
};

// Follows the ids from info to the unit, its module and the module's data; the unit named there
// supplies the interface and the source map. A null interface id becomes nullopt, the form collect
// takes for a part to leave out.
Parts parts_of(db::Database &d, db::UnitInfoId info) {
  db::UnitId unit = d.unit_module_data(d.unit_module(d.unit(info))).unit;
  db::UnitId intf = d.unit_intf(unit);
  return {intf.is_null() ? std::nullopt : std::optional(intf), unit, d.unit_source_map(unit).get()};
}

// Copies the ranges into a vector so that tests can count, sort and index them.
std::vector<Range> collect(db::Database &d, std::optional<db::UnitId> intf,
                           std::optional<db::UnitId> unit, const kestrine::SourceMap &map,
                           db::SourceFileId file) {
  std::vector<Range> out;
  for (Range r : range::doc_comment_ranges(d, intf, unit, map, file))
    out.push_back(r);
  return out;
}

TEST(DocCommentRanges, MainFileCommentsInterfaceFirstWithByteColumns) {
  ParsedUnit fixture("tests/fixtures/editor/Folds.pas", "Folds");
  auto snapshot = fixture.host.snapshot();
  db::Database &d = snapshot.db();
  Parts p = parts_of(d, fixture.info);
  ASSERT_TRUE(p.map);
  std::vector<Range> all = collect(d, p.intf, p.unit, *p.map, fixture.file);
  std::vector<Range> intf_only = collect(d, p.intf, std::nullopt, *p.map, fixture.file);
  std::vector<Range> unit_only = collect(d, std::nullopt, p.unit, *p.map, fixture.file);

  // "/// <summary>Twice ä.</summary>\r\n" is 34 bytes on line 4, so the comment ends at
  // the start of line 5; the two-line comment of Helper starts at column 2 of line 11.
  EXPECT_EQ(shown(intf_only), (std::vector<std::string>{"4:0-5:0"}));
  std::vector<std::string> unit_shown = shown(unit_only);
  // Sorted as text, "11:2" comes before "4:0", so the expected list is not in line order. The
  // order within the unit part is left open.
  std::sort(unit_shown.begin(), unit_shown.end());
  EXPECT_EQ(unit_shown, (std::vector<std::string>{"11:2-13:0", "4:0-5:0"}));
  // Here 3 = 1 + 2, with 4:0-5:0 reported by both parts. The loop then checks that the interface's
  // ranges lead; a failed size check stops the test before all is indexed.
  ASSERT_EQ(all.size(), intf_only.size() + unit_only.size());
  for (size_t i = 0; i < intf_only.size(); ++i)
    EXPECT_TRUE(same(all[i], intf_only[i])) << i;
}

TEST(DocCommentRanges, IncludeFileCommentsOnlyForTheIncludeFile) {
  ParsedUnit fixture("tests/fixtures/editor/Folds.pas", "Folds");
  auto inc = fixture.host.db().source_file_for_path("tests/fixtures/editor/Folds.inc");
  ASSERT_TRUE(inc);
  auto snapshot = fixture.host.snapshot();
  db::Database &d = snapshot.db();
  Parts p = parts_of(d, fixture.info);
  // A Range carries no file, so the comment of Folds.inc would turn up among the main file's
  // ranges as 0:0-1:0 if the file were not told apart.
  std::vector<std::string> main_shown = shown(collect(d, p.intf, p.unit, *p.map, fixture.file));
  EXPECT_EQ(std::count(main_shown.begin(), main_shown.end(), "0:0-1:0"), 0);
  // Both parts record the include's comment: the two equal ranges stay.
  EXPECT_EQ(shown(collect(d, p.intf, p.unit, *p.map, *inc)),
            (std::vector<std::string>{"0:0-1:0", "0:0-1:0"}));
}

TEST(DocCommentRanges, UnitWithoutCommentsOrParts) {
  ParsedUnit fixture("tests/fixtures/editor/Plain.pas", "Plain");
  auto snapshot = fixture.host.snapshot();
  db::Database &d = snapshot.db();
  Parts p = parts_of(d, fixture.info);
  EXPECT_TRUE(collect(d, p.intf, p.unit, *p.map, fixture.file).empty());
  // With neither part given there is nothing to walk, and the result is empty rather than an
  // error.
  EXPECT_TRUE(collect(d, std::nullopt, std::nullopt, *p.map, fixture.file).empty());
}

TEST(TextEditBuilder, KeepsCallOrderAndInsertsAtOnePlace) {
  transform::TextEditBuilder edits;
  edits.replace(Range{{9, 2}, {11, 0}}, "/// <summary>New</summary>\r\n");
  edits.insert(5, 0, "/// <summary>Added</summary>\r\n");
  edits.replace(Range{{2, 0}, {2, 4}}, "");
  std::vector<TextEdit> list = std::move(edits).take();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(show(list[0].range), "9:2-11:0");
  EXPECT_EQ(show(list[1].range), "5:0-5:0");
  EXPECT_EQ(list[1].new_text, "/// <summary>Added</summary>\r\n");
  EXPECT_EQ(show(list[2].range), "2:0-2:4");
  EXPECT_TRUE(edits.empty());
}

TEST(TextDocumentEdits, FileUrlsOfWindowsAndPosixPaths) {
  struct Case {
    std::string_view path;
    std::optional<std::string_view> url;
  };
  const Case cases[] = {
      {"C:\\Src\\My Unit.pas", "file:///C:/Src/My%20Unit.pas"},
      {"c:/Src/a#b%.pas", "file:///c:/Src/a%23b%25.pas"},
      {"\\\\server\\share\\Unit1.pas", "file://server/share/Unit1.pas"},
      {"\\\\?\\C:\\Long\\Unit1.pas", "file:///C:/Long/Unit1.pas"},
      {"\\\\?\\UNC\\server\\share\\Unit1.pas", "file://server/share/Unit1.pas"},
      {"/home/me/Unit 1.pas", "file:///home/me/Unit%201.pas"},
      {"Unit1.pas", std::nullopt},
      {"C:Unit1.pas", std::nullopt},
      {"\\\\.\\COM1", std::nullopt},
      {"\\\\server", std::nullopt},
      {"\\\\bad host\\share\\a.pas", std::nullopt},
  };
  for (const auto &c : cases) {
    auto url = server::file_url_of_path(c.path);
    if (c.url) {
      ASSERT_TRUE(url) << c.path;
      EXPECT_EQ(url->href(), *c.url) << c.path;
    } else {
      // The message is built only when the check fails, which is when url holds a value to read.
      EXPECT_FALSE(url) << c.path << " -> " << url->href();
    }
  }
}

TEST(TextDocumentEdits, OneRecordPerFileInOrderWithNullVersion) {
  db::Database d;
  db::SourceFileId a = d.intern_source_file(db::SourceFilePath{"C:\\Src\\My Unit.pas"});
  db::SourceFileId b = d.intern_source_file(db::SourceFilePath{"\\\\server\\share\\Unit1.pas"});
  db::SourceFileId relative = d.intern_source_file(db::SourceFilePath{"Loose.pas"});
  std::vector<server::FileEdits> files;
  files.push_back({b, {TextEdit{Range{{1, 0}, {1, 0}}, "x"}, TextEdit{Range{{0, 0}, {0, 3}}, ""}}});
  files.push_back({relative, {TextEdit{Range{{0, 0}, {0, 0}}, "y"}}});
  files.push_back({a, {}});
  auto edits = server::text_document_edits(d, std::move(files));
  kestrine::server::WorkspaceEdit answer{std::move(edits)};
  // Compared as raw text without parsing, so the key order and the explicit null version are part
  // of the check.
  EXPECT_EQ(
      kestrine::server::write(answer).dump(),
      R"({"documentChanges":[{"textDocument":{"uri":"file://server/share/Unit1.pas","version":null},)"
      R"("edits":[{"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":0}},"newText":"x"},)"
      R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":3}},"newText":""}]},)"
      R"({"textDocument":{"uri":"file:///C:/Src/My%20Unit.pas","version":null},"edits":[]}]})");
}

} // namespace
} // namespace quillstone

// The server's edits in the fake IDE's buffers: line starts, byte offsets, the order of
// one forward pass, and the documents refused rather than edited at the wrong bytes.
#include "fennick/workspace_edits.h"

#include <gtest/gtest.h>

#include "corvane/log/log.h"
#include "fennick/ide_lookups.h"
#include "fennick/testing/fake_ide.h"
#include "language_server_protocol/uri.h"
#include "support/log.h"

namespace fennick::utils {
namespace {

using language_server_protocol::FilePathToUri;
using language_server_protocol::TRange;
using language_server_protocol::TTextDocumentEdit;

// Follows server edits from line and character positions down to changed buffers. ParseLineStarts
// and PositionToOffset find the bytes, ConvertToHostEdits sorts the edits for one pass from front
// to back, ApplyTextEdits writes them to one buffer, and ApplyWorkspaceEdit does so for several
// documents, returning those it refused. In these positions lines count from 1 and characters from
// 0, and the end is exclusive. A document is checked as a whole before its first write, so a
// refusal leaves its text and undo history as they were.
TTextEdit Edit(int line, int ch, int end_line, int end_ch, std::string text) {
  return {TRange::Create(line, ch, end_line, end_ch), std::move(text)};
}

// The identifier carries no version, so in these tests only the buffer counters can show that a
// document is out of date.
TTextDocumentEdit Document(const std::string &file, std::vector<TTextEdit> edits) {
  return {{FilePathToUri(file), std::nullopt}, std::move(edits)};
}

// CR LF is one break, and a lone CR or LF is one as well. In "\r\r\n\n" the CR ends line one, so
// the next starts at 1; the CR LF at 1 and 2 makes the next start 3; the LF at 3 ends the text and
// adds no entry.
TEST(LineStarts, EachBreakEndsALineAndNoEntryFollowsTheLast) {
  struct Case {
    std::string text;
    std::vector<int32_t> starts;
  } cases[] = {
      {"", {0}},
      {"a", {0}},
      {"a\nb", {0, 2}},
      {"a\r\nb", {0, 3}},
      {"a\rb\n", {0, 2}},
      {"a\n", {0}},
      {"a\r", {0}},
      {"\n\n", {0, 1}},
      {"a\r\n\r\nb", {0, 3, 5}},
      {"\r\r\n\n", {0, 1, 3}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ParseLineStarts(c.text), c.starts) << ::testing::PrintToString(c.text);
}

TEST(LineStarts, PositionsBecomeByteOffsetsOrNone) {
  struct Case {
    std::string text;
    int line, character;
    std::optional<int32_t> offset;
  } cases[] = {
      {"ab\ncd\n", 1, 0, 0},
      {"ab\ncd\n", 1, 2, 2}, // the end of the line, before its break
      {"ab\ncd\n", 2, 1, 4},
      {"ab\ncd\n", 3, 0, 6},            // the empty line after the final break: the end
      {"ab\ncd\n", 3, 1, std::nullopt}, // nothing on that line
      {"ab\ncd\n", 1, 3, std::nullopt}, // beyond its line, on the break
      {"ab\ncd\n", 4, 0, std::nullopt},
      {"ab\ncd\n", 0, 0, std::nullopt},
      {"ab\r\ncd", 1, 3, std::nullopt}, // between CR and LF
      {"ab\r\ncd", 2, 2, 6},
      {"ab", 2, 0, std::nullopt}, // no final break, no line after it
      {"", 1, 0, 0},
      {"", 2, 0, std::nullopt},
      {"x := '\xC3\xA9';", 1, 10, 10}, // characters count bytes: é is two
      {"x := '\xC3\xA9';", 1, 11, std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PositionToOffset(TLineMap::Create(c.text), {c.line, c.character}), c.offset)
        << ::testing::PrintToString(c.text) << " " << c.line << ":" << c.character;
}

// Edits sort by start. At the same start a replacement goes before the insertions, and insertions
// keep the order in which they were given.
TEST(HostEdits, SortForOneForwardPassKeepingEqualOnesInOrder) {
  std::string text = "abcdefgh";
  auto edits = ConvertToHostEdits(text, {
                                            Edit(1, 2, 1, 2, "1"), // insert
                                            Edit(1, 2, 1, 4, "R"), // replace 2
                                            Edit(1, 0, 1, 1, ""),  // delete 1
                                            Edit(1, 2, 1, 2, "2"), // insert, after "1"
                                            Edit(1, 6, 1, 8, "T"), // replace at the end
                                            Edit(1, 4, 1, 4, "I"), // insert at the end of R
                                        });
  // Each entry is a byte offset, the number of bytes removed and the new text. R covers bytes 2
  // and 3, so the insertion at 4 touches its end without overlapping it.
  std::vector<THostTextEdit> expected = {
      {0, 1, ""}, {2, 2, "R"}, {2, 0, "1"}, {2, 0, "2"}, {4, 0, "I"}, {6, 2, "T"},
  };
  EXPECT_EQ(edits, expected);
}

TEST(HostEdits, ManyInsertionsAtOnePositionKeepTheirOrder) {
  // Enough equal edits that an unstable sort would reorder them.
  std::vector<TTextEdit> edits;
  std::string inserted;
  for (int i = 0; i < 64; ++i) {
    std::string piece = std::to_string(i) + ",";
    edits.push_back(Edit(1, 1, 1, 1, piece));
    inserted += piece;
    // True for 0, 8 and so on up to 56, which makes eight bars. Mixing them in between the pieces
    // makes the sort move edits past each other while keeping equal ones in order.
    if (i % 8 == 0)
      edits.push_back(Edit(1, 3, 1, 3, "|"));
  }
  testing::FakeIde ide;
  auto *buffer = ide.open_file("/p/A.pas", "xyz");
  ApplyTextEdits(*buffer, edits);
  EXPECT_EQ(buffer->text(), "x" + inserted + "yz||||||||");
}

// The first break in the buffer decides for the whole insertion. In the last row that is a CR, so
// the CR LF stays although an LF follows later in the text.
TEST(HostEdits, CrLfInNewTextFollowsTheBuffersBreaks) {
  struct Case {
    std::string buffer, result;
  } cases[] = {
      {"a\nb\n", "ax\ny\nb\n"},           // bare LF: CR LF becomes LF
      {"a\r\nb\r\n", "ax\r\ny\r\nb\r\n"}, // CR LF kept
      {"a b", "ax\r\ny b"},               // no break: kept
      {"a\rb\n", "ax\r\ny\rb\n"},         // the first break is CR: kept
  };
  for (const auto &c : cases) {
    testing::FakeIde ide;
    auto *buffer = ide.open_file("/p/A.pas", c.buffer);
    ApplyTextEdits(*buffer, {Edit(1, 1, 1, 1, "x\r\ny")});
    EXPECT_EQ(buffer->text(), c.result) << ::testing::PrintToString(c.buffer);
  }
}

TEST(HostEdits, ReplaceAndInsertAtOnePositionAndBytesAfterNonAscii) {
  testing::FakeIde ide;
  // The accented letter fills bytes 6 and 7, which puts x at byte 11. Counting letters instead of
  // bytes would give 10 and replace the space.
  auto *buffer = ide.open_file("/p/A.pas", "s := '\xC3\xA9'; x := 1;\nend.");
  // The insertion comes first in the list and still lands after the replacement.
  ApplyTextEdits(
      *buffer, {Edit(1, 11, 1, 11, " { set }"), Edit(1, 11, 1, 12, "y"), Edit(2, 0, 2, 3, "END")});
  EXPECT_EQ(buffer->text(), "s := '\xC3\xA9'; y { set } := 1;\nEND.");
  EXPECT_EQ(buffer->undo_count(), 1u); // one undo step for the three changes
  ASSERT_TRUE(buffer->undo());
  EXPECT_EQ(buffer->text(), "s := '\xC3\xA9'; x := 1;\nend.");
}

TEST(HostEdits, EditsThatCannotBePlacedRefuseTheDocumentBeforeAnyWrite) {
  struct Case {
    std::vector<TTextEdit> edits;
    std::string message;
  } cases[] = {
      {{Edit(1, 1, 1, 4, "x"), Edit(1, 2, 1, 5, "y")}, "Edits overlap at byte 2"},
      {{Edit(1, 1, 1, 4, "x"), Edit(1, 2, 1, 2, "y")}, "Edits overlap at byte 2"},
      {{Edit(1, 1, 1, 4, ""), Edit(1, 1, 1, 2, "")}, "Edits overlap at byte 1"},
      {{Edit(1, 0, 1, 1, "x"), Edit(1, 9, 1, 9, "y")},
       "Edit 2 names line 1, character 9, outside the text"},
      {{Edit(3, 0, 3, 0, "x")}, "Edit 1 names line 3, character 0, outside the text"},
      {{Edit(1, 4, 1, 2, "x")}, "Edit 1 ends at line 1, character 2, before its start"},
  };
  for (const auto &c : cases) {
    testing::FakeIde ide;
    auto *buffer = ide.open_file("/p/A.pas", "abcdef\n");
    try {
      ApplyTextEdits(*buffer, c.edits);
      // Reached when no exception was thrown, which would otherwise pass unnoticed.
      ADD_FAILURE() << "applied: " << c.message;
    } catch (const EEditRefused &e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(buffer->text(), "abcdef\n");
    EXPECT_EQ(buffer->undo_count(), 0u);
  }
}

/// "/p/All.groupproj" with one project of these modules.
testing::ProjectGroupSpec Group(std::vector<std::string> modules) {
  testing::ProjectSpec project;
  project.file_name = "/p/App.dproj";
  project.modules = std::move(modules);
  testing::ProjectGroupSpec group;
  group.file_name = "/p/All.groupproj";
  group.projects.push_back(std::move(project));
  return group;
}

// Sets up three kinds of file: A.pas is open and in the project group, B.pas is in the group but
// only on disk, and Other.pas is on disk outside the group. The tests depend on these differences.
class WorkspaceEdits : public ::testing::Test {
protected:
  void SetUp() override {
    kestrine::set_log_sink(sink);
    // Some tests count log messages, so the level is lowered for the test and put back in
    // TearDown, as level and sink are shared by the whole process.
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Debug);
    ide.open_project_group(Group({"/p/A.pas", "/p/B.pas"}));
    a = ide.open_file("/p/A.pas", "unit A;\n");
    ide.disk_files["/p/B.pas"] = "unit B;\r\n";
    ide.disk_files["/q/Other.pas"] = "unit Other;\n";
  }
  void TearDown() override {
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
    kestrine::set_log_sink(nullptr);
  }
  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  testing::FakeIde ide;
  testing::FakeSourceEditor *a = nullptr;
};

TEST_F(WorkspaceEdits, TwoDocumentsOneOpenedFirstEachOneUndoStep) {
  // Position 2:0 of A.pas is the empty line after its final break, byte 8 of "unit A;\n", so the
  // slashes land at the very end.
  TWorkspaceEdit edit{{Document("/p/A.pas", {Edit(1, 5, 1, 6, "Alpha"), Edit(2, 0, 2, 0, "//")}),
                       Document("/p/B.pas", {Edit(1, 5, 1, 6, "Beta")})}};
  EXPECT_TRUE(ApplyWorkspaceEdit(edit).empty());
  EXPECT_EQ(a->text(), "unit Alpha;\n//");
  auto *b = ide.buffer("/p/B.pas");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text(), "unit Beta;\r\n");
  EXPECT_EQ(a->undo_count(), 1u);
  EXPECT_EQ(b->undo_count(), 1u);
  // The number counts documents, not edits: there are three edits in two documents.
  EXPECT_EQ(sink->count_containing("Apply Workspace Edit (2 changes)"), 1u);
  EXPECT_EQ(sink->count_containing("Write to text editor: /p/A.pas"), 1u);
  EXPECT_EQ(sink->count_containing("Write to text editor: /p/B.pas"), 1u);
  EXPECT_EQ(sink->count_containing("Write finished"), 2u);
  for (const auto &record : sink->records())
    EXPECT_EQ(record.target, "Fennick.Utils");
}

TEST_F(WorkspaceEdits, AChangedBufferIsRefusedAndTheOthersEdited) {
  // Records the state of the open buffers. Typing afterwards makes A.pas differ from the record,
  // while B.pas was not open then and still is not, so its edit goes through.
  TBufferCounters counters = TakeBufferCounters(); // the request goes out
  a->type_text("unit A; // typed\n");
  TWorkspaceEdit edit{{Document("/p/A.pas", {Edit(1, 5, 1, 6, "Alpha")}),
                       Document("/p/B.pas", {Edit(1, 5, 1, 6, "Beta")})}};
  auto refused = ApplyWorkspaceEdit(edit, &counters);
  EXPECT_EQ(refused,
            (std::vector<TRefusedDocument>{{"/p/A.pas", std::string(kDocumentChangedMessage)}}));
  // A refusal concerns one document, and the typed text stays as it was.
  EXPECT_EQ(a->text(), "unit A; // typed\n");
  ASSERT_NE(ide.buffer("/p/B.pas"), nullptr);
  EXPECT_EQ(ide.buffer("/p/B.pas")->text(), "unit Beta;\r\n");
  EXPECT_EQ(sink->count_containing("Edits of /p/A.pas not applied: The document changed"), 1u);
}

TEST_F(WorkspaceEdits, ABufferOpenedOrClosedSinceTheRequestIsRefused) {
  TBufferCounters counters = TakeBufferCounters();
  // B.pas had no buffer when the counters were taken. Its edits were worked out for other text
  // than the one now open, so a new buffer counts as a change.
  ide.open_file("/p/B.pas", "unit B; // opened and typed in\n");
  ide.close_file("/p/A.pas");
  // Gives the closed file text on disk, so it could be opened again. The refusal then comes from
  // the counters and not from a file that cannot be found.
  ide.disk_files["/p/A.pas"] = "unit A;\n";
  TWorkspaceEdit edit{{Document("/p/A.pas", {Edit(1, 5, 1, 6, "Alpha")}),
                       Document("/p/B.pas", {Edit(1, 5, 1, 6, "Beta")})}};
  auto refused = ApplyWorkspaceEdit(edit, &counters);
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0].Reason, kDocumentChangedMessage);
  EXPECT_EQ(refused[1].Reason, kDocumentChangedMessage);
  EXPECT_EQ(ide.buffer("/p/A.pas"), nullptr); // not opened to be edited
  EXPECT_EQ(ide.buffer("/p/B.pas")->text(), "unit B; // opened and typed in\n");
}

TEST_F(WorkspaceEdits, FilesOutsideTheWorkspaceAndBadEditsAreRefusedUnopenableOnesSkipped) {
  TWorkspaceEdit edit{{Document("/q/Other.pas", {Edit(1, 0, 1, 0, "x")}),
                       Document("/p/A.pas", {Edit(1, 0, 1, 3, "a"), Edit(1, 1, 1, 2, "b")}),
                       {{"untitled:Unit9", std::nullopt}, {Edit(1, 0, 1, 0, "x")}}}};
  // Gone.pas belongs to this group but has no text in disk_files, so it cannot be opened and is
  // skipped without an entry among the refused. A.pas is still open and therefore gets as far as
  // the check of its edits.
  ide.open_project_group(Group({"/p/Gone.pas"}));
  edit.DocumentChanges.push_back(Document("/p/Gone.pas", {Edit(1, 0, 1, 0, "x")}));
  auto refused = ApplyWorkspaceEdit(edit);
  // The refused documents come back in the order of the edit, and a document that is no file is
  // named by its URI.
  EXPECT_EQ(refused, (std::vector<TRefusedDocument>{
                         {"/q/Other.pas", "The file is neither open nor part of the project group"},
                         {"/p/A.pas", "Edits overlap at byte 1"},
                         {"untitled:Unit9", "The document is no file"}}));
  EXPECT_EQ(ide.buffer("/q/Other.pas"), nullptr);
  EXPECT_EQ(ide.buffer("/p/Gone.pas"), nullptr);
  EXPECT_EQ(a->text(), "unit A;\n");
}

TEST_F(WorkspaceEdits, TheViewOfAFileIsTheFrontOneOrItsModulesBroughtForward) {
  auto *b = ide.open_file("/p/B2.pas", "unit B2;\n"); // now in front
  EXPECT_EQ(GetEditViewForFile("/p/B2.pas"), &b->view());
  // A.pas is open behind B2.pas. Asking for its view also brings it to the front, which the check
  // of the current view confirms.
  host::EditView *view = GetEditViewForFile("/p/A.pas");
  EXPECT_EQ(view, &a->view());
  EXPECT_EQ(GetCurrentEditView(), &a->view());
  host::EditView *opened = GetEditViewForFile("/p/B.pas");
  ASSERT_NE(ide.buffer("/p/B.pas"), nullptr); // opened
  EXPECT_EQ(opened, &ide.buffer("/p/B.pas")->view());
  // Neither open nor in the project group, so there is no view and nothing is opened.
  EXPECT_EQ(GetEditViewForFile("/p/None.pas"), nullptr);
}

} // namespace
} // namespace fennick::utils

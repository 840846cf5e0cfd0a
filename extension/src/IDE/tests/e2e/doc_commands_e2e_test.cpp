// The check, format and fold commands against the real server on the sample group: the
// findings in the message view, the format's edits in a CR LF buffer, and the folds at
// the comments the server reports.
#include <gtest/gtest.h>

#include <set>

#include "quillstone/commands/doc_commands.h"
#include "server_fixture.h"

namespace quillstone::testing {
namespace {

namespace fs = std::filesystem;
using commands::TDocCommands;
using commands::TScopeDialogModel;

// Blocks until the task has ended and drops any std::exception from it, so a failed request shows
// up in the checks on messages, text or folds and not as a throw out of the callback.
void WaitQuietly(const corvane::threading::ITaskRef &task) {
  try {
    task->Wait();
  } catch (const std::exception &) {
  }
}

class DocCommandsE2ETest : public ServerFixture {
protected:
  // The order matters: StartServer creates the docs that the commands are built on, and StartSync
  // needs the client and announces the units open by then, so the buffer is opened before it.
  void SetUp() override {
    OpenGroup(SampleDir() / "Sample.groupproj");
    StartServer();
    buffer = OpenUnit(SampleDir() / "Source" / "Acme.Geometry.Shapes.pas");
    StartSync();
    // The last callback waits in place for the task it is handed, which is why the tests can check
    // results straight after a command without polling.
    commands = std::make_unique<TDocCommands>(
        docs, [](const TScopeDialogModel &) { return 0; }, // Current File
        [](const corvane::threading::ITaskRef &task, const auto &, const std::string &) {
          WaitQuietly(task);
        });
  }
  void TearDown() override { commands.reset(); }

  fennick::testing::FakeSourceEditor *buffer = nullptr;
  std::unique_ptr<TDocCommands> commands;
};

TEST_F(DocCommandsE2ETest, CheckOfTheCurrentFileListsItsUnresolvedCref) {
  commands->CheckDoc();
  const auto &group = ide.message_groups[std::string(commands::kMessageGroup)];
  EXPECT_TRUE(group.shown);
  ASSERT_EQ(group.messages.size(), 1u);
  const auto &node = group.messages[0];
  // The heading node is the full file name with the number of findings below it, here one; the
  // finding's own text has the bare file name and the line.
  EXPECT_EQ(node.text, buffer->file_name() + " [1]");
  EXPECT_TRUE(node.bold);
  ASSERT_EQ(node.children.size(), 1u);
  EXPECT_EQ(node.children[0].text,
            "Acme.Geometry.Shapes.pas(148): Cref unresolved 'TShapeRenderer.Paint'");
  EXPECT_EQ(node.children[0].file_name, buffer->file_name());
  EXPECT_EQ(node.children[0].line, 148);
}

TEST_F(DocCommandsE2ETest, FormatOfTheCurrentFileKeepsCrLfAndASecondFormatChangesNothing) {
  const std::string before = buffer->text();
  commands->FormatDoc();
  // The streamed dialog text is evaluated only when the check fails, so index 0 is not touched on
  // an empty list.
  EXPECT_TRUE(ide.dialog_texts.empty()) << ide.dialog_texts[0];
  const std::string formatted = buffer->text();
  EXPECT_NE(formatted, before) << "the sample's comments are not all formatted";
  // However many comments change, the format may add no more than one undo step.
  EXPECT_LE(buffer->undo_count(), 1u);
  // Visits each LF and requires a CR just before it; the test for at > 0 keeps an LF at byte 0
  // from reading in front of the string.
  for (size_t at = formatted.find('\n'); at != std::string::npos; at = formatted.find('\n', at + 1))
    ASSERT_TRUE(at > 0 && formatted[at - 1] == '\r') << "a bare LF at byte " << at;
  commands->FormatDoc();
  EXPECT_EQ(buffer->text(), formatted);
}

TEST_F(DocCommandsE2ETest, FoldElidesEachCommentTheServerReportsAndUnfoldRestoresThem) {
  // The server's ranges, asked directly, for the comparison.
  auto ranges =
      docs->GetDocCommentRanges({language_server_protocol::FilePathToUri(buffer->file_name())}, {})
          ->GetResult();
  ASSERT_FALSE(ranges.empty());
  const std::string text = buffer->text();
  std::vector<std::string> lines;
  // Splits after each LF and keeps the line ends: "a\r\nb" gives "a\r\n" and "b". A text that ends
  // in LF adds no empty last line.
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  auto &control = buffer->view().control();
  for (int line = 1; line <= static_cast<int>(lines.size()); ++line)
    control.foldable[line] = line; // the editor could fold at any line
  std::set<int> starts;
  for (const auto &range : ranges) {
    // Lines count from 1 here, hence the index line - 1 below; the two assertions on the bounds
    // must come before that access.
    int line = static_cast<int>(range.Start.Line);
    starts.insert(line);
    ASSERT_GE(line, 1);
    ASSERT_LE(line, static_cast<int>(lines.size()));
    std::string first = lines[line - 1].substr(lines[line - 1].find_first_not_of(" \t"));
    EXPECT_EQ(first.rfind("///", 0), 0u) << "line " << line << ": " << first;
  }
  commands->FoldDoc();
  EXPECT_EQ(control.folded, starts);
  // Folding again must leave the same set, so the command does not toggle.
  commands->FoldDoc();
  EXPECT_EQ(control.folded, starts);
  commands->UnfoldDoc();
  EXPECT_TRUE(control.folded.empty());
  // One repaint for each of the three commands, including the second fold that changed nothing.
  EXPECT_EQ(buffer->view().repaints, 3);
}

} // namespace
} // namespace quillstone::testing

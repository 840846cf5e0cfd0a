// The host's editors: comment folding as the extension's fold commands use it, writers
// that are one undo step, and buffers that reach the disk only on Save.
#include <gtest/gtest.h>

#include "host_fixture.h"

namespace quillstone::host_qt::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test its own host, whose message boxes are recorded, so a test sets the answers in
// advance and reads afterwards what was asked. The editors it gets are raw pointers that no test
// deletes.
class EditorTest : public ::testing::Test {
protected:
  void SetUp() override { host_ = MakeHost(); }
  std::unique_ptr<QtHost> host_;
};

TEST_F(EditorTest, EachCommentBlockFoldsUnderItsFirstLineAndAnyLineOfItStandsForIt) {
  QtSourceEditor *editor = host_->open_editor(CopyFixture("Folding.pas").string());
  ASSERT_NE(editor, nullptr);
  QtEditView &view = *editor->view();
  // line asked -> the lines it hides (the `//` line 6 heads the block of lines 6-8).
  struct Case {
    int line;
    std::vector<int> hidden;
  } cases[] = {{7, {7, 8}}, {6, {7, 8}}, {8, {7, 8}}, {11, {12}}, {12, {12}}};
  // The cases share one view, so each round has to end with everything unfolded; a line left
  // hidden would spoil the next case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_FALSE(view.block_is_elided(c.line));
    ASSERT_TRUE(view.elide(c.line));
    EXPECT_TRUE(view.block_is_elided(c.line));
    for (int l = 1; l <= 16; ++l) {
      bool hidden = std::find(c.hidden.begin(), c.hidden.end(), l) != c.hidden.end();
      EXPECT_EQ(view.line_visible(l), !hidden) << "line " << l;
    }
    // From the last hidden line the search goes up to the block's header: from 8 past 7 to 6, and
    // from 12 to 11.
    EXPECT_EQ(view.previous_unelided_line(c.hidden.back()), c.hidden.front() - 1);
    ASSERT_TRUE(view.unelide(c.line));
    EXPECT_FALSE(view.block_is_elided(c.line));
    for (int l = 1; l <= 16; ++l)
      EXPECT_TRUE(view.line_visible(l)) << "line " << l;
  }
}

TEST_F(EditorTest, LinesOutsideAnyFoldCannotBeFolded) {
  QtSourceEditor *editor = host_->open_editor(CopyFixture("Folding.pas").string());
  ASSERT_NE(editor, nullptr);
  QtEditView &view = *editor->view();
  for (int line : {0, 1, 3, 500}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(view.block_is_elided(line));
    EXPECT_FALSE(view.elide(line));
    EXPECT_EQ(view.previous_unelided_line(std::max(line, 1)), std::max(line, 1));
  }
  // A single `///` line is no block of its own, and does not stand for the class around it.
  EXPECT_FALSE(view.elide(14));
  EXPECT_TRUE(view.line_visible(15));
  // Code inside a block does not stand for it; the block's own header folds it.
  EXPECT_FALSE(view.elide(13));
  ASSERT_TRUE(view.elide(9));
  EXPECT_FALSE(view.line_visible(13));
  EXPECT_TRUE(view.block_is_elided(9));
  EXPECT_TRUE(view.unelide(9));
  EXPECT_TRUE(view.line_visible(13));
}

TEST_F(EditorTest, AWriterIsOneUndoStepAndKeepsWholeCharacters) {
  // "Ä" and "é" are two bytes each: the writer's offsets are bytes.
  fs::path file = WriteFile("Unit1.pas", "unit Unit1; // Äé\n  x := 1;\n  y := 2;\nend.\n");
  QtSourceEditor *editor = host_->open_editor(file.string());
  ASSERT_NE(editor, nullptr);
  std::string before = editor->text();
  uint64_t changes = editor->change_count();
  {
    // Offsets count from the start of the old text, whatever has been inserted meanwhile, and each
    // call goes on from where the last one stopped. The first 15 bytes are plain ASCII, "Ä" ends
    // at 17, "é" with its line break at 20, and the ten bytes of the "x := 1;" line at 30.
    auto writer = editor->create_undoable_writer();
    writer->copy_to(15);   // "unit Unit1; // "
    writer->delete_to(17); // drops "Ä"
    writer->insert("Ö");
    writer->copy_to(20);   // "é\n"
    writer->delete_to(30); // drops "  x := 1;\n"
    writer->insert("  x := 10;\n");
    // No call covered the text after byte 30, and committing keeps it: the "y := 2;" and "end."
    // lines stand in the result without a last copy_to.
    writer->commit();
  }
  EXPECT_EQ(editor->text(), "unit Unit1; // Öé\n  x := 10;\n  y := 2;\nend.\n");
  EXPECT_GT(editor->change_count(), changes);
  EXPECT_TRUE(editor->modified());
  // The letter and the line were both replaced; a single undo has to take back the two together,
  // which it could not if each insert were a step of its own.
  editor->widget()->undo();
  EXPECT_EQ(editor->text(), before);
  editor->widget()->redo();
  EXPECT_EQ(editor->text(), "unit Unit1; // Öé\n  x := 10;\n  y := 2;\nend.\n");
}

TEST_F(EditorTest, AWriterDroppedWithoutCommitChangesNothing) {
  fs::path file = WriteFile("Unit1.pas", "unit Unit1;\nend.\n");
  QtSourceEditor *editor = host_->open_editor(file.string());
  ASSERT_NE(editor, nullptr);
  {
    // The inner scope ends the writer before the checks. Had it been committed, the first four
    // bytes, the word "unit", would have become "program".
    auto writer = editor->create_undoable_writer();
    writer->delete_to(4);
    writer->insert("program");
  }
  EXPECT_EQ(editor->text(), "unit Unit1;\nend.\n");
  EXPECT_FALSE(editor->modified());
}

TEST_F(EditorTest, EditsReachTheFileOnlyOnSaveWithItsByteOrderMark) {
  struct Case {
    const char *name;
    std::string bytes;
    std::string text;  // as the editor shows it
    std::string saved; // the file after an edit and Save
  } cases[] = {
      {"Utf8.pas", "unit A; // é\n", "unit A; // é\n", "unit B; // é\n"},
      {"Marked.pas", "\xEF\xBB\xBFunit A;\n", "unit A;\n", "\xEF\xBB\xBFunit B;\n"},
      // Not UTF-8: read as Windows-1252 and written as marked UTF-8.
      {"Ansi.pas", "unit A; // caf\xE9\n", "unit A; // café\n", "\xEF\xBB\xBFunit B; // café\n"},
  };
  // Each case replaces the one byte from offset 5 to 6, so "A" becomes "B". The offsets count the
  // editor's text, which for the marked file begins after the three bytes of the mark.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = WriteFile(c.name, c.bytes);
    QtSourceEditor *editor = host_->open_editor(file.string());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), c.text);
    auto writer = editor->create_undoable_writer();
    writer->copy_to(5);
    writer->delete_to(6);
    writer->insert("B");
    writer->commit();
    EXPECT_EQ(ReadFile(file), c.bytes) << "written before Save";
    // save_top takes no file and works on the view in front, so this editor is brought there
    // first.
    editor->view()->show();
    ASSERT_TRUE(host_->save_top());
    EXPECT_EQ(ReadFile(file), c.saved);
    EXPECT_FALSE(editor->modified());
    EXPECT_TRUE(host_->close_module(file.string()));
  }
}

TEST_F(EditorTest, ClosingAnEditorWithUnsavedChangesAsksFirst) {
  fs::path file = WriteFile("Unit1.pas", "unit Unit1;\nend.\n");
  QtSourceEditor *editor = host_->open_editor(file.string());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(host_->may_discard(file.string())) << "nothing to lose";
  EXPECT_TRUE(host_->message_boxes().shown().empty());
  editor->widget()->insert("x");
  // The recorded box gives back the answer set here, and may_discard has to hand it on.
  for (bool answer : {false, true}) {
    host_->message_boxes().set_recording(true, answer);
    EXPECT_EQ(host_->may_discard(file.string()), answer);
  }
  // set_recording keeps the boxes recorded before, so the count runs on: two here for the two
  // questions, and four at the end after two attempts to close the window. That these ask as well
  // shows that a yes to may_discard drops nothing by itself.
  ASSERT_EQ(host_->message_boxes().shown().size(), 2u);
  EXPECT_NE(host_->message_boxes().shown()[0].find("Unit1.pas"), std::string::npos);
  EXPECT_EQ(ReadFile(file), "unit Unit1;\nend.\n");
  // Closing the window asks the same way.
  host_->window()->show();
  host_->message_boxes().set_recording(true, false);
  EXPECT_FALSE(host_->window()->close());
  EXPECT_TRUE(host_->window()->isVisible());
  host_->message_boxes().set_recording(true, true);
  EXPECT_TRUE(host_->window()->close());
  EXPECT_EQ(host_->message_boxes().shown().size(), 4u);
}

TEST_F(EditorTest, AFileThatCannotBeReadOpensNoEditorAndSaysWhy) {
  fs::path missing = WorkDir() / "no-such-unit.pas";
  EXPECT_EQ(host_->open_editor(missing.string()), nullptr);
  EXPECT_EQ(host_->open_module(missing.string()), nullptr);
  ASSERT_FALSE(host_->message_boxes().shown().empty());
  EXPECT_NE(host_->message_boxes().shown().back().find("no-such-unit.pas"), std::string::npos);
}

/// Records what the IDE tells.
class Recorder final : public fennick::host::IdeNotifier {
public:
  void file_notification(fennick::host::FileNotification code,
                         const std::string &file_name) override {
    // An entry is the numeric code and the bare file name, such as "0 Unit1.pas". The folder is
    // left out because WriteFile makes a new one on each call.
    seen.push_back(std::to_string(static_cast<int>(code)) + " " +
                   fs::path(file_name).filename().string());
  }
  std::vector<std::string> seen;
};

class EditorRecorder final : public fennick::host::EditorNotifier {
public:
  void modified() override { ++modifications; }
  void destroyed() override { ++destructions; }
  int modifications = 0;
  int destructions = 0;
};

TEST_F(EditorTest, OpeningAndClosingFilesIsToldInOrder) {
  auto recorder = std::make_shared<Recorder>();
  int index = host_->ide_notifiers()->add_notifier(recorder);
  fs::path file = WriteFile("Unit1.pas", "unit Unit1;\nend.\n");
  QtSourceEditor *editor = host_->open_editor(file.string());
  ASSERT_NE(editor, nullptr);
  // A second request for an open file gives back the same editor; it must add no entry either,
  // since the list below has just three.
  EXPECT_EQ(host_->open_editor(file.string()), editor) << "opened once";
  auto watch = std::make_shared<EditorRecorder>();
  editor->add_notifier(watch);
  editor->widget()->insert("x");
  EXPECT_EQ(watch->modifications, 1);
  EXPECT_EQ(host_->top_view()->source_editor(), editor);
  EXPECT_TRUE(host_->close_module(file.string()));
  EXPECT_EQ(watch->destructions, 1);
  EXPECT_EQ(host_->top_view(), nullptr);
  EXPECT_EQ(recorder->seen,
            (std::vector<std::string>{"0 Unit1.pas", "1 Unit1.pas", "2 Unit1.pas"}));
  host_->remove_notifier(index);
  host_->open_editor(file.string());
  EXPECT_EQ(recorder->seen.size(), 3u) << "a removed notifier hears nothing";
}

TEST_F(EditorTest, CaretAndTopLineAreOneBased) {
  fs::path file = WriteFile("Unit1.pas", "unit Unit1;\n\ninterface\n\nend.\n");
  QtSourceEditor *editor = host_->open_editor(file.string());
  ASSERT_NE(editor, nullptr);
  std::vector<fennick::host::CaretPosition> moves;
  // The callback writes into the local moves by reference, while the view lives on in host_ after
  // the test body, so it is disposed before moves goes.
  auto watch =
      editor->view()->on_caret_changed([&](fennick::host::CaretPosition p) { moves.push_back(p); });
  host_->window()->show();
  editor->view()->set_caret({3, 4});
  EXPECT_EQ(editor->view()->caret(), (fennick::host::CaretPosition{3, 4}));
  ASSERT_TRUE(ProcessUntil([&] { return !moves.empty(); }, 2000));
  EXPECT_EQ(moves.back(), (fennick::host::CaretPosition{3, 4}));
  watch->Dispose();
  editor->view()->set_caret({1, 1});
  // Runs the event loop for its full 50 ms, as the condition never holds, so that a late call
  // would show up.
  ProcessUntil([] { return false; }, 50);
  EXPECT_EQ(moves.back(), (fennick::host::CaretPosition{3, 4})) << "disposed: no more calls";
  EXPECT_EQ(editor->view()->top_line(), 1);
}

} // namespace
} // namespace quillstone::host_qt::testing

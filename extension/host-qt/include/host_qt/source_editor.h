// A source buffer of the host in a QScintilla editor: the Pascal lexer with comment
// folding, UTF-8 text, one view per buffer, and writers whose changes are one undo step.
//
//   QtSourceEditor editor("/p/Unit1.pas", bytes, clock);
//   auto w = editor.create_undoable_writer();
//   w->copy_to(10); w->insert("X"); w->commit();   // one Ctrl+Z takes it back
//   editor.view()->elide(12);                       // folds the `///` block holding line 12
//
// Nothing reaches the disk but through `save`. Main thread only.
#pragma once

#include <QPointer>

#include <map>
#include <memory>
#include <string>

#include "corvane/clock.h"
#include "fennick/host/editor.h"
#include "support/error.h"

#include <Qsci/qsciscintilla.h>

namespace quillstone::host_qt {

class QtSourceEditor;

class QtEditView final : public fennick::host::EditView,
                         public fennick::host::EditControl,
                         public fennick::host::Folding {
public:
  explicit QtEditView(QtSourceEditor &editor) : editor_(editor) {}

  fennick::host::SourceEditor *source_editor() override;
  fennick::host::EditControl *edit_control() override { return this; }
  void set_caret(fennick::host::CaretPosition position) override;
  void set_top_line(int line) override;
  void repaint() override;
  void show() override;

  fennick::host::CaretPosition caret() const override;
  fennick::host::DisposableRef
  on_caret_changed(std::function<void(fennick::host::CaretPosition)> changed) override;
  int top_line() const override;
  int bottom_line() const override;
  fennick::host::Folding *folding() override { return this; }

  /// Folds: a line comment block folds under its first line, and a line of the block
  /// stands for it; any other line folds only when it heads a block itself.
  bool block_is_elided(int line) const override;
  bool elide(int line) override;
  bool unelide(int line) override;
  int previous_unelided_line(int line) const override;

  /// Whether the document line (1-based) is on screen, not folded away.
  bool line_visible(int line) const;
  /// Shows the view in front (set by the window that holds the editors).
  void set_show(std::function<void()> show) { show_ = std::move(show); }

private:
  /// The fold header (0-based) of the 1-based `line`: the line itself when it is one,
  /// else the header holding it; -1 for none.
  long header_of(int line) const;
  /// Whether the 0-based line is a `//` comment.
  bool is_line_comment(long line0) const;
  QsciScintilla *widget() const;

  QtSourceEditor &editor_;
  std::function<void()> show_;
};

class QtSourceEditor final : public fennick::host::SourceEditor {
public:
  /// `text` is the file's UTF-8 text without a byte-order mark; `bom` tells whether the
  /// file had one (a save writes it back).
  QtSourceEditor(std::string file_name, const std::string &text, bool bom);
  ~QtSourceEditor() override;
  QtSourceEditor(const QtSourceEditor &) = delete;
  QtSourceEditor &operator=(const QtSourceEditor &) = delete;

  std::string file_name() const override { return file_name_; }
  std::string text() const override;
  corvane::TDateTime modified_time() const override { return modified_time_; }
  uint64_t change_count() const override { return change_count_; }
  std::vector<fennick::host::EditView *> views() override;
  int add_notifier(std::shared_ptr<fennick::host::EditorNotifier> notifier) override;
  void remove_notifier(int index) override;
  std::unique_ptr<fennick::host::EditWriter> create_undoable_writer() override;

  /// The editor widget; the window that shows it takes it as a child.
  QsciScintilla *widget() const { return widget_; }
  QtEditView *view() { return &view_; }
  /// Replaces the text by `text` as one undo step, touching only the span that differs.
  void replace_text(const std::string &text);
  /// Writes the buffer to its file (temporary file, then rename).
  kestrine::Result<void> save();
  bool modified() const;
  /// Called after each change of the text, after the editor's own notifiers.
  void set_on_modified(std::function<void()> modified) { on_modified_ = std::move(modified); }
  /// Tells the notifiers that the editor goes away; the destructor does it too.
  void notify_destroyed();
  /// Forgets the notifiers without telling them (their code is going away).
  void drop_notifiers() { notifiers_.clear(); }

private:
  void text_changed();

  std::string file_name_;
  bool bom_;
  QPointer<QsciScintilla> widget_;
  QtEditView view_;
  uint64_t change_count_ = 0;
  corvane::TDateTime modified_time_;
  std::map<int, std::shared_ptr<fennick::host::EditorNotifier>> notifiers_;
  int next_notifier_ = 0;
  bool destroyed_ = false;
  std::function<void()> on_modified_;
};

/// Reads a source file for an editor: its UTF-8 text without the byte-order mark, and
/// whether it had one. Text that is not UTF-8 is read as Windows-1252, as the IDE does
/// with a file without a byte-order mark.
struct SourceText {
  std::string text;
  bool bom = false;
};
kestrine::Result<SourceText> ReadSourceFile(const std::string &file_name);

} // namespace quillstone::host_qt

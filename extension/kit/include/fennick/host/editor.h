// The IDE's source buffers and their views: text, undoable writes, caret and folding,
// and the notifications the extension follows.
//
//   auto w = editor->create_undoable_writer();
//   w->copy_to(10); w->delete_to(14); w->insert("Text"); w->commit();   // one undo step
//   view->edit_control()->caret()   -> {line 3, column 5}  (1-based)
//
// Offsets are bytes of the UTF-8 text, lines and columns are 1-based. Objects are the
// host's; a pointer stays valid until its notifier hears `destroyed`. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/clock.h"
#include "fennick/host/disposable.h"

namespace fennick::host {

class EditView;
class SourceEditor;

/// A position in an editor, 1-based.
struct CaretPosition {
  int line = 1;
  int column = 1;
  friend bool operator==(const CaretPosition &, const CaretPosition &) = default;
};

/// Writes into a buffer front to back: copy the unchanged text up to an offset, delete up
/// to an offset, insert. Nothing changes the buffer before `commit`.
class EditWriter {
public:
  virtual ~EditWriter() = default;
  /// Keeps the text up to `offset` of the original text.
  virtual void copy_to(size_t offset) = 0;
  /// Drops the original text up to `offset`.
  virtual void delete_to(size_t offset) = 0;
  virtual void insert(std::string_view text) = 0;
  /// Applies the writes as one undo step; the rest of the original text is kept. A writer
  /// dropped without `commit` changes nothing.
  virtual void commit() = 0;
};

/// What an editor tells its notifiers; every member may do nothing.
class EditorNotifier {
public:
  virtual ~EditorNotifier() = default;
  enum class ViewOperation { Inserted, Removed };
  virtual void view_notification(EditView * /*view*/, ViewOperation /*operation*/) {}
  virtual void view_activated(EditView * /*view*/) {}
  /// The text changed.
  virtual void modified() {}
  /// The editor goes away; the notifier is removed from it by the host afterwards.
  virtual void destroyed() {}
};

class SourceEditor {
public:
  virtual ~SourceEditor() = default;
  virtual std::string file_name() const = 0;
  virtual std::string text() const = 0;
  /// When the text last changed (the clock's date-time).
  virtual corvane::TDateTime modified_time() const = 0;
  /// Counts the changes of the text; grows with each.
  virtual uint64_t change_count() const = 0;
  virtual std::vector<EditView *> views() = 0;
  /// Registers a notifier; answers its index in the editor's list.
  virtual int add_notifier(std::shared_ptr<EditorNotifier> notifier) = 0;
  /// Removes the notifier of that index; an unknown index is ignored.
  virtual void remove_notifier(int index) = 0;
  virtual std::unique_ptr<EditWriter> create_undoable_writer() = 0;
};

/// Folding of documentation comments and other blocks; line numbers are the editor's.
class Folding {
public:
  virtual ~Folding() = default;
  virtual bool block_is_elided(int line) const = 0;
  virtual bool elide(int line) = 0;
  virtual bool unelide(int line) = 0;
  /// The nearest line at or above `line` that is not folded away.
  virtual int previous_unelided_line(int line) const = 0;
};

class EditControl {
public:
  virtual ~EditControl() = default;
  virtual CaretPosition caret() const = 0;
  /// Calls `changed` after each caret move, on the main thread.
  virtual DisposableRef on_caret_changed(std::function<void(CaretPosition)> changed) = 0;
  /// The first and last lines on screen.
  virtual int top_line() const = 0;
  virtual int bottom_line() const = 0;
  /// The control's folding; null when the host cannot fold.
  virtual Folding *folding() = 0;
};

class EditView {
public:
  virtual ~EditView() = default;
  virtual SourceEditor *source_editor() = 0;
  /// Null when the view has no editor control on screen.
  virtual EditControl *edit_control() = 0;
  /// Moves the caret and scrolls the view so that the caret is in sight.
  virtual void set_caret(CaretPosition position) = 0;
  /// Scrolls the view so that `line` is its first line on screen.
  virtual void set_top_line(int line) = 0;
  virtual void repaint() = 0;
  /// Brings the view to the front and focuses it.
  virtual void show() = 0;
};

/// What the editor services tell their notifiers; every member may do nothing.
class EditServicesNotifier {
public:
  virtual ~EditServicesNotifier() = default;
  virtual void view_activated(EditView * /*view*/) {}
  virtual void view_modified(EditView * /*view*/) {}
};

class EditorServices {
public:
  virtual ~EditorServices() = default;
  /// The view in front; null when no editor is open.
  virtual EditView *top_view() = 0;
  /// The open source buffers.
  virtual std::vector<SourceEditor *> buffers() = 0;
  virtual int add_notifier(std::shared_ptr<EditServicesNotifier> notifier) = 0;
  virtual void remove_notifier(int index) = 0;
  /// The right margin of the editor options of that name ("Borland.EditOptions.Pascal");
  /// none when the IDE has no such options.
  virtual std::optional<int> right_margin(std::string_view options_name) const = 0;
};

/// Codes of `IdeNotifier::file_notification`.
enum class FileNotification : int {
  FileOpening = 0,
  FileOpened = 1,
  FileClosing = 2,
  ActiveProjectChanged = 9,
};

class IdeNotifier {
public:
  virtual ~IdeNotifier() = default;
  virtual void file_notification(FileNotification /*code*/, const std::string & /*file_name*/) {}
  virtual void modified() {}
  virtual void destroyed() {}
};

class IdeNotifiers {
public:
  virtual ~IdeNotifiers() = default;
  virtual int add_notifier(std::shared_ptr<IdeNotifier> notifier) = 0;
  virtual void remove_notifier(int index) = 0;
};

} // namespace fennick::host

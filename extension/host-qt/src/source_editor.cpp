/*
 * Holds the text of one source file in a Scintilla widget and presents it as an editor with a
 * single view. ReadSourceFile decodes the file and decides whether save will write a UTF-8 mark.
 * Edits made by code collect in a QtEditWriter and reach the widget through replace_text on
 * commit; changes of the text come back through text_changed to the notifiers. Writer offsets are
 * UTF-8 bytes from 0, while the view converts between its callers' 1-based lines and columns and
 * Scintilla's 0-based ones.
 */
#include "host_qt/source_editor.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstring>

#include "kestrine/platform/host_files.h"
#include "kestrine/platform/text_decoding.h"
#include "support/write_all.h"

namespace quillstone::host_qt {

namespace host = fennick::host;
using Sci = QsciScintillaBase;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Handle for one signal connection, cut by Dispose or by destroying the handle. Doing both works
// because a second disconnect has no effect.
class CaretWatch final : public host::Disposable {
public:
  explicit CaretWatch(QMetaObject::Connection connection) : connection_(connection) {}
  ~CaretWatch() override { Dispose(); }
  void Dispose() override { QObject::disconnect(connection_); }

private:
  QMetaObject::Connection connection_;
};

/// Collects the writes front to back over the text the writer started with.
class QtEditWriter final : public host::EditWriter {
public:
  // Offsets refer to this copy throughout, whatever has been inserted. On "abcdef", copy_to(2),
  // delete_to(4), insert("X") and commit give "ab" + "X" + "ef" = "abXef".
  explicit QtEditWriter(QtSourceEditor &editor) : editor_(editor), original_(editor.text()) {}
  void copy_to(size_t offset) override {
    offset = std::min(offset, original_.size());
    if (offset > position_) {
      out_.append(original_, position_, offset - position_);
      position_ = offset;
    }
  }
  void delete_to(size_t offset) override {
    // Skips text without copying it. As in copy_to, the position moves forward only and stops at
    // the end of the original.
    position_ = std::max(position_, std::min(offset, original_.size()));
  }
  void insert(std::string_view text) override { out_ += text; }
  // Text after the position is kept, so a writer need not copy to the end. A second commit does
  // nothing, and a writer dropped without one leaves the editor unchanged.
  void commit() override {
    if (committed_)
      return;
    committed_ = true;
    out_.append(original_, position_);
    editor_.replace_text(out_);
  }

private:
  QtSourceEditor &editor_;
  std::string original_;
  std::string out_;
  size_t position_ = 0;
  bool committed_ = false;
};

} // namespace

kestrine::Result<SourceText> ReadSourceFile(const std::string &file_name) {
  auto bytes = kestrine::platform::read_host_file(file_name);
  if (!bytes)
    return std::unexpected(bytes.error());
  SourceText source;
  // Both flags are worked out from the raw bytes, so they must come before decode_source_text,
  // which is given the buffer by move.
  bool marked = std::string_view(*bytes).starts_with(kUtf8Bom);
  bool ansi = !marked && kestrine::platform::ansi_decoding_of(
                             *bytes, kestrine::platform::source_ansi_encoding())
                             .has_value();
  source.text = kestrine::platform::decode_source_text(std::move(*bytes),
                                                       kestrine::platform::source_ansi_encoding());
  // A file that was not UTF-8 is written back as UTF-8 with the mark that tells so.
  source.bom = marked || ansi;
  return source;
}

QtSourceEditor::QtSourceEditor(std::string file_name, const std::string &text, bool bom)
    : file_name_(std::move(file_name)), bom_(bom), widget_(new QsciScintilla()), view_(*this),
      modified_time_(corvane::CurrentClock().Now()) {
  widget_->setUtf8(true);
  auto *lexer = new QsciLexerPascal(widget_);
  lexer->setFoldComments(true);
  lexer->setFoldCompact(false);
  widget_->setLexer(lexer);
  widget_->setFolding(QsciScintilla::BoxedTreeFoldStyle);
  widget_->setMarginLineNumbers(0, true);
  widget_->setMarginWidth(0, QStringLiteral("00000"));
  // QtHost finds a tab's module by this name, so it must equal the module's file name.
  widget_->setObjectName(QString::fromStdString(file_name_));
  widget_->SendScintilla(Sci::SCI_SETTEXT, 0UL, text.c_str());
  // Without this call and the next, loading would count as an edit: undo could take the text away
  // and modified() would be true. The signal is connected last for the same reason.
  widget_->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
  widget_->SendScintilla(Sci::SCI_SETSAVEPOINT);
  widget_->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
  QObject::connect(widget_, &QsciScintilla::textChanged, widget_, [this] { text_changed(); });
}

// Notifiers are told while the widget still exists. If close_module has done so already, the flag
// in notify_destroyed prevents a second round.
QtSourceEditor::~QtSourceEditor() {
  notify_destroyed();
  delete widget_.data();
}

void QtSourceEditor::notify_destroyed() {
  if (destroyed_)
    return;
  destroyed_ = true;
  auto notifiers = notifiers_;
  for (auto &[index, notifier] : notifiers)
    notifier->destroyed();
  notifiers_.clear();
}

std::string QtSourceEditor::text() const {
  if (!widget_)
    return {};
  auto length = static_cast<size_t>(widget_->SendScintilla(Sci::SCI_GETLENGTH));
  // Points into Scintilla's own buffer and is good only until the text next changes, hence the
  // copy.
  auto *data = reinterpret_cast<const char *>(widget_->SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
  return std::string(data, length);
}

std::vector<host::EditView *> QtSourceEditor::views() { return {&view_}; }

int QtSourceEditor::add_notifier(std::shared_ptr<host::EditorNotifier> notifier) {
  int index = next_notifier_++;
  notifiers_[index] = std::move(notifier);
  return index;
}

void QtSourceEditor::remove_notifier(int index) { notifiers_.erase(index); }

std::unique_ptr<host::EditWriter> QtSourceEditor::create_undoable_writer() {
  return std::make_unique<QtEditWriter>(*this);
}

// Replaces only the span that differs, in one undo step, so a caret or fold outside it is kept.
// From "foo(1);" to "foo(22);" the prefix is 4 and the suffix 2, so the byte at 4 is replaced by
// "22".
void QtSourceEditor::replace_text(const std::string &replacement) {
  std::string old = this->text();
  // é (C3 A9) and è (C3 A8) share their first byte; stepping back from the A9 returns the prefix
  // to 0.
  size_t prefix = 0;
  size_t limit = std::min(old.size(), replacement.size());
  while (prefix < limit && old[prefix] == replacement[prefix])
    ++prefix;
  // Keep whole UTF-8 characters on both sides of the span.
  while (prefix > 0 && (static_cast<unsigned char>(old[prefix]) & 0xC0) == 0x80)
    --prefix;
  // Bounded by limit - prefix so that the two ends cannot overlap. From "aa" to "aaa" the prefix
  // is 2 and the suffix must be 0; an unbounded count would find 2, and the length 3 - 2 - 2 would
  // wrap around.
  size_t suffix = 0;
  while (suffix < limit - prefix &&
         old[old.size() - 1 - suffix] == replacement[replacement.size() - 1 - suffix])
    ++suffix;
  while (suffix > 0 && (static_cast<unsigned char>(old[old.size() - suffix]) & 0xC0) == 0x80)
    --suffix;
  // Equal texts add no undo step and report no change.
  if (prefix == old.size() && prefix == replacement.size())
    return;
  std::string middle = replacement.substr(prefix, replacement.size() - prefix - suffix);
  widget_->SendScintilla(Sci::SCI_BEGINUNDOACTION);
  widget_->SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(prefix),
                         static_cast<long>(old.size() - suffix));
  widget_->SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(middle.size()),
                         middle.c_str());
  widget_->SendScintilla(Sci::SCI_ENDUNDOACTION);
  widget_->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
}

kestrine::Result<void> QtSourceEditor::save() {
  std::string bytes = (bom_ ? std::string(kUtf8Bom) : std::string()) + text();
  // Placed beside the file, since a rename cannot cross file systems.
  std::string temp = file_name_ + ".quillstone-host.tmp";
  if (int err = kestrine::write_then_rename(temp, file_name_, bytes); err != 0)
    return std::unexpected(
        kestrine::Error::format("Cannot save {}: {}", file_name_, std::strerror(err)));
  // Reached only after a successful write, so a failed save leaves modified() true.
  widget_->SendScintilla(Sci::SCI_SETSAVEPOINT);
  return {};
}

bool QtSourceEditor::modified() const {
  return widget_ && widget_->SendScintilla(Sci::SCI_GETMODIFY) != 0;
}

void QtSourceEditor::text_changed() {
  ++change_count_;
  modified_time_ = corvane::CurrentClock().Now();
  auto notifiers = notifiers_;
  for (auto &[index, notifier] : notifiers)
    notifier->modified();
  if (on_modified_)
    on_modified_();
}

// ---- the view ----

QsciScintilla *QtEditView::widget() const { return editor_.widget(); }

host::SourceEditor *QtEditView::source_editor() { return &editor_; }

void QtEditView::set_caret(host::CaretPosition position) {
  // Values below 1 count as 1, so {0, 0} is the start of the text. The line is unfolded before the
  // caret goes there.
  int line = std::max(position.line, 1) - 1;
  int column = std::max(position.column, 1) - 1;
  widget()->ensureLineVisible(line);
  widget()->setCursorPosition(line, column);
  widget()->ensureCursorVisible();
}

void QtEditView::set_top_line(int line) {
  long visible = widget()->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE,
                                         static_cast<unsigned long>(std::max(line, 1) - 1));
  widget()->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(visible));
}

void QtEditView::repaint() { widget()->viewport()->update(); }

void QtEditView::show() {
  if (show_)
    show_();
  widget()->setFocus();
}

host::CaretPosition QtEditView::caret() const {
  int line = 0, index = 0;
  widget()->getCursorPosition(&line, &index);
  return {line + 1, index + 1};
}

// The calls last as long as the returned handle is held.
host::DisposableRef QtEditView::on_caret_changed(std::function<void(host::CaretPosition)> changed) {
  auto connection = QObject::connect(widget(), &QsciScintilla::cursorPositionChanged, widget(),
                                     [changed = std::move(changed)](int line, int index) {
                                       changed({line + 1, index + 1});
                                     });
  return std::make_shared<CaretWatch>(connection);
}

int QtEditView::top_line() const {
  long first = widget()->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
  return static_cast<int>(widget()->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                                  static_cast<unsigned long>(first))) +
         1;
}

int QtEditView::bottom_line() const {
  long first = widget()->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
  long on_screen = std::max<long>(widget()->SendScintilla(Sci::SCI_LINESONSCREEN), 1);
  long last = widget()->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                      static_cast<unsigned long>(first + on_screen - 1));
  long lines = widget()->SendScintilla(Sci::SCI_GETLINECOUNT);
  // Caps the result at the end of a short text: 10 lines with room for 40 give 9 + 1 = 10.
  return static_cast<int>(std::min(last, lines - 1)) + 1;
}

long QtEditView::header_of(int line) const {
  long lines = widget()->SendScintilla(Sci::SCI_GETLINECOUNT);
  if (line < 1 || line > lines)
    return -1;
  // The lexer styles (and folds) lazily; folding must see the whole text.
  widget()->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
  auto l = static_cast<unsigned long>(line - 1);
  if (widget()->SendScintilla(Sci::SCI_GETFOLDLEVEL, l) & Sci::SC_FOLDLEVELHEADERFLAG)
    return static_cast<long>(l);
  // A line inside a comment block stands for the block's header; any other line (a
  // comment of one line among code) is no fold of its own, and never stands for the
  // code block around it.
  long parent = widget()->SendScintilla(Sci::SCI_GETFOLDPARENT, l);
  if (parent < 0)
    return -1;
  for (long at = parent; at <= static_cast<long>(l); ++at)
    if (!is_line_comment(at))
      return -1;
  return parent;
}

bool QtEditView::is_line_comment(long line0) const {
  long start =
      widget()->SendScintilla(Sci::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line0));
  long end =
      widget()->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line0));
  if (end - start < 2)
    return false;
  return widget()->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(start)) == '/' &&
         widget()->SendScintilla(Sci::SCI_GETCHARAT, static_cast<unsigned long>(start + 1)) == '/';
}

bool QtEditView::block_is_elided(int line) const {
  long header = header_of(line);
  return header >= 0 &&
         widget()->SendScintilla(Sci::SCI_GETFOLDEXPANDED, static_cast<unsigned long>(header)) == 0;
}

// True means that the line has a fold, not that anything changed: the action names the wanted
// state and does not toggle, so repeating it has no effect.
bool QtEditView::elide(int line) {
  long header = header_of(line);
  if (header < 0)
    return false;
  widget()->SendScintilla(Sci::SCI_FOLDLINE, static_cast<unsigned long>(header),
                          static_cast<long>(Sci::SC_FOLDACTION_CONTRACT));
  return true;
}

bool QtEditView::unelide(int line) {
  long header = header_of(line);
  if (header < 0)
    return false;
  widget()->SendScintilla(Sci::SCI_FOLDLINE, static_cast<unsigned long>(header),
                          static_cast<long>(Sci::SC_FOLDACTION_EXPAND));
  return true;
}

bool QtEditView::line_visible(int line) const {
  return widget()->SendScintilla(Sci::SCI_GETLINEVISIBLE,
                                 static_cast<unsigned long>(std::max(line, 1) - 1)) != 0;
}

int QtEditView::previous_unelided_line(int line) const {
  int l = std::max(line, 1);
  while (l > 1 && !line_visible(l))
    --l;
  return l;
}

} // namespace quillstone::host_qt

// The editing commands of the documentation editor page: the formatting, clipboard, undo,
// list, image and find commands of the toolbar by their command numbers, wrapping the
// selection as inline code or a parameter reference, pasting as text or with formatting,
// notes, code snippets, definition tables, and the display form of a link.
//
//   TEditorPageCommands commands(&presenter, &page);
//   commands.Execute(kCmdBold);              // "bold" on the selection, then notifyModified()
//   commands.Update(kCmdBold)                // {enabled, checked} from the pushed page state
//   commands.InsertNote(6);                  // a "warning" note from Configurations.xml
//
// Text goes into the page's script only JSON-encoded, and into its HTML only escaped.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "quillstone/doc_editor_control.h"
#include "quillstone/doc_editor_presenter.h"

namespace quillstone::editor {

/// The command numbers the toolbar's actions carry.
enum : int {
  kCmdCopy = 15,
  kCmdCut = 16,
  kCmdDelete = 17,
  kCmdPaste = 26,
  kCmdRedo = 29,
  kCmdUndo = 43,
  kCmdBold = 52,
  kCmdItalic = 56,
  kCmdUnderline = 63,
  kCmdFind = 67,
  kCmdStrikethrough = 91,
  kCmdHyperlink = 2124,
  kCmdInsertImage = 2168,
  kCmdNumbering = 2184,
  kCmdBullets = 2185,
  kCmdClearFormatting = 2230,
};

/// The page's editing command for a command number ("bold", "insertOrderedList"); none for
/// a number without one.
std::optional<std::string_view> EditingCommandName(int command);

/// The note type of a note index (0 "note" ... 10 "bcb"); none outside 0..10.
std::optional<std::string_view> NoteTypeName(int index);

/// How a reference is shown: the text after the first "|" (all of it without one), with
/// "{" and "}" as "<" and ">".
std::string ReferenceDisplayForm(std::string_view reference);

/// Whether an address may become a link: http, https and mailto addresses and relative
/// links; never javascript:, data:, file: or another scheme.
bool IsAllowedLinkAddress(std::string_view address);

/// The kinds of link the hyperlink dialog makes, with the class each writes.
enum class TLinkKind : uint8_t { Reference, Langword, Uri };
const char *LinkClass(TLinkKind kind);

/// The hyperlink dialog as the page commands drive it.
class IHyperlinkDialog {
public:
  virtual ~IHyperlinkDialog() = default;
  virtual void HideDisplayName() = 0;
  virtual void HideLangwordKind() = 0;
  virtual void HideUriKind() = 0;
  virtual void SetLinkKind(TLinkKind kind) = 0;
  virtual TLinkKind LinkKind() const = 0;
  virtual void SetReference(const std::string &reference) = 0;
  virtual std::string Reference() const = 0;
  virtual void SetDisplayName(const std::string &name) = 0;
  virtual std::string DisplayName() const = 0;
  virtual void SetAddress(const std::string &address) = 0;
  virtual void SelectLangword(const std::string &word) = 0;
  /// The reference, keyword or address the link goes to.
  virtual std::string Target() const = 0;
  /// True for OK.
  virtual bool ShowModal() = 0;
};

/// Where the selection is when the hyperlink dialog opens, as the page tells it.
struct THyperlinkContext {
  std::string table_id;           ///< the nearest table's id around the selection
  bool in_reference_list = false; ///< inside an entry of the See Also or Exceptions list
  bool on_anchor = false;
  std::string anchor_class, anchor_title, anchor_href, anchor_text;
  std::string text; ///< the selected text
};

/// Puts the dialog in its starting state for `context`.
void PrepareHyperlinkDialog(IHyperlinkDialog &dialog, const THyperlinkContext &context);
/// The HTML that replaces the selection after OK.
std::string HyperlinkHtml(const IHyperlinkDialog &dialog, const THyperlinkContext &context);

struct TCommandStatus {
  bool enabled = false;
  bool checked = false;
};

class TEditorPageCommands {
public:
  /// Asks the user for the text to find; none: cancelled.
  using TFindPrompt = std::function<std::optional<std::string>()>;
  /// Asks the user for an image file; none: cancelled.
  using TImagePrompt = std::function<std::optional<std::string>()>;

  /// Neither is owned; both outlive the commands.
  TEditorPageCommands(TDocEditorPresenter *presenter, TQtPageHost *page)
      : presenter_(presenter), page_(page) {}

  void SetFindPrompt(TFindPrompt prompt) { find_prompt_ = std::move(prompt); }
  void SetImagePrompt(TImagePrompt prompt) { image_prompt_ = std::move(prompt); }
  /// Replaces the clipboard's text for paste as text (tests, and hosts without one).
  void SetClipboardText(std::function<std::string()> text) { clipboard_text_ = std::move(text); }

  /// Design mode and a range whose parent element is content-editable.
  bool TryGetEditableRange() const;
  bool CanInsertText() const { return TryGetEditableRange(); }

  void Execute(int command);
  TCommandStatus Update(int command) const;

  void InsertHtml(const std::string &html);
  void NotifyPageModified();
  void WrapAsInlineCode() { Wrap("<code class=\"inline\">", "</code>"); }
  void WrapAsParamRef() { Wrap("<span class=\"paramref\">", "</span>"); }
  void WrapAsTypeParamRef() { Wrap("<span class=\"typeparamref\">", "</span>"); }
  void PasteAsText();
  void PasteWithFormatting();
  void InsertCode();
  void InsertDefinitionTable();
  /// A note of the type `index` names, titled and with the icon Configurations.xml gives
  /// it; nothing without either.
  void InsertNote(int index);

  /// Ctrl+K: the hyperlink dialog for the selection, made by `make_dialog`; on OK the
  /// link replaces the selection (a link being edited, the whole link).
  void InsertHyperlink(const std::function<std::unique_ptr<IHyperlinkDialog>()> &make_dialog);
  /// The reference last confirmed in the dialog, offered when it opens without one.
  static std::string &LastReference();

  /// The last text searched for.
  const std::string &LastFind() const { return last_find_; }

private:
  void Wrap(const std::string &open, const std::string &close);
  bool CommandTarget() const;
  void RunBlockCommand(int command);

  TDocEditorPresenter *presenter_;
  TQtPageHost *page_;
  TFindPrompt find_prompt_;
  TImagePrompt image_prompt_;
  std::function<std::string()> clipboard_text_;
  std::string last_find_;
};

} // namespace quillstone::editor

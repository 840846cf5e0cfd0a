/*
 * Carries out the editor's commands on the web page and tells the toolbar which of them are
 * available. Execute and Update take the same command numbers and apply matching conditions, based
 * on the presenter's mode and the page state, so a change to one usually needs the same change in
 * the other. Commands reach the page as browser actions, as named editing commands or as calls to
 * the page's own script functions, and edits are followed by a modification notice. Hyperlinks
 * take a longer path: a script describes and widens the selection, a modal dialog is filled from
 * that description, and its answer becomes the HTML that replaces the selection.
 */
#include "quillstone/page_commands.h"

#include <array>

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>
#include <QWebEnginePage>

#include <nlohmann/json.hpp>

#include "corvane/components/page_scripts.h"
#include "corvane/threading/main_thread.h"
#include "quillstone/utils.h"
#include "support/ascii.h"

namespace quillstone::editor {

namespace {

struct TCommandName {
  int command;
  std::string_view name;
};

// The names serve twice: Execute sends them to the page as editing commands, and Update uses them
// as keys into the enabled and latched maps of the page state. A command without an entry here is
// ignored by the default branch of Execute and gets a default status from Update.
constexpr std::array<TCommandName, 15> kCommandNames = {{
    {kCmdBold, "bold"},
    {kCmdItalic, "italic"},
    {kCmdUnderline, "underline"},
    {kCmdStrikethrough, "strikeThrough"},
    {kCmdUndo, "undo"},
    {kCmdRedo, "redo"},
    {kCmdClearFormatting, "removeFormat"},
    {kCmdBullets, "insertUnorderedList"},
    {kCmdNumbering, "insertOrderedList"},
    {kCmdInsertImage, "insertImage"},
    {kCmdFind, "find"},
    {kCmdCut, "cut"},
    {kCmdCopy, "copy"},
    {kCmdDelete, "forwardDelete"},
    {kCmdPaste, "paste"},
}};

// The position is the index that InsertNote receives, so 0 is "note" and 6 is "warning";
// reordering the list changes what existing callers insert. Each name is also an element name
// below configuration/notes.
constexpr std::array<std::string_view, 11> kNoteTypes = {
    "note",    "tip",       "implement", "caller", "inherit", "caution",
    "warning", "important", "security",  "delphi", "bcb"};

// Gives a quoted and escaped literal that can be placed straight into a script call. The text must
// be valid UTF-8, because dump throws on anything else.
std::string Json(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// Selects the editable block that holds the selected element (the element whose parent is
// content-editable), then deletes it with an editing command when `remove`, so that one
// undo brings it back; the value tells whether there was such a block.
QString SelectBlockScript(bool remove) {
  // Only a selection that starts at a child of an element can succeed: when it starts inside a
  // text node, b is null and the script answers false. Otherwise it climbs from the selected child
  // to the first element whose parent is editable. The flag is appended as the argument that
  // closes the call, and after a delete the focus goes to the former parent.
  return QStringLiteral(R"js((function (remove) {
  var s = window.getSelection();
  if (!s || !s.rangeCount) return false;
  var r = s.getRangeAt(0);
  var c = r.startContainer;
  var b = c.nodeType === 1 ? c.childNodes[r.startOffset] : null;
  while (b && b.nodeType === 1 &&
         !(b.parentNode && b.parentNode.nodeType === 1 && b.parentNode.isContentEditable))
    b = b.parentNode;
  if (!b || b.nodeType !== 1) return false;
  var parent = b.parentNode;
  var whole = document.createRange();
  whole.selectNode(b);
  s.removeAllRanges();
  s.addRange(whole);
  if (remove) {
    document.execCommand("delete", false, "");
    if (parent && parent.focus) parent.focus();
  }
  return true;
})()js") +
         (remove ? QStringLiteral("true)") : QStringLiteral("false)"));
}

} // namespace

std::optional<std::string_view> EditingCommandName(int command) {
  for (const TCommandName &entry : kCommandNames)
    if (entry.command == command)
      return entry.name;
  return std::nullopt;
}

std::optional<std::string_view> NoteTypeName(int index) {
  // The check covers both ends, since the index is signed and a negative one would turn into a
  // huge size_t.
  if (index < 0 || index >= static_cast<int>(kNoteTypes.size()))
    return std::nullopt;
  return kNoteTypes[static_cast<size_t>(index)];
}

// Drops everything up to the first bar and turns braces into angle brackets, so "Lists|TList{T}"
// is shown as "TList<T>". Without a bar the whole reference is kept.
std::string ReferenceDisplayForm(std::string_view reference) {
  auto bar = reference.find('|');
  std::string shown(bar == std::string_view::npos ? reference : reference.substr(bar + 1));
  for (char &c : shown) {
    if (c == '{')
      c = '<';
    else if (c == '}')
      c = '>';
  }
  return shown;
}

bool IsAllowedLinkAddress(std::string_view address) {
  std::string_view text = address;
  // The cast matters where char is signed: the bytes of non-ASCII letters would be negative there
  // and be stripped as if they were blanks.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
    text.remove_prefix(1);
  if (text.empty())
    return false;
  // A scheme is letters, digits, "+", "-" and "." before the first ":", ahead of any
  // "/", "?" or "#"; a link without one is relative.
  size_t end = text.find_first_of(":/?#");
  // With "page.html?x=a:b" the search stops at "?", so the later colon does not count and the
  // address is relative. With "mailto:someone" it stops at the colon and the scheme goes on to the
  // comparison below.
  if (end == std::string_view::npos || text[end] != ':')
    return true;
  std::string_view scheme = text.substr(0, end);
  // Letter case is ignored, so "HTTPS" passes, while a scheme outside these three, such as "file",
  // is refused.
  return kestrine::ascii_iequals(scheme, "http") || kestrine::ascii_iequals(scheme, "https") ||
         kestrine::ascii_iequals(scheme, "mailto");
}

const char *LinkClass(TLinkKind kind) {
  switch (kind) {
  case TLinkKind::Reference: return "seecref";
  case TLinkKind::Langword: return "seelangword";
  case TLinkKind::Uri: return "";
  }
  return "";
}

namespace {

// Strips control characters as well as blanks from both ends, since everything up to the space
// character counts; text made only of those becomes empty.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
    text.remove_suffix(1);
  return std::string(text);
}

// Describes the selection for the hyperlink dialog (THyperlinkContext, as JSON); inside a
// reference list the selection becomes the whole entry, on a link the whole link, so that
// the new link replaces either.
const char *const kHyperlinkContextScript = R"js((function () {
  var s = window.getSelection();
  if (!s || !s.rangeCount) return null;
  var r = s.getRangeAt(0);
  var el = r.commonAncestorContainer;
  if (el.nodeType !== 1) el = el.parentNode;
  var table = el.closest("table");
  var tableId = table ? (table.id || "") : "";
  var entry = null;
  if (/^(exceptions|seealso)$/i.test(tableId)) {
    for (var d = el; d && d.nodeType === 1; d = d.parentNode)
      if (d.tagName === "DIV" && d.isContentEditable && /exception|seealso/i.test(d.className)) { entry = d; break; }
  }
  var a = el.closest("a");
  var out = { tableId: tableId, inList: !!entry, text: r.toString(), anchor: null };
  if (a) out.anchor = { cls: a.className || "", title: a.getAttribute("title") || "",
                        href: a.getAttribute("href") || "", text: a.innerText || "" };
  var whole = document.createRange();
  if (entry) {
    var div = el.closest("div[contenteditable=true]") || entry;
    whole.selectNodeContents(div.parentNode ? div : entry);
  } else if (a) {
    whole.selectNode(a);
  } else {
    return JSON.stringify(out);
  }
  s.removeAllRanges();
  s.addRange(whole);
  return JSON.stringify(out);
})())js";

} // namespace

// Fills the dialog from the selection: an existing link is offered for change with its own kind
// and target, and other selected text is offered as the start of a new link. With neither, the
// dialog keeps its initial values.
void PrepareHyperlinkDialog(IHyperlinkDialog &dialog, const THyperlinkContext &context) {
  if (context.in_reference_list) {
    dialog.HideDisplayName();
    dialog.HideLangwordKind();
    // With the other two kinds hidden as well, an entry in the exceptions list can only be a
    // reference.
    if (kestrine::ascii_iequals(context.table_id, "exceptions"))
      dialog.HideUriKind();
  }
  if (context.on_anchor) {
    if (kestrine::ascii_iequals(context.anchor_class, "seecref")) {
      dialog.SetLinkKind(TLinkKind::Reference);
      dialog.SetReference(context.anchor_title);
      // A name is set only when the link's text differs from what its reference would show. Left
      // empty, it lets HyperlinkHtml derive the text from whatever target the user picks; a link
      // titled "TList{T}" that reads "TList<T>" therefore follows a new target.
      if (!kestrine::ascii_iequals(ReferenceDisplayForm(context.anchor_title), context.anchor_text))
        dialog.SetDisplayName(Trimmed(context.anchor_text));
    } else if (!context.in_reference_list) {
      // Inside a reference list this branch is skipped, so a link of another class there does not
      // bring back a kind that was hidden above.
      if (kestrine::ascii_iequals(context.anchor_class, "seelangword")) {
        dialog.SetLinkKind(TLinkKind::Langword);
        dialog.SelectLangword(context.anchor_title);
      } else {
        dialog.SetLinkKind(TLinkKind::Uri);
        dialog.SetAddress(context.anchor_href);
        dialog.SetDisplayName(context.anchor_text);
      }
    }
  } else if (!context.text.empty()) {
    std::string text = Trimmed(context.text);
    dialog.SetDisplayName(text);
    // A colon decides the first guess: "TShape" is offered as a reference, "mailto:someone" as an
    // address. The user can still change the kind in the dialog.
    if (text.find(':') == std::string::npos) {
      dialog.SetLinkKind(TLinkKind::Reference);
      dialog.SetReference(text);
    } else {
      dialog.SetLinkKind(TLinkKind::Uri);
      dialog.SetAddress(text);
    }
  }
}

std::string HyperlinkHtml(const IHyperlinkDialog &dialog, const THyperlinkContext &context) {
  using quillstone::utils::EscapeXml;
  TLinkKind kind = dialog.LinkKind();
  std::string target = dialog.Target();
  std::string display = Trimmed(dialog.DisplayName());
  // A reference falls back to its display form, the other kinds to the bare target, so a blank
  // name still gives the link visible text.
  if (display.empty())
    display = kind == TLinkKind::Reference ? ReferenceDisplayForm(target) : target;
  // The see-also list takes the target as plain text; kind and display name play no part there.
  if (kestrine::ascii_iequals(context.table_id, "seealso"))
    return EscapeXml(target);
  // An address the page could run or that reads local files never becomes a link.
  std::string address = kind == TLinkKind::Uri ? target : "#";
  // The refused address is replaced only in href; title still carries what the user entered.
  if (kind == TLinkKind::Uri && !IsAllowedLinkAddress(address))
    address = "#";
  // Target, address and display name are escaped, since they can hold quotes and angle brackets.
  // For a reference to "TList{T}" without a name, href is "#", title keeps the braces and the text
  // is the escaped form of "TList<T>".
  return "<a class=\"" + std::string(LinkClass(kind)) + "\" href=\"" + EscapeXml(address) +
         "\" title=\"" + EscapeXml(target) + "\">" + EscapeXml(display) + "</a>";
}

// The static local is shared by all instances and lasts as long as the process; it is empty until
// a reference has been accepted.
std::string &TEditorPageCommands::LastReference() {
  static std::string last;
  return last;
}

void TEditorPageCommands::InsertHyperlink(
    const std::function<std::unique_ptr<IHyperlinkDialog>()> &make_dialog) {
  if (!TryGetEditableRange() || !make_dialog)
    return;
  std::optional<kestrine::Result<std::string>> answer;
  page_->eval(kHyperlinkContextScript,
              [&answer](kestrine::Result<std::string> result) { answer = std::move(result); });
  // The callback writes to a local variable by reference, so the function must not go on before
  // the answer has arrived. The outer has_value only says that it came; the check after the wait
  // asks whether the script succeeded.
  corvane::threading::MainThread().wait_until([&] { return answer.has_value(); },
                                              corvane::threading::INFINITE);
  if (!answer->has_value())
    return;
  // The script returns JSON text as a string, and that string arrives encoded as JSON itself,
  // hence two parses. Exceptions are switched off, so bad input yields a discarded value that
  // fails the type test, and the null returned for a missing selection ends here too.
  auto outer = nlohmann::json::parse(answer->value(), nullptr, false);
  if (!outer.is_string())
    return;
  auto json = nlohmann::json::parse(outer.get<std::string>(), nullptr, false);
  if (!json.is_object())
    return;
  THyperlinkContext context;
  context.table_id = json.value("tableId", "");
  context.in_reference_list = json.value("inList", false);
  context.text = json.value("text", "");
  if (json.contains("anchor") && json["anchor"].is_object()) {
    const auto &a = json["anchor"];
    context.on_anchor = true;
    context.anchor_class = a.value("cls", "");
    context.anchor_title = a.value("title", "");
    context.anchor_href = a.value("href", "");
    context.anchor_text = a.value("text", "");
  }
  // By now the script has already widened the selection to the whole link or list entry, so the
  // HTML inserted later replaces all of it.
  auto dialog = make_dialog();
  if (!dialog)
    return;
  PrepareHyperlinkDialog(*dialog, context);
  // The last reference is a fallback only: one taken from the selection or from an existing link
  // stays.
  if (dialog->Reference().empty() && !LastReference().empty())
    dialog->SetReference(LastReference());
  static const char *const kFocusActive =
      "(function(){var e=document.activeElement;if(e&&e.focus)e.focus();})()";
  // On cancel nothing is inserted, but the active element still gets the focus back after the
  // modal dialog.
  if (!dialog->ShowModal()) {
    page_->run_script(kFocusActive);
    return;
  }
  // Langwords and addresses are not remembered, so the next dialog is not offered one of them as a
  // reference.
  if (dialog->LinkKind() == TLinkKind::Reference)
    LastReference() = dialog->Reference();
  InsertHtml(HyperlinkHtml(*dialog, context));
  page_->run_script(kFocusActive);
  page_->run_script("checkSpareTableRow()");
}

bool TEditorPageCommands::CommandTarget() const {
  QWebEnginePage *target = nullptr;
  // Only the success of the lookup matters; the page it finds is not used.
  return page_->Control() && corvane::components::TryGetCommandTarget(*page_->Control(), target);
}

// The editable flag comes from the last known page state, so this asks the page nothing and is
// cheap enough for Update to call for each command.
bool TEditorPageCommands::TryGetEditableRange() const {
  return presenter_->IsDesignMode() && CommandTarget() && page_->State().editable;
}

void TEditorPageCommands::NotifyPageModified() { page_->run_script("notifyModified()"); }

// The markup goes in as it stands, so callers must escape any plain text they put into it. The
// modification notice is included.
void TEditorPageCommands::InsertHtml(const std::string &html) {
  if (!presenter_->IsDesignMode())
    return;
  page_->paste_html(html);
  NotifyPageModified();
}

void TEditorPageCommands::Wrap(const std::string &open, const std::string &close) {
  if (!TryGetEditableRange())
    return;
  // Only the selected text is used, so formatting inside the selection is dropped. The two tags
  // are raw markup; the text between them is escaped, and "TList<T>" keeps its brackets as
  // letters.
  InsertHtml(open + quillstone::utils::EscapeXml(page_->State().selection.text) + close);
}

void TEditorPageCommands::PasteAsText() {
  if (!TryGetEditableRange())
    return;
  std::string text =
      clipboard_text_ ? clipboard_text_() : QGuiApplication::clipboard()->text().toStdString();
  // Escaping keeps markup as letters: a clipboard holding "<b>x</b>" shows those eight characters
  // instead of a bold x.
  InsertHtml(quillstone::utils::EscapeXml(text));
  NotifyPageModified();
}

void TEditorPageCommands::PasteWithFormatting() {
  if (!TryGetEditableRange())
    return;
  // The browser's own paste inserts the clipboard content, so formatting survives, unlike in
  // PasteAsText.
  page_->Control()->page()->triggerAction(QWebEnginePage::Paste);
  NotifyPageModified();
}

void TEditorPageCommands::InsertCode() {
  // Chromium merges a block inserted into a line that holds text with that line: the
  // snippet goes onto a line of its own.
  page_->run_script(
      "(function(){var s=getSelection();if(s&&s.rangeCount){var r=s.getRangeAt(0);"
      "var n=r.startContainer;if(n.nodeType===3?n.data.trim()!=='':n.textContent.trim()!=='')"
      "document.execCommand('insertParagraph',false,'');}})()");
  page_->run_script("insertCode()");
}

void TEditorPageCommands::InsertDefinitionTable() { page_->run_script("insertDefinitionTable()"); }

// An unknown index, or a configuration without a title or an icon for the note type, leaves the
// page untouched.
void TEditorPageCommands::InsertNote(int index) {
  auto name = NoteTypeName(index);
  if (!name)
    return;
  const auto &configuration = presenter_->Configuration();
  // The name comes from the fixed table above, so it can go into the path without quoting; title
  // and icon are free text and pass through Json before they reach the script.
  auto title =
      configuration.SelectSingleNodeText("//configuration/notes/" + std::string(*name) + "/title");
  if (!title)
    return;
  auto icon = configuration.SelectSingleNodeText("//configuration/notes/" + std::string(*name) +
                                                 "/iconUri");
  if (!icon)
    return;
  page_->run_script("insertNote(" + Json(*name) + ", " + Json(*title) + ", " + Json(*icon) + ")");
}

void TEditorPageCommands::RunBlockCommand(int command) {
  TDocEditorControl *control = page_->Control();
  if (command == kCmdDelete) {
    // Deleting needs no browser action: the script selects the block and removes it in one go.
    control->ExecScript(SelectBlockScript(true));
  } else {
    auto action = command == kCmdCut ? QWebEnginePage::Cut : QWebEnginePage::Copy;
    QPointer<TDocEditorControl> alive(control);
    // The answer comes later, when the control may already be destroyed, so the callback holds a
    // guarded pointer. The action waits for that answer because it works on the selection the
    // script makes, and it is skipped when no block was found.
    control->ExecScript(SelectBlockScript(false), [alive, action](const QVariant &selected) {
      if (alive && selected.toBool())
        alive->page()->triggerAction(action);
    });
  }
  if (command != kCmdCopy)
    NotifyPageModified();
}

void TEditorPageCommands::Execute(int command) {
  if (!CommandTarget())
    return;
  const TPageState &state = page_->State();
  bool block_command = command == kCmdCopy || command == kCmdCut || command == kCmdDelete;
  // A selected block is handled before the editable test below, so these three commands do not
  // depend on the editable flag.
  if (presenter_->IsDesignMode() && block_command && state.kind == "Control" && state.has_block) {
    RunBlockCommand(command);
    return;
  }
  // Copying and finding change nothing and so work outside design mode too; the rest need an
  // editable range.
  if (command != kCmdCopy && command != kCmdFind && !TryGetEditableRange())
    return;
  QWebEnginePage *page = page_->Control()->page();
  // Leaving the switch with break leads to the modification notice at the end; cases that change
  // nothing, or that the user cancels, return instead.
  switch (command) {
  case kCmdFind: {
    if (!find_prompt_)
      return;
    auto text = find_prompt_();
    if (!text)
      return;
    last_find_ = *text;
    page->findText(QString::fromStdString(*text));
    return;
  }
  case kCmdCopy: page->triggerAction(QWebEnginePage::Copy); return;
  case kCmdCut: page->triggerAction(QWebEnginePage::Cut); break;
  case kCmdPaste: page->triggerAction(QWebEnginePage::Paste); break;
  case kCmdInsertImage: {
    auto file = image_prompt_ ? image_prompt_() : std::nullopt;
    if (!file)
      return;
    // The chosen path is turned into a file URL, because the page needs an address and not a bare
    // path.
    page_->exec("insertImage",
                QUrl::fromLocalFile(QString::fromStdString(*file)).toString().toStdString());
    break;
  }
  default: {
    auto name = EditingCommandName(command);
    if (!name)
      return;
    page_->exec(std::string(*name));
  }
  }
  NotifyPageModified();
}

TCommandStatus TEditorPageCommands::Update(int command) const {
  // A busy page gets the default status, since its state may not describe what is about to be
  // shown.
  if (page_->busy() || !CommandTarget())
    return {};
  const TPageState &state = page_->State();
  bool block_command = command == kCmdCopy || command == kCmdCut || command == kCmdDelete;
  if (presenter_->IsDesignMode() && block_command && state.kind == "Control" && state.has_block)
    return {true, false};
  if (command != kCmdCopy && command != kCmdFind && !TryGetEditableRange())
    return {};
  auto name = EditingCommandName(command);
  if (!name)
    return {};
  TCommandStatus status;
  switch (command) {
  // The clipboard commands are not the page script's to ask about: they run as the
  // user's own.
  case kCmdFind: status.enabled = true; break;
  case kCmdCopy:
  // Both need something selected, which the state reports as any kind other than "None".
  case kCmdCut: status.enabled = state.kind != "None"; break;
  case kCmdPaste: status.enabled = true; break;
  default: {
    auto enabled = state.enabled.find(std::string(*name));
    // A command that the page state does not list counts as disabled.
    status.enabled = enabled != state.enabled.end() && enabled->second;
  }
  }
  auto latched = state.latched.find(std::string(*name));
  // Likewise, a command missing from the latched map is shown unchecked.
  status.checked = latched != state.latched.end() && latched->second;
  return status;
}

} // namespace quillstone::editor

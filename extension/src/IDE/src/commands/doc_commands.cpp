/*
 * Runs the check, format and fold commands on documentation comments and shows their results in
 * the IDE. CheckDoc and FormatDoc ask for a scope in a dialog, then Check and Format send it to
 * the provider; Fold works on the top editor view instead. These three go through RunDocCommand
 * with one lambda that makes the request, one that handles the result and one that reports an
 * error. Check reports to the message view where there is one, the others to an error dialog. IDE
 * services are looked up when needed and may be null.
 */
#include "quillstone/commands/doc_commands.h"

#include <filesystem>

#include <fmt/format.h>

#include "corvane/log/log.h"
#include "fennick/workspace_edits.h"
#include "language_server_protocol/uri.h"
#include "quillstone/utils.h"

namespace quillstone::commands {

using fennick::host::Message;
using language_server_protocol::FilePathToUri;
using language_server_protocol::UriToFilePath;
namespace host = fennick::host;

namespace {

constexpr std::string_view kNoServer = "The Quillstone server is not running.";

host::Host *Ide() { return host::IdeServices(); }

// Whether `view` is still a view of an open buffer: a file closed while the request ran
// takes its views with it.
bool IsOpenView(host::EditorServices &editors, host::EditView *view) {
  // Only addresses are compared. The view itself is not touched, since it may already be
  // destroyed.
  for (host::SourceEditor *buffer : editors.buffers())
    for (host::EditView *open : buffer->views())
      if (open == view)
        return true;
  return false;
}

} // namespace

// Builds one bold parent per document, with its diagnostics as children. The number in brackets is
// the diagnostic count, so three findings give "path [3]", and a document without any still gets a
// node.
std::vector<Message> DiagnosticNodes(const std::vector<TDocumentDiagnostics> &documents) {
  std::vector<Message> nodes;
  for (const TDocumentDiagnostics &document : documents) {
    std::string path = UriToFilePath(document.TextDocument.Uri);
    std::string name = std::filesystem::path(path).filename().string();
    Message node;
    node.text = fmt::format("{} [{}]", path, document.Diagnostics.size());
    node.bold = true;
    for (const auto &diagnostic : document.Diagnostics) {
      Message item;
      item.line = static_cast<int>(diagnostic.Range.Start.Line);
      // The protocol counts characters from 0 and the message column from 1, so character 4
      // becomes column 5.
      item.column = static_cast<int>(diagnostic.Range.Start.Character) + 1;
      item.file_name = path;
      item.text = fmt::format("{}({}): {}", name, item.line, diagnostic.Message);
      node.children.push_back(std::move(item));
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void ShowCheckResults(host::MessageView &view, const std::vector<Message> &nodes) {
  const std::string group(kMessageGroup);
  view.add_group(group);
  // Clearing drops the messages of the previous check, so old and new results do not mix.
  view.clear_group(group);
  if (nodes.empty())
    view.add_title(group, std::string(kNoIssuesTitle));
  for (const Message &node : nodes)
    view.add_message(group, node);
  view.show_group(group);
}

TDocCommands::TDocCommands(std::shared_ptr<IDocProvider> provider, TScopeDialog dialog,
                           TShowTaskProgress show_progress)
    : provider_(std::move(provider)), dialog_(std::move(dialog)),
      show_progress_(std::move(show_progress)) {}

void TDocCommands::ShowError(const std::string &text) {
  // Logged first, so the text is kept even when there is no IDE or dialog service to show it.
  corvane::log::LogError(corvane::log::category::Main, "{}", text);
  if (host::Host *ide = Ide(); ide && ide->dialogs())
    ide->dialogs()->show_error(text);
}

void TDocCommands::ShowCheckError(const std::string &text) {
  host::Host *ide = Ide();
  // Without a message view the error falls back to the log and dialog of ShowError.
  if (!ide || !ide->message_view()) {
    ShowError(text);
    return;
  }
  const std::string group(kMessageGroup);
  host::MessageView &view = *ide->message_view();
  view.add_group(group);
  view.clear_group(group);
  view.add_title(group, text);
  view.show_group(group);
}

// Reports the missing provider where the calling command shows its other errors: the message view
// if check is true, a dialog otherwise.
bool TDocCommands::HasProvider(bool check) {
  if (provider_)
    return true;
  if (check)
    ShowCheckError(std::string(kNoServer));
  else
    ShowError(std::string(kNoServer));
  return false;
}

void TDocCommands::CheckDoc() {
  if (!dialog_ || !Ide())
    return;
  std::optional<int> choice = dialog_(CheckDocDialogModel());
  // No choice means no request is made. The scope is built only after the dialog returns, so it
  // reflects the editors and projects open at that moment.
  if (!choice)
    return;
  Check(BuildScope(*choice, *Ide()));
}

void TDocCommands::FormatDoc() {
  if (!dialog_ || !Ide())
    return;
  // open_options_ is tested when the dialog calls back, not when the model is built, so a handler
  // set in between still works.
  std::optional<int> choice = dialog_(FormatDocDialogModel([this] {
    if (open_options_)
      open_options_();
  }));
  if (!choice)
    return;
  Format(BuildScope(*choice, *Ide()));
}

void TDocCommands::Check(const TScope &scope) {
  if (!HasProvider(true))
    return;
  // The request lambda holds its own reference, so replacing provider_ does not destroy the object
  // it calls.
  auto provider = provider_;
  RunDocCommand<std::vector<TDocumentDiagnostics>>(
      std::string(kCheckCaption),
      [provider, scope](const TCancellationToken &token) {
        return provider->CheckDoc(scope, token);
      },
      [this](std::vector<TDocumentDiagnostics> documents) {
        host::Host *ide = Ide();
        if (ide && ide->message_view())
          ShowCheckResults(*ide->message_view(), DiagnosticNodes(documents));
      },
      [this](const std::string &error) { ShowCheckError(error); }, show_progress_);
}

void TDocCommands::Format(const TScope &scope) {
  if (!HasProvider(false))
    return;
  auto provider = provider_;
  TDocCommentFormat format;
  format.MaxWidth = utils::GetEditorRightMargin();
  // Taken as the request goes out: a buffer edited meanwhile is not overwritten.
  auto counters = fennick::utils::TakeBufferCounters();
  // The result handler borrows the local counters by reference, so it has to run before Format
  // returns.
  RunDocCommand<TWorkspaceEdit>(
      std::string(kFormatCaption),
      [provider, scope, format](const TCancellationToken &token) {
        return provider->FormatDoc(scope, format, token);
      },
      [this, &counters](TWorkspaceEdit edit) {
        std::string refused;
        // Edits that could not be applied are gathered, one "file: reason" per line, and shown as
        // a single error rather than one dialog each.
        for (const auto &document : fennick::utils::ApplyWorkspaceEdit(edit, &counters))
          refused += (refused.empty() ? "" : "\n") + document.FileName + ": " + document.Reason;
        if (!refused.empty())
          ShowError(refused);
      },
      [this](const std::string &error) { ShowError(error); }, show_progress_);
}

// Does nothing without an editor in front. The document is named by the buffer's file, while the
// view pointer is kept to apply the answer.
void TDocCommands::Fold(TFoldMode mode) {
  host::Host *ide = Ide();
  host::EditorServices *editors = ide ? ide->editor_services() : nullptr;
  host::EditView *view = editors ? editors->top_view() : nullptr;
  host::SourceEditor *buffer = view ? view->source_editor() : nullptr;
  if (!buffer || !HasProvider(false))
    return;
  auto provider = provider_;
  TTextDocumentIdentifier document;
  document.Uri = FilePathToUri(buffer->file_name());
  RunDocCommand<std::vector<TRange>>(
      "",
      [provider, document](const TCancellationToken &token) {
        return provider->GetDocCommentRanges(document, token);
      },
      [editors, view, mode](std::vector<TRange> ranges) {
        // The view must be confirmed as open before its first use below, because it could have
        // been closed during the request.
        if (!IsOpenView(*editors, view))
          return;
        host::EditControl *control = view->edit_control();
        host::Folding *folding = control ? control->folding() : nullptr;
        if (!folding)
          return;
        for (const TRange &range : ranges) {
          int line = static_cast<int>(range.Start.Line);
          // Blocks already in the wanted state are left alone, so repeating the command changes
          // nothing.
          bool elided = folding->block_is_elided(line);
          if (mode == TFoldMode::Fold && !elided)
            folding->elide(line);
          else if (mode == TFoldMode::Unfold && elided)
            folding->unelide(line);
        }
        view->repaint();
      },
      [this](const std::string &error) { ShowError(error); }, show_progress_);
}

} // namespace quillstone::commands

// The documentation commands of the menu: check the comments of a scope and list the
// findings in the message view, format them into the buffers, fold or unfold them in the
// front editor.
//
//   TDocCommands commands(docs, show_scope_dialog, show_progress);
//   commands.SetOpenOptions([] { open_options_page(); });   // the format dialog's third button
//   commands.CheckDoc();    // dialog, then `quillStone/check`, then the message view
//   commands.FoldDoc();     // `quillStone/foldingRange` of the front file, then its blocks fold
//
// A failed request tells the user: a check's error goes to its message group, a format's
// or a fold's to an error box; a cancelled one stays silent. Main thread only; the
// requests run in tasks while the main thread keeps serving.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fennick/host/ui.h"
#include "quillstone/commands/doc_command_runner.h"
#include "quillstone/commands/doc_scope.h"
#include "quillstone/doc_provider.h"
#include "quillstone/product.h"

namespace quillstone::commands {

/// The message view group of the check's findings; the bootstrap removes it at unload.
inline constexpr std::string_view kMessageGroup = product::kDisplayName;
inline constexpr std::string_view kNoIssuesTitle =
    "The XML documentation check is complete with no issues detected.";
inline constexpr std::string_view kCheckCaption = "Check documentation...";
inline constexpr std::string_view kFormatCaption = "Format documentation...";

/// One bold node per document, "<full path> [<count>]", with one child per diagnostic,
/// "<file name>(<line>): <message>", at the diagnostic's line and character + 1.
std::vector<fennick::host::Message>
DiagnosticNodes(const std::vector<TDocumentDiagnostics> &documents);

/// Replaces the group's contents by the nodes (the no-issue title when there are none)
/// and shows it.
void ShowCheckResults(fennick::host::MessageView &view,
                      const std::vector<fennick::host::Message> &nodes);

enum class TFoldMode { Fold, Unfold };

class TDocCommands {
public:
  TDocCommands(std::shared_ptr<IDocProvider> provider, TScopeDialog dialog,
               TShowTaskProgress show_progress);

  /// The provider of a newly started server; null while none runs.
  void SetDocProvider(std::shared_ptr<IDocProvider> provider) { provider_ = std::move(provider); }
  /// What the format dialog's third button does.
  void SetOpenOptions(std::function<void()> open_options) {
    open_options_ = std::move(open_options);
  }

  /// The scope dialog, then the check of the chosen scope.
  void CheckDoc();
  /// The scope dialog, then the format of the chosen scope.
  void FormatDoc();
  void FoldDoc() { Fold(TFoldMode::Fold); }
  void UnfoldDoc() { Fold(TFoldMode::Unfold); }

  /// The check of `scope`, its findings in the message view.
  void Check(const TScope &scope);
  /// The format of `scope` at the Pascal editor's right margin, its edits applied.
  void Format(const TScope &scope);
  /// Folds or unfolds the documentation comments of the front editor.
  void Fold(TFoldMode mode);

private:
  bool HasProvider(bool check);
  void ShowError(const std::string &text);
  void ShowCheckError(const std::string &text);

  std::shared_ptr<IDocProvider> provider_;
  TScopeDialog dialog_;
  TShowTaskProgress show_progress_;
  std::function<void()> open_options_;
};

} // namespace quillstone::commands

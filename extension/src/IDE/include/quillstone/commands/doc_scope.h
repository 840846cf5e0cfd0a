// What the check and format commands act on: the scope dialog's model and the scope the
// chosen entry stands for.
//
//   TScopeDialogModel dialog = CheckDocDialogModel();   // "Check Documentation", 4 choices
//   std::optional<int> choice = show(dialog);           // the host's modal dialog; none: Cancel
//   TScope scope = BuildScope(*choice, *IdeServices());  // {"documents":[...]}, {"projects":[...]}
//   or {}
//
// Main thread only: the builder reads the IDE.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennick/host/host.h"
#include "quillstone/protocol.h"

namespace quillstone::commands {

using protocol::TScope;

/// The entries of the scope radio group, in order; the item index is the choice.
enum class TScopeChoice : int {
  CurrentFile = 0,
  OpenFiles = 1,
  ActiveProject = 2,
  ProjectGroup = 3
};
inline constexpr std::array<std::string_view, 4> kScopeChoiceCaptions = {
    "Current File", "Open Files", "Active Project", "Project Group"};

/// A modal scope dialog as the host shows it: a radio group with a caption, OK (default)
/// and Cancel, and for the format dialog a third button that opens the options page.
struct TScopeDialogModel {
  std::string Caption;
  std::string ScopeCaption = "Scope";
  std::vector<std::string> Choices;
  int ItemIndex = 0;      ///< the entry selected when the dialog opens
  bool FocusScope = true; ///< the radio group has the focus when the dialog opens
  /// Runs when the third button is pressed; empty: the dialog has no third button.
  std::function<void()> OpenOptions;
};

/// Shows the dialog modally; the chosen index after OK, none after Cancel.
using TScopeDialog = std::function<std::optional<int>(const TScopeDialogModel &)>;

TScopeDialogModel CheckDocDialogModel();
TScopeDialogModel FormatDocDialogModel(std::function<void()> open_options);

/// The scope of a choice: the front view's file; the open ".pas", ".dpr" and ".dpk"
/// buffers that have a view, in buffer order; the active project; the group's Delphi
/// projects, in group order. The empty scope when nothing is found or the choice is
/// none of the four.
TScope BuildScope(int choice, fennick::host::Host &host);

} // namespace quillstone::commands

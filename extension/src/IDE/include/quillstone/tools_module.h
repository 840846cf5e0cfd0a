// The product's commands: one action list and the popup menu that becomes the IDE's
// "Quillstone" menu, both made once with the extension.
//
//   TdmQuillstoneDataModule tools;
//   tools.pmTools->items[0]->action->caption          -> "Documentation Inspector"
//   tools.Find("actRestartQuillstoneServer")->execute();
//
// The actions come without handlers; the bootstrapper binds them. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "fennick/host/ui.h"
#include "quillstone/key_bindings.h"

namespace quillstone::bootstrap {

/// One action of the list: its component name, category and caption.
struct TActionRow {
  std::string_view name;
  std::string_view category;
  std::string_view caption;
};

/// The actions in the order of the list. The About action's caption is set when the
/// handlers are bound.
inline constexpr std::array<TActionRow, 21> kActionRows = {{
    {"actDocumentationInspector", "General", "Documentation Inspector"},
    {"actDocumentationExplorer", "General", "Documentation Explorer"},
    {"actGenerateDoc", "General", "Build Documentation..."},
    {"actCheckDoc", "General", "Check Documentation..."},
    {"actFormatDoc", "General", "Format Documentation..."},
    {"actFoldDoc", "General", "Fold Documentation"},
    {"actUnfoldDoc", "General", "Unfold Documentation"},
    {"actOptions", "General", "Options..."},
    {"actCheckForUpdates", "General", "Check for Updates..."},
    {"actAbout", "General", ""},
    {"actCommandLinePrompt", "Tools", "Quillstone Command Prompt"},
    {"actRestartQuillstoneServer", "Tools", "Restart Quillstone Server"},
    {"actDebugLogging", "Tools", "Debug Logging"},
    {"actShowLogs", "Tools", "Show Logs"},
    {"actDocumentation", "Help", "Documentation"},
    {"actReleaseNotes", "Help", "Release Notes"},
    {"actVisitWebsite", "Help", "Official Website"},
    {"actCommunity", "Help", "Community Forum"},
    {"actEmailSupport", "Help", "Email Support"},
    {"actReportIssue", "Help", "Report Issue"},
    {"actSearchFeatureRequests", "Help", "Suggest Feature"},
}};

/// The caption of a separator menu item.
inline constexpr std::string_view kSeparatorCaption = "-";

class TdmQuillstoneDataModule {
public:
  /// Makes the actions of `kActionRows` and the menu over them.
  TdmQuillstoneDataModule();
  TdmQuillstoneDataModule(const TdmQuillstoneDataModule &) = delete;
  TdmQuillstoneDataModule &operator=(const TdmQuillstoneDataModule &) = delete;

  /// The action of that component name; null when the list has none.
  fennick::host::Action *Find(std::string_view name) const;
  ActionRef Get(std::string_view name) const;
  /// The seven actions that take shortcut keys.
  TShortcutActions ShortcutActions() const;

  std::shared_ptr<fennick::host::ActionList> actlstTools;
  /// The menu's root; its items are the menu. Named and captioned when it is added.
  std::shared_ptr<fennick::host::MenuItem> pmTools;
};

} // namespace quillstone::bootstrap

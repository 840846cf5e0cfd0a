/*
 * Builds the tool actions and the popup menu that presents them. The constructor turns kActionRows
 * into actions first and then builds the menu from a nested table, because MakeItem looks each
 * action up by name through Get. Menu items and ShortcutActions refer to the same action objects
 * that actlstTools holds.
 */
#include "quillstone/tools_module.h"

#include <fmt/format.h>

namespace quillstone::bootstrap {

using fennick::host::Action;
using fennick::host::ActionList;
using fennick::host::MenuItem;

namespace {

// The menu as the user sees it: an action's name, a separator, or a submenu (its caption
// and items).
struct Entry {
  std::string_view action;  // empty for a separator or a submenu
  std::string_view submenu; // the submenu's caption
  // This is a view of a list and does not own its elements, so the table must outlive every use of
  // the entry.
  std::initializer_list<Entry> items;
};

const Entry kSeparator{};

std::shared_ptr<MenuItem> MakeItem(const Entry &entry, const TdmQuillstoneDataModule &tools,
                                   int &separators) {
  if (!entry.action.empty()) {
    // Get returns null for an unknown name and the caption is read at once, so each action named
    // in the menu needs a row in kActionRows.
    ActionRef action = tools.Get(entry.action);
    // Dropping "act" and adding "mi" turns "actAbout" into "miAbout".
    auto item =
        std::make_shared<MenuItem>("mi" + std::string(entry.action.substr(3)), action->caption);
    item->action = std::move(action);
    return item;
  }
  // The counter is passed by reference through the submenus, which keeps separator names unique:
  // the separator inside Tools is N4 and the one after Tools is N5.
  if (entry.submenu.empty())
    return std::make_shared<MenuItem>(fmt::format("N{}", ++separators),
                                      std::string(kSeparatorCaption));
  auto submenu =
      std::make_shared<MenuItem>("mi" + std::string(entry.submenu), std::string(entry.submenu));
  for (const Entry &child : entry.items)
    submenu->add(MakeItem(child, tools, separators));
  return submenu;
}

} // namespace

TdmQuillstoneDataModule::TdmQuillstoneDataModule()
    : actlstTools(std::make_shared<ActionList>()), pmTools(std::make_shared<MenuItem>("pmTools")) {
  actlstTools->name = "actlstTools";
  for (const TActionRow &row : kActionRows) {
    auto action = std::make_shared<Action>();
    action->name = row.name;
    action->category = row.category;
    action->caption = row.caption;
    actlstTools->actions.push_back(std::move(action));
  }
  const std::initializer_list<Entry> menu = {
      {"actDocumentationInspector", {}, {}},
      {"actDocumentationExplorer", {}, {}},
      kSeparator,
      {"actGenerateDoc", {}, {}},
      {"actCheckDoc", {}, {}},
      {"actFormatDoc", {}, {}},
      kSeparator,
      {"actFoldDoc", {}, {}},
      {"actUnfoldDoc", {}, {}},
      kSeparator,
      {{},
       "Tools",
       {{"actCommandLinePrompt", {}, {}},
        kSeparator,
        {"actRestartQuillstoneServer", {}, {}},
        {"actDebugLogging", {}, {}},
        {"actShowLogs", {}, {}}}},
      kSeparator,
      {"actOptions", {}, {}},
      kSeparator,
      {{},
       "Help",
       {{"actDocumentation", {}, {}},
        {"actReleaseNotes", {}, {}},
        kSeparator,
        {"actVisitWebsite", {}, {}},
        {"actCommunity", {}, {}},
        kSeparator,
        {"actReportIssue", {}, {}},
        {"actSearchFeatureRequests", {}, {}},
        {"actEmailSupport", {}, {}}}},
      kSeparator,
      {"actCheckForUpdates", {}, {}},
      kSeparator,
      {"actAbout", {}, {}},
  };
  int separators = 0;
  for (const Entry &entry : menu)
    pmTools->add(MakeItem(entry, *this, separators));
}

// The pointer is borrowed from the action list; it is null when no action has this name.
Action *TdmQuillstoneDataModule::Find(std::string_view name) const { return Get(name).get(); }

ActionRef TdmQuillstoneDataModule::Get(std::string_view name) const {
  for (const auto &action : actlstTools->actions)
    if (action->name == name)
      return action;
  return nullptr;
}

TShortcutActions TdmQuillstoneDataModule::ShortcutActions() const {
  // The values are positional, so their order must follow TShortcutActions.
  return {Get("actDocumentationInspector"),
          Get("actDocumentationExplorer"),
          Get("actGenerateDoc"),
          Get("actCheckDoc"),
          Get("actFormatDoc"),
          Get("actFoldDoc"),
          Get("actUnfoldDoc")};
}

} // namespace quillstone::bootstrap

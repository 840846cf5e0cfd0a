// The product's menu and actions as the data module makes them.
#include "quillstone/tools_module.h"

#include <set>

#include <gtest/gtest.h>

namespace quillstone::bootstrap {
namespace {

using fennick::host::MenuItem;

/// The menu as text: an action's caption, "-" for a separator, "Name[...]" for a submenu.
std::string Outline(const MenuItem &menu) {
  // Children are looked at first, then the action, and what is left, a separator, shows its
  // caption. Items with an action appear by the action's name. A nested menu is put in brackets by
  // a recursive call.
  std::string text;
  for (const auto &item : menu.items) {
    if (!text.empty())
      text += "; ";
    if (!item->items.empty())
      text += item->caption + "[" + Outline(*item) + "]";
    else if (item->action)
      text += item->action->name;
    else
      text += item->caption;
  }
  return text;
}

TEST(ToolsModule, MenuHoldsEveryActionOnceInThePartsOrder) {
  TdmQuillstoneDataModule tools;
  EXPECT_EQ(Outline(*tools.pmTools),
            "actDocumentationInspector; actDocumentationExplorer; -; actGenerateDoc; actCheckDoc; "
            "actFormatDoc; -; actFoldDoc; actUnfoldDoc; -; Tools[actCommandLinePrompt; -; "
            "actRestartQuillstoneServer; actDebugLogging; actShowLogs]; -; actOptions; -; "
            "Help[actDocumentation; actReleaseNotes; -; actVisitWebsite; actCommunity; -; "
            "actReportIssue; actSearchFeatureRequests; actEmailSupport]; -; actCheckForUpdates; "
            "-; actAbout");
  // Each item is the list's own action, its parent set, and no two items share a name.
  std::set<std::string> names;
  size_t actions = 0;
  // Held in a std::function so that the lambda can call itself for submenus.
  std::function<void(const MenuItem &)> walk = [&](const MenuItem &menu) {
    for (const auto &item : menu.items) {
      // Compares addresses: the parent must be the very menu that holds the item, at any depth.
      EXPECT_EQ(item->parent, &menu);
      EXPECT_TRUE(names.insert(item->name).second) << item->name;
      if (item->action) {
        ++actions;
        // Find must return the same object that the menu item refers to, not an equal one, so that
        // a change to the action reaches the menu.
        EXPECT_EQ(tools.Find(item->action->name), item->action.get());
        EXPECT_EQ(item->caption, item->action->caption);
      }
      walk(*item);
    }
  };
  walk(*tools.pmTools);
  // Compares the number of action items with the length of the list, so an action added to the
  // list without a menu place fails here.
  EXPECT_EQ(actions, tools.actlstTools->actions.size());
}

TEST(ToolsModule, ActionsCarryTheirCategoriesAndCaptions) {
  TdmQuillstoneDataModule tools;
  // Asserted before the loop, which indexes the list by the rows of kActionRows.
  ASSERT_EQ(tools.actlstTools->actions.size(), 21u);
  for (size_t i = 0; i < kActionRows.size(); ++i) {
    const auto &action = *tools.actlstTools->actions[i];
    EXPECT_EQ(action.name, kActionRows[i].name);
    EXPECT_EQ(action.category, kActionRows[i].category) << action.name;
    EXPECT_EQ(action.caption, kActionRows[i].caption) << action.name;
    // The module makes the actions without handlers; whoever uses it has to set on_execute.
    EXPECT_FALSE(action.on_execute) << action.name;
  }
  EXPECT_EQ(tools.Find("actDebugLogging")->caption, "Debug Logging");
  EXPECT_EQ(tools.Find("actSearchFeatureRequests")->category, "Help");
  EXPECT_EQ(tools.Find("actNone"), nullptr);
  std::vector<std::string> shortcut_actions;
  // The order is part of the check: the seven shortcut actions must come as InOrder gives them,
  // the same order as in the menu.
  for (const auto &action : tools.ShortcutActions().InOrder())
    shortcut_actions.push_back(action->name);
  EXPECT_EQ(shortcut_actions,
            (std::vector<std::string>{"actDocumentationInspector", "actDocumentationExplorer",
                                      "actGenerateDoc", "actCheckDoc", "actFormatDoc", "actFoldDoc",
                                      "actUnfoldDoc"}));
}

} // namespace
} // namespace quillstone::bootstrap

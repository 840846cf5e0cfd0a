// The controller between a tree control and the structure tree: items made on demand,
// reveals, the selection and its handler, and the active file.
#include <gtest/gtest.h>

#include "corvane/threading/thread_registry.h"
#include "fennick/testing/fake_ide.h"
#include "quillstone/structure/active_file.h"
#include "quillstone/structure/data_provider.h"
#include "structure_fixture.h"

namespace quillstone::testing {
namespace {

using namespace std::chrono_literals;
using namespace quillstone::structure;
using fennick::testing::FakeIde;
using fennick::testing::ProjectSpec;
using language_server_protocol::FilePathToUri;
using language_server_protocol::TSymbolKind;

// Records what the controller asks, naming items by their caption ("<root>" for the root).
class FakeTreeControl final : public ITreeControl {
public:
  // Still null while the controller's constructor runs, because Make() assigns it afterwards. The
  // constructor already calls BeginInsertChildren for the root, which does not need it, but a
  // FocusItem at that point would dereference null.
  TTreeControllerBase *controller = nullptr;
  std::vector<std::string> calls;
  TTreeItem *focused = nullptr;
  // Nesting depth of the open updates. A value above 0 after a reveal means a BeginUpdate without
  // its EndUpdate.
  int updates = 0;

  static std::string Name(TTreeItem *item) { return item ? item->Data.Caption : "<root>"; }
  void BeginInsertChildren(TTreeItem *parent, int count) override {
    calls.push_back("insert " + Name(parent) + " " + std::to_string(count));
  }
  void EndInsertChildren() override {}
  void BeginUpdate() override { ++updates; }
  void EndUpdate() override { --updates; }
  void ClearSelection() override { calls.push_back("clear"); }
  // Records without telling the controller. The selection handler is therefore reached through
  // FocusItem alone, which is what lets a test count one call per reveal.
  void SelectItem(TTreeItem *item) override { calls.push_back("select " + Name(item)); }
  // Answers synchronously, as a tree does when its current item moves. The entry is pushed first,
  // so whatever FocusChanged asks of the control lands after it in calls.
  void FocusItem(TTreeItem *item) override {
    calls.push_back("focus " + Name(item));
    focused = item;
    controller->FocusChanged(item);
  }
  void ExpandItem(TTreeItem *item) override { calls.push_back("expand " + Name(item)); }
  void ScrollIntoViewCentered(TTreeItem *item) override { calls.push_back("centre " + Name(item)); }
};

class TreeControllerTest : public ::testing::Test {
protected:
  // Util.pas sits in both projects, so a path alone does not identify a unit and the active-file
  // test has to look at the project too. Main.pas gets no canned answer, which is enough because
  // revealing it asks for none.
  TreeControllerTest() {
    ProjectSpec app;
    app.file_name = "/g/App.dproj";
    app.modules = {"/s/Main.pas", "/s/Util.pas"};
    ProjectSpec core;
    core.file_name = "/g/Core.dproj";
    core.project_type = "Package";
    core.options = {{"RuntimeOnly", "true"}};
    core.modules = {"/s/Util.pas"};
    ide.open_project_group({"/g/All.groupproj", {app, core}, 0});
    auto list = Symbol("TList", TSymbolKind::skClass, {Symbol("Add", TSymbolKind::skMethod)});
    list.Children[0].ElementId = "U.TList.Add";
    docs->answers[FilePathToUri("/s/Util.pas")] = {list};
  }
  // The resets come first because members are otherwise destroyed after this body, when the check
  // on leftover threads would already have run. The controller goes before the provider it shares.
  ~TreeControllerTest() override {
    controller.reset();
    provider.reset();
    EXPECT_TRUE(corvane::threading::ThreadRegistry::Instance().JoinAll(10s).empty());
  }

  TTreeController<TStructureNode> &Make(std::shared_ptr<IImageListProvider> images = nullptr) {
    controller = std::make_unique<TTreeController<TStructureNode>>(&control, provider, images);
    control.controller = controller.get();
    return *controller;
  }
  // A null parent means the hidden root, whose children are the projects; that makes the cast
  // valid for i of 0 (App) and 1 (Core).
  TProjectNode *ProjectNode(int i) {
    return static_cast<TProjectNode *>(provider->GetChild(nullptr, i));
  }

  FakeIde ide;
  FakeTreeControl control;
  std::shared_ptr<TStructureDocProvider> docs = std::make_shared<TStructureDocProvider>();
  std::shared_ptr<TStructureTreeDataProvider> provider =
      std::make_shared<TStructureTreeDataProvider>(docs, &ide);
  std::unique_ptr<TTreeController<TStructureNode>> controller;
};

TEST_F(TreeControllerTest, TheRootIsCountedAtOnceAndItemsAreMadeWhenNeeded) {
  auto &tree = Make();
  EXPECT_EQ(control.calls, (std::vector<std::string>{"insert <root> 2"}));
  ASSERT_EQ(tree.Root().Children.size(), 2u);
  TTreeItem &app = *tree.Root().Children[0];
  EXPECT_FALSE(app.Initialized);
  EXPECT_EQ(tree.Init(app).Data.Caption, "App.exe");
  EXPECT_TRUE(app.HasChildren());
  EXPECT_TRUE(tree.CountChildren(app));
  EXPECT_EQ(app.Children.size(), 2u);
  EXPECT_TRUE(tree.Selection().empty());
  EXPECT_EQ(tree.ImageIndex(app), -1) << "no image list";
}

TEST_F(TreeControllerTest, RevealingADeclarationLoadsItsUnitAndCallsTheHandlerOnce) {
  auto &tree = Make();
  int calls = 0;
  std::vector<TStructureNode *> seen;
  tree.OnSelectionChanged([&](TTreeControllerBase &sender) {
    ++calls;
    EXPECT_EQ(&sender, &tree);
    seen = tree.Selection();
  });
  TFileNode *util = ProjectNode(0)->FindFileByName("Util");
  ASSERT_FALSE(util->IsLoaded());
  // The element comes from the unit's own load; find it the way a link would.
  ASSERT_EQ(provider->GetChildCount(util), 1);
  TStructureNode *add = util->FindNodeById("U.TList.Add");
  ASSERT_NE(add, nullptr);
  control.calls.clear();

  tree.Reveal(add, roSelect | roFocus);
  // The path is walked from the top, making the items of App.exe, Util and TList in turn, because
  // a level's items cannot exist before their parent's. Without roExpand it is the parent, TList,
  // that gets expanded, so that Add becomes visible.
  EXPECT_EQ(control.calls, (std::vector<std::string>{"insert App.exe 2", "insert Util 1",
                                                     "insert TList 1", "clear", "select Add",
                                                     "focus Add", "expand TList", "centre Add"}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (std::vector<TStructureNode *>{add}));
  EXPECT_EQ(control.updates, 0) << "every update ended";
  EXPECT_EQ(docs->Requests("/s/Util.pas"), 1);
}

TEST_F(TreeControllerTest, RevealOptionsDecideWhatHappens) {
  struct Case {
    // With roExpand the node itself is expanded; without it, its parent is. Clearing the selection
    // and centring happen in all three cases, even where nothing is selected.
    TRevealOptions options;
    std::vector<std::string> calls;
  } cases[] = {
      {roSelect, {"clear", "select Main", "expand App.exe", "centre Main"}},
      {roExpand, {"clear", "expand Main", "centre Main"}},
      {roSelect | roFocus | roExpand,
       {"clear", "select Main", "focus Main", "expand Main", "centre Main"}},
  };
  auto &tree = Make();
  TStructureNode *main = ProjectNode(0)->FindFileByName("Main");
  for (const Case &c : cases) {
    control.calls.clear();
    tree.Reveal(main, c.options);
    // The first reveal counts the project's children.
    std::erase(control.calls, "insert App.exe 2");
    EXPECT_EQ(control.calls, c.calls) << int(c.options);
  }
  EXPECT_EQ(docs->Requests("/s/Main.pas"), 0) << "revealing a unit does not load it";
  control.calls.clear();
  tree.Reveal(ProjectNode(1));
  EXPECT_EQ(control.calls,
            (std::vector<std::string>{"clear", "select Core.bpl", "centre Core.bpl"}))
      << "a project's parent is the hidden group: nothing to expand";
  control.calls.clear();
  // Not part of the provider's tree, so no item leads to it. Reveal must give up before it clears
  // the selection: not even "clear" may be recorded.
  TProjectNode stranger("/x/X.dproj", "", "X.exe", "Project");
  tree.Reveal(&stranger);
  tree.Reveal(nullptr);
  EXPECT_TRUE(control.calls.empty());
}

TEST_F(TreeControllerTest, ALaterSelectionHandlerReplacesTheFirstForGood) {
  auto &tree = Make();
  std::vector<std::string> heard;
  auto first = tree.OnSelectionChanged([&](TTreeControllerBase &) { heard.push_back("first"); });
  tree.OnSelectionChanged([&](TTreeControllerBase &) { heard.push_back("second"); });
  // By now the first handler has been replaced. Disposing its registration must leave the second
  // one in place, or heard would stay empty below.
  first->Dispose();
  tree.FocusChanged(tree.Root().Children[1].get());
  EXPECT_EQ(heard, (std::vector<std::string>{"second"}));
  EXPECT_EQ(tree.Selection(), (std::vector<TStructureNode *>{ProjectNode(1)}));
  tree.FocusChanged(nullptr);
  EXPECT_EQ(tree.Selection(), (std::vector<TStructureNode *>{nullptr}))
      << "focus on no item: one entry without element";
}

TEST_F(TreeControllerTest, TheActiveFileIsItsUnitOrElseItsProject) {
  auto &tree = Make();
  struct Case {
    // The second row matches despite the different case in both paths. Elsewhere.pas and an empty
    // editor file both fall back to the project, while a missing project reveals nothing, although
    // Util.pas exists under the others.
    TActiveFileInfo info;
    std::string focused; ///< empty: nothing revealed
  } cases[] = {
      {{"/g/App.dproj", "/s/Util.pas"}, "Util"},  {{"/G/app.DPROJ", "/S/util.PAS"}, "Util"},
      {{"/g/Core.dproj", "/s/Util.pas"}, "Util"}, {{"/g/App.dproj", "/s/Elsewhere.pas"}, "App.exe"},
      {{"/g/Core.dproj", ""}, "Core.bpl"},        {{"/g/Missing.dproj", "/s/Util.pas"}, ""},
  };
  for (const Case &c : cases) {
    control.focused = nullptr;
    control.calls.clear();
    RevealActiveFile(tree, c.info);
    EXPECT_EQ(control.focused ? control.focused->Data.Caption : "", c.focused)
        << c.info.ProjectFileName << " " << c.info.EditorFileName;
    if (!c.focused.empty()) {
      EXPECT_EQ(tree.Selection().at(0),
                static_cast<TStructureNode *>(control.focused->Data.Element));
    }
  }
  // The unit under Core, not the one of App with the same file.
  RevealActiveFile(tree, {"/g/Core.dproj", "/s/Util.pas"});
  EXPECT_EQ(tree.Selection().at(0)->ContainingProject(), ProjectNode(1));
}

TEST_F(TreeControllerTest, IconsComeFromTheImageListByName) {
  auto list = std::make_unique<TNamedImageList>();
  // Add() hands out indexes in order: Collapsed 0, Project 1, .pas 2. The expected values below
  // are these positions; the images can stay empty because just the names are looked up.
  list->Add("Collapsed", {});
  list->Add("Project", {});
  list->Add(".pas", {});
  auto &tree = Make(std::make_shared<TImageListProvider>(std::move(list)));
  TTreeItem &app = *tree.Root().Children[0];
  EXPECT_EQ(tree.ImageIndex(app), 1);
  tree.CountChildren(app);
  EXPECT_EQ(tree.ImageIndex(*app.Children[0]), 2);
  EXPECT_EQ(tree.ImageIndex(*tree.Root().Children[1]), -1) << "no Package image in the list";
}

TEST(NamedImageListTest, NamesIgnoreCaseAndReplacingKeepsTheIndex) {
  TNamedImageList list;
  EXPECT_EQ(list.Add("Expanded", {1, 1, {1}}), 0);
  EXPECT_EQ(list.Add("Collapsed", {1, 1, {2}}), 1);
  // Matches "Expanded" without regard to case, so index 0 is reused and the image of width 1 gives
  // way to one of width 2. A fresh index here would leave items that hold 0 on the old picture.
  EXPECT_EQ(list.Add("EXPANDED", {2, 2, {3}}), 0);
  EXPECT_EQ(list.Image(0).width, 2);
  EXPECT_EQ(list.GetImageIndex("collapsed"), 1);
  EXPECT_EQ(list.GetImageIndex("Folder"), -1);
  // A provider without a list answers as for an unknown name.
  EXPECT_EQ(TImageListProvider(nullptr).GetImageIndex("Expanded"), -1);
  EXPECT_EQ(SymbolKindIconName(TSymbolKind::skConstructor), "symbol-method");
  EXPECT_EQ(SymbolKindIconName(TSymbolKind::skTypeParameter), "");
}

} // namespace
} // namespace quillstone::testing

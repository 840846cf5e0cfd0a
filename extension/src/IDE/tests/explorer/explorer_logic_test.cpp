// The explorer's decisions over a real structure tree of the fake IDE's group: the page of
// each kind of element, the element a link names, the file the user edits, paths that
// find an element again in a tree built anew, and the window's place in LastRun.ini.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "corvane/threading/thread_registry.h"
#include "../data_home.h"
#include "fennick/testing/fake_ide.h"
#include "quillstone/explorer/explorer_logic.h"
#include "quillstone/structure/data_provider.h"
#include "../structure_fixture.h"

namespace quillstone::testing {
namespace {

using namespace std::chrono_literals;
using namespace quillstone::explorer;
using namespace quillstone::structure;
using corvane::forms::TFormPlacement;
using fennick::testing::FakeIde;
using fennick::testing::ProjectSpec;
using language_server_protocol::FilePathToUri;
using language_server_protocol::TSymbolKind;
namespace fs = std::filesystem;

// Exercises the explorer's free functions against nodes that a real TStructureTreeDataProvider
// builds from a fake project group and canned document answers. The fixture opens the group before
// any test asks for a node, and its helpers go from project to unit to declaration. A declaration
// exists only once its unit has been loaded, so tests either load it first or check that the
// function under test does so. The placement tests at the end need no IDE and work on ini files in
// a scoped data folder.
class ExplorerLogicTest : public ::testing::Test {
protected:
  ExplorerLogicTest() {
    ProjectSpec app;
    app.file_name = "/g/App.dproj";
    app.main_source = "/g/App.dpr";
    app.modules = {"/s/Main.pas", "/s/Util.pas"};
    ProjectSpec core;
    core.file_name = "/g/Core.dproj";
    core.project_type = "Package";
    core.modules = {"/s/Util.pas", "/s/Core.Types.pas"};
    ProjectSpec bare;
    bare.file_name = "/g/Bare.dproj";
    // The last value is the zero-based index of the active project, so Core is active although App
    // comes first. The active-file test relies on that difference.
    ide.open_project_group({"/g/All.groupproj", {app, core, bare}, 1});
    auto list = Symbol("TList", TSymbolKind::skClass, {Symbol("Add", TSymbolKind::skMethod)});
    // The id is set by hand so that it carries the class name; lookups use exactly this text,
    // U.TList.Add.
    list.Children[0].ElementId = "U.TList.Add";
    list.Children[0].Location.Uri = FilePathToUri("/s/Util.pas");
    list.Children[0].Location.Range = {{12, 4}, {12, 30}};
    docs->answers[FilePathToUri("/s/Util.pas")] = {list};
    docs->answers[FilePathToUri("/s/Main.pas")] = {Symbol("TForm1", TSymbolKind::skClass)};
  }
  // The provider goes first, while the documents and the IDE it was given still exist. JoinAll
  // then waits up to ten seconds, and an empty result means that no thread was left running.
  ~ExplorerLogicTest() override {
    provider.reset();
    EXPECT_TRUE(corvane::threading::ThreadRegistry::Instance().JoinAll(10s).empty());
  }

  // Walks the root's children, which the provider gives for a null parent. The file name must
  // match exactly, and an unknown one yields null, which Unit dereferences unchecked; tests must
  // therefore name a project of the group.
  TProjectNode *Project(const std::string &file) {
    for (int i = 0; i < provider->GetChildCount(nullptr); ++i) {
      auto *project = static_cast<TProjectNode *>(provider->GetChild(nullptr, i));
      if (project->FileName == file)
        return project;
    }
    return nullptr;
  }
  TFileNode *Unit(const std::string &project, const std::string &file) {
    return Project(project)->FindFileNode(file);
  }
  TStructureNode *Loaded(const std::string &project, const std::string &file,
                         const std::string &id) {
    TFileNode *unit = Unit(project, file);
    // Called for its effect, not its count: asking for the children loads the unit, and without
    // that FindNodeById would have no declarations to search.
    provider->GetChildCount(unit);
    return unit->FindNodeById(id);
  }

  // The order of these members matters: the provider's initializer uses both the documents and the
  // IDE, so it has to be declared last.
  FakeIde ide;
  std::shared_ptr<TStructureDocProvider> docs = std::make_shared<TStructureDocProvider>();
  std::shared_ptr<TStructureTreeDataProvider> provider =
      std::make_shared<TStructureTreeDataProvider>(docs, &ide);
};

TEST_F(ExplorerLogicTest, AProjectIsItsMainSourceAtVersionZeroWithAZeroRange) {
  auto info = ElementInfoOf(Project("/g/App.dproj"), *provider);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->TextDocument.Uri, FilePathToUri("/g/App.dpr"));
  EXPECT_EQ(info->TextDocument.Version, 0);
  EXPECT_EQ(info->ElementId, "App");
  EXPECT_EQ(info->Location.Uri, FilePathToUri("/g/App.dpr"));
  EXPECT_EQ(info->Location.Range, (language_server_protocol::TRange{}));
  EXPECT_FALSE(info->Location.SelectionRange);

  // Without a main source the page names no file and no element.
  auto bare = ElementInfoOf(Project("/g/Bare.dproj"), *provider);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->TextDocument.Uri, "");
  // Bare has a project file but no main source, and its id stays empty instead of falling back to
  // the project's name.
  EXPECT_EQ(bare->ElementId, "");
}

TEST_F(ExplorerLogicTest, AUnitIsLoadedOnceBeforeItsPageNamesTheUnit) {
  TFileNode *unit = Unit("/g/Core.dproj", "/s/Core.Types.pas");
  EXPECT_FALSE(unit->IsLoaded());
  auto info = ElementInfoOf(unit, *provider);
  EXPECT_TRUE(unit->IsLoaded());
  EXPECT_EQ(docs->Requests("/s/Core.Types.pas"), 1);
  ASSERT_TRUE(info);
  // Only the last extension is dropped: Core.Types.pas gives Core.Types, with the dot inside the
  // unit name kept.
  EXPECT_EQ(info->ElementId, "Core.Types");
  EXPECT_EQ(info->TextDocument.Uri, FilePathToUri("/s/Core.Types.pas"));
  EXPECT_EQ(info->TextDocument.Version, 0);
  EXPECT_EQ(info->Location.Range, (language_server_protocol::TRange{}));
  // A second call on a loaded unit must reuse its tree, so the request count stays at 1.
  ElementInfoOf(unit, *provider);
  EXPECT_EQ(docs->Requests("/s/Core.Types.pas"), 1);
}

TEST_F(ExplorerLogicTest, AUnitThatCannotBeLoadedGivesNoPage) {
  // Failures are keyed by URI, like the answers, whereas Requests takes the plain path.
  docs->failing.insert(FilePathToUri("/s/Main.pas"));
  EXPECT_ANY_THROW(ElementInfoOf(Unit("/g/App.dproj", "/s/Main.pas"), *provider));
}

TEST_F(ExplorerLogicTest, ADeclarationIsItsIdAndLocationInItsUnit) {
  TStructureNode *add = Loaded("/g/App.dproj", "/s/Util.pas", "U.TList.Add");
  ASSERT_TRUE(add);
  auto info = ElementInfoOf(add, *provider);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->TextDocument.Uri, FilePathToUri("/s/Util.pas"));
  EXPECT_EQ(info->TextDocument.Version, 0);
  EXPECT_EQ(info->ElementId, "U.TList.Add");
  EXPECT_EQ(info->Location.Range, (language_server_protocol::TRange{{12, 4}, {12, 30}}));
  // A null element is a valid argument and gives an empty result, not an exception.
  EXPECT_FALSE(ElementInfoOf(nullptr, *provider));
}

TEST_F(ExplorerLogicTest, ALinkFindsWhatItsTextAfterTheFirstColonNames) {
  TStructureNode *list = Loaded("/g/App.dproj", "/s/Util.pas", "U.TList");
  TStructureNode *add = list->Child(0);
  TFileNode *util = Unit("/g/App.dproj", "/s/Util.pas");
  TFileNode *main = Unit("/g/App.dproj", "/s/Main.pas");
  // Main is loaded too, so that TForm1 is really in the tree. The null expected for T:U.TForm1
  // then shows that the search stays within the starting unit, not merely that the declaration was
  // missing.
  provider->GetChildCount(main);
  TProjectNode *app = Project("/g/App.dproj");
  // Expected nodes are compared by pointer, so a link must lead to the very node in this tree. For
  // X:Y:U.TList the text searched for is Y:U.TList, which names nothing.
  struct Case {
    TStructureNode *from;
    std::string link;
    TStructureNode *expected;
  } cases[] = {
      {add, "M:U.TList.Add", add},    // itself
      {add, "T:U.TList", list},       // its parent
      {list, "U.TList.Add", add},     // no colon: the whole text
      {list, "X:Y:U.TList", nullptr}, // only the first colon divides
      {add, "Util", util},            // the unit by its name
      {add, "T:U.TForm1", nullptr},   // another unit's declaration
      {add, "N:app", app},            // the unit's project by its stem, case ignored
      {add, "N:Core", nullptr},       // another project
      {app, "main", main},            // from a project: its unit by name
      {app, "U.TList", nullptr},      // ... not a declaration
      {nullptr, "U.TList", nullptr},  // no selection
  };
  for (const Case &c : cases)
    EXPECT_EQ(FindLinkTarget(c.from, c.link), c.expected) << c.link;
}

// Util.pas is listed by both App and Core. App wins as the first in the group even though Core is
// active, so the active project counts only when no project lists the file. The match ignores
// case, but the editor name comes back as the buffer spells it.
TEST_F(ExplorerLogicTest, TheActiveFileIsTheTopEditorsUnitInTheProjectThatListsIt) {
  struct Case {
    std::string top; // empty: no editor
    std::string project, editor;
  } cases[] = {
      {"/s/Core.Types.pas", "/g/Core.dproj", "/s/Core.Types.pas"},
      {"/s/util.PAS", "/g/App.dproj", "/s/util.PAS"}, // the first project listing it
      {"/s/Other.pas", "/g/Core.dproj", ""},          // in no project: the active one
      {"", "/g/Core.dproj", ""},
  };
  for (const Case &c : cases) {
    if (!c.top.empty()) {
      auto *buffer = ide.open_file(c.top, "unit X;");
      ide.set_top_view(&buffer->view());
    } else {
      // Clears the view left on top by the row before, which would otherwise decide this row as
      // well.
      ide.set_top_view(nullptr);
    }
    TActiveFileInfo info = ActiveFileInfoOf(ide);
    EXPECT_EQ(info.ProjectFileName, c.project) << c.top;
    EXPECT_EQ(info.EditorFileName, c.editor) << c.top;
  }
  ide.close_project_group();
  TActiveFileInfo none = ActiveFileInfoOf(ide);
  EXPECT_EQ(none.ProjectFileName, "");
}

TEST_F(ExplorerLogicTest, APathFindsTheElementInATreeBuiltAnew) {
  TStructureNode *add = Loaded("/g/App.dproj", "/s/Util.pas", "U.TList.Add");
  TElementPath path = PathOf(add);
  EXPECT_EQ(path.Project, "/g/App.dproj");
  EXPECT_EQ(path.File, "/s/Util.pas");
  EXPECT_EQ(path.Id, "U.TList.Add");

  // A second provider over the same documents and IDE builds its own nodes, so only the path can
  // connect the two trees.
  auto fresh = std::make_shared<TStructureTreeDataProvider>(docs, &ide);
  TStructureNode *again = FindByPath(*fresh, path);
  ASSERT_TRUE(again);
  EXPECT_NE(again, add);
  EXPECT_EQ(PathOf(again).Id, "U.TList.Add");
  // One request came from each tree: FindByPath had to load the unit in the fresh one before it
  // could look for the id.
  EXPECT_EQ(docs->Requests("/s/Util.pas"), 2);

  // What is gone falls back to the nearest element that is still there.
  TStructureNode *unit = FindByPath(*fresh, {"/g/App.dproj", "/s/Util.pas", "U.Gone"});
  // Two steps up from Add: its parent is TList, and the parent of that is the unit. An unknown id
  // therefore falls back to the unit, an unknown file to the project, and an unknown project to
  // null.
  EXPECT_EQ(unit, fresh->GetParent(again)->Parent());
  EXPECT_EQ(FindByPath(*fresh, {"/g/App.dproj", "/s/Gone.pas", ""})->NodeKind(),
            TNodeKind::nkProject);
  EXPECT_EQ(FindByPath(*fresh, {"/g/Gone.dproj", "", ""}), nullptr);
  auto offline = std::make_shared<TStructureTreeDataProvider>(NoServerDocProvider(), &ide);
  // The failed load does not escape from FindByPath as it does from ElementInfoOf; the search
  // stops at the file node.
  TStructureNode *unloaded = FindByPath(*offline, path);
  ASSERT_TRUE(unloaded);
  EXPECT_EQ(unloaded->NodeKind(), TNodeKind::nkFile);
  EXPECT_EQ(FindByPath(*fresh, PathOf(nullptr)), nullptr);
}

TEST_F(ExplorerLogicTest, WithoutAServerAUnitLoadFailsAndAsksNoClient) {
  auto none = NoServerDocProvider();
  auto offline = std::make_shared<TStructureTreeDataProvider>(none, &ide);
  TFileNode *unit =
      static_cast<TProjectNode *>(offline->GetChild(nullptr, 0))->FindFileNode("/s/Main.pas");
  ASSERT_TRUE(unit);
  try {
    ElementInfoOf(unit, *offline);
    ADD_FAILURE() << "no failure";
  } catch (const std::exception &error) {
    EXPECT_NE(std::string(error.what()).find("Task error"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(unit->IsLoaded());
  // The call itself returns a task even without a server. The failure comes out of Wait, and the
  // task is faulted afterwards.
  auto load = none->LoadDocumentation({}, {});
  EXPECT_ANY_THROW(load->Wait());
  EXPECT_TRUE(load->IsFaulted());
}

class ExplorerPlacementTest : public ::testing::Test {
protected:
  ScopedDataHome data;
  // Initialized from data, so it must stay declared after it.
  fs::path home = data.root();
};

TEST_F(ExplorerPlacementTest, ThePlaceIsKeptInItsOwnSectionBesideTheOthers) {
  fs::path ini = fs::path(home) / "new" / "folder" / "LastRun.ini";
  EXPECT_FALSE(ReadExplorerPlacement(ini.string()));
  TFormPlacement place{120, 80, 900, 700, 2};
  // Neither new nor folder exists yet, so writing has to create both levels before the file.
  WriteExplorerPlacement(ini.string(), place);
  EXPECT_EQ(ReadExplorerPlacement(ini.string()), place);

  // The temporary stream closes at the end of this statement, so the added section is on disk
  // before the next write rewrites the placement.
  std::ofstream(ini, std::ios::app) << "[TfrmOther]\nLeft=5\n";
  WriteExplorerPlacement(ini.string(), {1, 2, 3, 4, 0});
  EXPECT_EQ(ReadExplorerPlacement(ini.string()), (TFormPlacement{1, 2, 3, 4, 0}));
  std::ifstream in(ini);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  size_t other = text.find("[TfrmOther]");
  ASSERT_NE(other, std::string::npos) << text;
  // The search starts at the section's header, so the key must still stand after it.
  EXPECT_NE(text.find("Left=5", other), std::string::npos) << text;
  EXPECT_NE(text.find("[TfrmDocExplorer]"), std::string::npos) << text;
}

TEST_F(ExplorerPlacementTest, AFileWithoutTheSectionGivesNoPlace) {
  fs::path ini = fs::path(home) / "LastRun.ini";
  std::ofstream(ini) << "[TfrmOther]\nLeft=5\n";
  EXPECT_FALSE(ReadExplorerPlacement(ini.string()));
}

TEST_F(ExplorerPlacementTest, AFolderThatCannotBeMadeIsAnErrorAndWritesNothing) {
  // A regular file stands where the folder would have to be, so creating the folder fails whatever
  // the user's permissions are.
  fs::path blocker = fs::path(home) / "blocker";
  std::ofstream(blocker) << "a file";
  fs::path ini = blocker / "LastRun.ini";
  EXPECT_THROW(WriteExplorerPlacement(ini.string(), {1, 2, 3, 4, 0}), corvane::EInOutError);
  std::ifstream in(blocker);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "a file");
}

} // namespace
} // namespace quillstone::testing

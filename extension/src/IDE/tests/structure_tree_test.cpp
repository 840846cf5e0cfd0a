// The structure tree built from the fake IDE's project group and the unit answers of a fake
// documentation provider.
#include <gtest/gtest.h>

#include "corvane/threading/task_exceptions.h"
#include "corvane/threading/thread_registry.h"
#include "fennick/testing/fake_ide.h"
#include "quillstone/structure/data_provider.h"
#include "structure_fixture.h"

namespace quillstone::testing {
namespace {

using namespace std::chrono_literals;
using namespace quillstone::structure;
using corvane::threading::EAggregateException;
using fennick::testing::ConfigurationSpec;
using fennick::testing::FakeIde;
using fennick::testing::ProjectGroupSpec;
using fennick::testing::ProjectSpec;
using language_server_protocol::FilePathToUri;
using language_server_protocol::TSymbolKind;

class StructureTreeTest : public ::testing::Test {
protected:
  // Releases the provider before waiting for the threads, and expects none to be left after at
  // most 10 seconds. A task still stalled because its token was not cancelled would fail the test
  // here.
  ~StructureTreeTest() override {
    provider.reset();
    EXPECT_TRUE(corvane::threading::ThreadRegistry::Instance().JoinAll(10s).empty());
  }

  // Project("App") gives the file "/g/App.dproj"; tests set type, options and configurations on
  // the result where they matter.
  ProjectSpec Project(std::string name, std::vector<std::string> modules = {}) {
    ProjectSpec spec;
    spec.file_name = "/g/" + name + ".dproj";
    spec.modules = std::move(modules);
    return spec;
  }

  // active is the index of the active project in the list.
  void Open(std::vector<ProjectSpec> projects, size_t active = 0) {
    ide.open_project_group({"/g/All.groupproj", std::move(projects), active});
  }

  // The caption, icon and styles of an element's item.
  TNodeData Data(TStructureNode *element, uint8_t *states = nullptr) {
    TNodeData data;
    uint8_t s = 0;
    provider->InitNode(element, data, s);
    if (states)
      *states = s;
    return data;
  }

  // Counts before fetching, because for a unit the count is what loads the declarations. A count
  // of -1, from a load that was given up, leaves the list empty.
  std::vector<std::string> Captions(TStructureNode *element) {
    std::vector<std::string> captions;
    int count = provider->GetChildCount(element);
    for (int i = 0; i < count; ++i)
      captions.push_back(Data(provider->GetChild(element, i)).Caption);
    return captions;
  }

  // Counts the root's children first, since that call picks up the open project group. Both casts
  // rely on the indexes being those of a project and of a unit in it.
  TFileNode *Unit(int project, int unit) {
    provider->GetChildCount(nullptr);
    return static_cast<TFileNode *>(provider->GetChild(provider->GetChild(nullptr, project), unit));
  }

  // The provider holds a plain pointer to ide, so ide is declared first and outlives it.
  FakeIde ide;
  std::shared_ptr<TStructureDocProvider> docs = std::make_shared<TStructureDocProvider>();
  std::shared_ptr<TStructureTreeDataProvider> provider =
      std::make_shared<TStructureTreeDataProvider>(docs, &ide);
};

// Opens six projects and expects five: Widgets has a C++Builder personality and is left out, while
// "delphi.personality" in lower case still counts as Delphi.
TEST_F(StructureTreeTest, ProjectsGetTheIconOfTheirKindAndOnlyDelphiProjectsShow) {
  ProjectSpec app = Project("App");
  ProjectSpec runtime = Project("Core");
  runtime.project_type = "Package";
  runtime.options = {{"RuntimeOnly", "true"}};
  // Design-time packages: the first one's output is installed in the IDE, under another
  // folder and letter case; the second one's is not.
  ProjectSpec installed = Project("DclCore");
  installed.project_type = "Package";
  // The output name is the project name plus the suffix: DclCore and 290 give DclCore290.bpl in
  // C:\Out, the file that is looked for among the loaded packages.
  installed.configurations = {
      ConfigurationSpec{"Base", "", {{"DCC_BplOutput", "C:\\Out"}, {"DllSuffix", "290"}}, {}}};
  installed.active_configuration = "Base";
  ProjectSpec design = Project("DclOther");
  design.project_type = "package";
  design.options = {{"RuntimeOnly", "false"}};
  ProjectSpec builder = Project("Widgets");
  builder.options = {{"Personality", "CBuilder.Personality"}};
  ProjectSpec lower = Project("Tool");
  lower.options = {{"Personality", "delphi.personality"}};
  // The second entry matches DclCore290.bpl by file name without letter case, although its folder
  // is another one. DclOther.bpl has no match and gets the plain design-time icon.
  ide.loaded_packages = {"coreide290.bpl", "c:\\bds\\BPL\\dclcore290.BPL"};
  // Index 1 makes Core the active project, the one row expected in bold.
  Open({app, runtime, installed, design, builder, lower}, 1);

  ASSERT_EQ(provider->GetChildCount(nullptr), 5);
  struct Row {
    std::string caption, icon, hint;
    bool bold;
  };
  std::vector<Row> expected = {
      {"App.exe", "Project", "/g/App.dproj", false},
      {"Core.bpl", "Package", "/g/Core.dproj", true},
      {"DclCore290.bpl", "PackageDesigntimeInstalled", "/g/DclCore.dproj", false},
      {"DclOther.bpl", "PackageDesigntime", "/g/DclOther.dproj", false},
      {"Tool.exe", "Project", "/g/Tool.dproj", false},
  };
  for (int i = 0; i < 5; ++i) {
    TNodeData data = Data(provider->GetChild(nullptr, i));
    EXPECT_EQ(data.Caption, expected[i].caption) << i;
    EXPECT_EQ(data.IconId, expected[i].icon) << i;
    EXPECT_EQ(data.Hint, expected[i].hint) << i;
    // A project's id is its file path, the same text as its hint.
    EXPECT_EQ(data.Id, expected[i].hint) << i;
    EXPECT_EQ((data.CaptionStyles & fsBold) != 0, expected[i].bold) << i;
  }
  // Row 2 is DclCore. Its target joins the configured output folder with the suffixed name.
  auto *installed_node = static_cast<TProjectNode *>(provider->GetChild(nullptr, 2));
  EXPECT_EQ(installed_node->Target, "C:\\Out\\DclCore290.bpl");
  EXPECT_EQ(provider->ProjectGroup()->FileName, "/g/All.groupproj");
}

TEST_F(StructureTreeTest, OnlyPasUnitsShowSortedWithoutCase) {
  Open({Project("App", {"/s/b.pas", "/s/A.pas", "/s/Main.dfm", "/s/c.PAS", "/s/Defs.inc",
                        "/s/App.rc", "/s/Main.pas", "/s/App.res"})});
  // The comma makes the count run before GetChild, so the root is built when its first child is
  // fetched.
  TStructureNode *project = (provider->GetChildCount(nullptr), provider->GetChild(nullptr, 0));
  // Eight modules give four units. Sorting by character code would put Main before b; without case
  // it comes last. The extension .PAS counts as .pas.
  EXPECT_EQ(Captions(project), (std::vector<std::string>{"A", "b", "c", "Main"}));

  uint8_t states = 0;
  TNodeData unit = Data(project->Child(0), &states);
  EXPECT_EQ(unit.IconId, ".pas");
  EXPECT_EQ(unit.Hint, "/s/A.pas");
  EXPECT_TRUE(states & isHasChildren) << "a unit always offers to expand";
  // Main.dfm is not listed as a unit, but its presence beside Main.pas gives that unit the form
  // icon and its form name.
  EXPECT_EQ(Data(project->Child(3)).IconId, "ModuleWithForm");
  EXPECT_EQ(static_cast<TFileNode *>(project->Child(3))->FormName, "Main");
  EXPECT_EQ(docs->Requests("/s/A.pas"), 0) << "units are asked for only when opened";
}

TEST_F(StructureTreeTest, NoProjectGroupGivesAnEmptyRootUntilOneIsOpen) {
  // A count of 0 without a group is not kept as the final answer: once a group is open, the same
  // provider builds its tree.
  EXPECT_EQ(provider->GetChildCount(nullptr), 0);
  EXPECT_EQ(provider->ProjectGroup(), nullptr);
  Open({Project("App")});
  EXPECT_EQ(provider->GetChildCount(nullptr), 1);
  // Built once: a project added later shows only in a new provider.
  ide.add_project(Project("Later"));
  EXPECT_EQ(provider->GetChildCount(nullptr), 1);
}

// The answer is given unsorted, with a namespace at the top and another one nested, to check
// order, captions and index in one load.
TEST_F(StructureTreeTest, AUnitsDeclarationsAreSortedAtEveryDepthWithoutTheTopNamespace) {
  Open({Project("App", {"/s/U.pas"})});
  auto add = Symbol("Add", TSymbolKind::skMethod);
  add.IsOverload = true;
  add.Detail = "(A: Integer)";
  add.ElementId = "U.TList.Add(Integer)";
  // Clear has a detail too but is no overload, so its caption stays "Clear", while Add is shown
  // with its parameters.
  auto plain = Symbol("Clear", TSymbolKind::skMethod);
  plain.Detail = "()";
  docs->answers[FilePathToUri("/s/U.pas")] = {
      Symbol("zeta", TSymbolKind::skClass,
             {Symbol("Omega", TSymbolKind::skField), Symbol("alpha", TSymbolKind::skField)}),
      Symbol("TList", TSymbolKind::skClass,
             {plain, add, Symbol("Inner", TSymbolKind::skNamespace)}),
      Symbol("Alpha", TSymbolKind::skConstant),
      Symbol("beta", TSymbolKind::skVariable),
      Symbol("interface", TSymbolKind::skNamespace, {Symbol("Hidden", TSymbolKind::skClass)}),
  };
  TFileNode *unit = Unit(0, 0);
  EXPECT_EQ(unit->FindNodeById("U.TList"), nullptr) << "nothing is indexed before the load";
  // The top namespace "interface" is dropped together with its child Hidden, which is why U.Hidden
  // is not found in the index further down either.
  EXPECT_EQ(Captions(unit), (std::vector<std::string>{"Alpha", "beta", "TList", "zeta"}));
  EXPECT_TRUE(unit->IsLoaded());
  TStructureNode *list = unit->Child(2);
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Add(A: Integer)", "Clear", "Inner"}));
  EXPECT_EQ(Captions(unit->Child(3)), (std::vector<std::string>{"alpha", "Omega"}));

  TNodeData data = Data(list->Child(0));
  EXPECT_EQ(data.IconId, "symbol-method");
  EXPECT_EQ(data.Id, "U.TList.Add(Integer)");
  EXPECT_EQ(data.Hint, "");
  EXPECT_EQ(Data(list->Child(2)).IconId, "symbol-namespace");
  // beta is a variable; it shares the icon of fields.
  EXPECT_EQ(Data(unit->Child(1)).IconId, "symbol-field");
  uint8_t states = 0;
  Data(unit->Child(0), &states);
  // Once loaded, a declaration without children does not offer to expand, unlike a unit that has
  // not been asked for yet.
  EXPECT_FALSE(states & isHasChildren);

  // The index: element ids exactly, and the unit by its own name.
  EXPECT_EQ(unit->FindNodeById("U.TList.Add(Integer)"), list->Child(0));
  EXPECT_EQ(unit->FindNodeById("U.Inner"), list->Child(2)) << "a nested namespace is kept";
  EXPECT_EQ(unit->FindNodeById("u.tlist"), nullptr) << "letter case counts";
  EXPECT_EQ(unit->FindNodeById("U.Hidden"), nullptr);
  // The unit answers to its own name, the file name without folder and extension.
  EXPECT_EQ(unit->FindNodeById("U"), unit);
  EXPECT_EQ(list->Child(0)->ContainingFile(), unit);
  EXPECT_EQ(list->Child(0)->ContainingProject(), unit->Parent());
}

// Repeated counts must be served from the loaded nodes. That holds for an empty answer as well, so
// having no children cannot be the sign for "not loaded yet".
TEST_F(StructureTreeTest, AUnitIsAskedForOnceHoweverOftenItIsOpened) {
  Open({Project("App", {"/s/U.pas", "/s/V.pas"})});
  docs->answers[FilePathToUri("/s/U.pas")] = {Symbol("TFoo", TSymbolKind::skClass)};
  TFileNode *unit = Unit(0, 0);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(provider->GetChildCount(unit), 1);
  EXPECT_EQ(docs->Requests("/s/U.pas"), 1);
  // A unit the server knows nothing of shows no children, and is not asked again either.
  TFileNode *empty = Unit(0, 1);
  EXPECT_EQ(provider->GetChildCount(empty), 0);
  EXPECT_EQ(provider->GetChildCount(empty), 0);
  EXPECT_EQ(docs->Requests("/s/V.pas"), 1);
}

TEST_F(StructureTreeTest, AFailedRequestRaisesAndTheUnitIsAskedAgain) {
  Open({Project("App", {"/s/U.pas"})});
  docs->failing.insert(FilePathToUri("/s/U.pas"));
  TFileNode *unit = Unit(0, 0);
  // The server error thrown inside the task comes out of the count wrapped in an aggregate
  // exception. The unit stays unloaded, and this is what makes the next count ask again.
  EXPECT_THROW(provider->GetChildCount(unit), EAggregateException);
  EXPECT_FALSE(unit->IsLoaded());
  docs->failing.clear();
  docs->answers[FilePathToUri("/s/U.pas")] = {Symbol("TFoo", TSymbolKind::skClass)};
  EXPECT_EQ(provider->GetChildCount(unit), 1);
  // One failed request and one that succeeded.
  EXPECT_EQ(docs->Requests("/s/U.pas"), 2);
}

// A stalled server: the wait runs the main thread's calls, ends after 10 s by the clock,
// cancels the request, and the unit is asked again at the next count.
TEST_F(StructureTreeTest, AStalledServerGivesAnEmptyUnitAfterTenSecondsAndIsAskedAgain) {
  Open({Project("App", {"/s/U.pas"})});
  std::string uri = FilePathToUri("/s/U.pas");
  docs->stalled.insert(uri);
  TFileNode *unit = Unit(0, 0);
  bool waiting_at_9999 = false;
  int calls_served = 0;
  // Posted before the count, which blocks this thread: the calls can run only if the wait inside
  // GetChildCount serves the main thread's queue.
  ide.main_thread()->post([&] {
    ++calls_served;
    // Moves the fake clock to 1 ms before the limit, where the load must still be waiting.
    ide.advance(9999);
    waiting_at_9999 = provider->Loading();
    // Posted from inside the first call so that the last millisecond, 9999 + 1 = 10000, passes in
    // a later call, after Loading was sampled.
    ide.main_thread()->post([&] {
      ++calls_served;
      ide.advance(1);
    });
  });
  auto started = std::chrono::steady_clock::now();
  // -1 stands for a load that was given up, as distinct from 0 for a unit that has no
  // declarations.
  EXPECT_EQ(provider->GetChildCount(unit), -1);
  // Real time has to stay well below the limit, or the wait would be using the system clock.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the fake clock decides";
  EXPECT_EQ(calls_served, 2);
  EXPECT_TRUE(waiting_at_9999);
  EXPECT_FALSE(provider->Loading());
  EXPECT_FALSE(unit->IsLoaded());
  EXPECT_EQ(unit->ChildCount(), 0u);
  ASSERT_EQ(docs->tokens.size(), 1u);
  EXPECT_TRUE(docs->tokens[0].IsCancellationRequested()) << "the late answer is not wanted";

  // Affects the second request alone. The first task keeps its own copy of the stall flag and ends
  // because its token was cancelled.
  docs->stalled.clear();
  docs->answers[uri] = {Symbol("TFoo", TSymbolKind::skClass)};
  EXPECT_EQ(provider->GetChildCount(unit), 1);
  EXPECT_EQ(docs->Requests("/s/U.pas"), 2);
}

TEST_F(StructureTreeTest, CancellingEndsTheWaitAtOnce) {
  Open({Project("App", {"/s/U.pas"})});
  docs->stalled.insert(FilePathToUri("/s/U.pas"));
  // The limit is far off and the fake clock is not moved, so CancelLoad is what ends this wait.
  provider->SetLoadLimitMs(60000);
  TFileNode *unit = Unit(0, 0);
  // Queued beforehand, as this thread is inside GetChildCount when the call has to run.
  ide.main_thread()->post([&] { provider->CancelLoad(); });
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(provider->GetChildCount(unit), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_FALSE(unit->IsLoaded());
  EXPECT_TRUE(docs->tokens.at(0).IsCancellationRequested());
}

TEST(StructureNodesTest, UnitsAreFoundByFileAndNameWithoutCase) {
  TProjectNode project("/p/App.dproj", "", "App.exe", "Project");
  // The project takes over the node and hands back a pointer to it, which is good as long as the
  // node stays in the tree.
  auto *unit = static_cast<TFileNode *>(
      project.AddChild(std::make_unique<TFileNode>("/p/Src/Main.Forms.pas", "")));
  EXPECT_EQ(unit->Name, "Main.Forms");
  EXPECT_EQ(project.FindFileNode("/P/src/main.FORMS.pas"), unit);
  EXPECT_EQ(project.FindFileByName("MAIN.forms"), unit);
  // The name is compared whole: Main.pas is not Main.Forms.pas, and in the next check "Main" does
  // not match the unit Main.Forms.
  EXPECT_EQ(project.FindFileNode("/p/Src/Main.pas"), nullptr);
  EXPECT_EQ(project.FindFileByName("Main"), nullptr);
  // The unit pointer is not used after this, since the project no longer holds the node.
  project.RemoveChild(unit);
  EXPECT_EQ(project.ChildCount(), 0u);
}

// The cases with "_" fix the direction of folding: its code 95 lies between Z (90) and a (97).
// "_x" is not less than "a" and "Z" is less than "_", so letters compare as capitals. "ä" begins
// with a byte above 127 and sorts after z, which needs the bytes compared as unsigned.
TEST(StructureNodesTest, NamesCompareAsAsciiWithoutCase) {
  struct Case {
    std::string a, b;
    bool less;
  } cases[] = {{"A", "b", true},    {"b", "A", false},  {"abc", "ABD", true}, {"ab", "AB", false},
               {"ab", "ABC", true}, {"_x", "a", false}, {"Z", "_", true},     {"ä", "z", false}};
  for (const Case &c : cases)
    EXPECT_EQ(NameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  // The stem is cut at the last dot, so the dotted unit name Spring.Base stays whole.
  EXPECT_EQ(FileStem("C:\\Src\\Spring.Base.pas"), "Spring.Base");
  // Backslash and slash both end a folder, even mixed in one path and on whatever platform the
  // test runs.
  EXPECT_EQ(FileNameOnly("C:\\Out/App.exe"), "App.exe");
  // The extension keeps its dot and its letter case, so callers that look for .pas have to compare
  // without case.
  EXPECT_EQ(FileExtension("/s/c.PAS"), ".PAS");
  EXPECT_EQ(FileExtension("/s/Makefile"), "");
}

} // namespace
} // namespace quillstone::testing

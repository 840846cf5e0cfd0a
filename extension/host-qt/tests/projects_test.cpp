// Project groups as the host opens them: the projects of the group, their configurations
// with inherited properties per platform, their units, and the faults of the files.
#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTreeWidget>

#include <fstream>

#include "host_fixture.h"

namespace quillstone::host_qt::testing {
namespace {

namespace fs = std::filesystem;

// Loading reports on two channels: the returned result fails when the group itself cannot be read,
// while faults of single projects go into the problems list. A sound group therefore needs both
// checks.
TEST(ProjectsTest, TheSampleGroupHasItsProjectsConfigurationsAndUnits) {
  std::vector<std::string> problems;
  auto group =
      LoadProjectGroup((SourceDir() / "examples/sample/Sample.groupproj").string(), problems);
  ASSERT_TRUE(group) << group.error().display();
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ((*group)->projects().size(), 2u);
  fennick::host::Project *core = (*group)->projects()[0];
  EXPECT_EQ(fs::path(core->file_name()).filename(), "AcmeCore.dproj");
  // Nothing here chose an active project, so this pins the default after loading: the first
  // project of the group.
  EXPECT_EQ((*group)->active_project(), core);
  EXPECT_EQ(core->project_type(), "Package");
  EXPECT_EQ(core->platforms(), (std::vector<std::string>{"Win32", "Win64"}));
  ASSERT_EQ(core->module_files().size(), 6u) << "the package rtl.dcp is no unit";
  EXPECT_EQ(fs::path(core->module_files()[0]).filename(), "Acme.Geometry.Types.pas");
  EXPECT_TRUE(fs::exists(core->module_files()[0]));

  EXPECT_EQ(core->personality(), "Delphi.Personality");
  EXPECT_EQ(core->option("RuntimeOnly"), "true");
  // This asks that no value comes back. An option holding the text "false" would count as present
  // and fail here.
  EXPECT_FALSE(core->option("DesignOnly"));
  auto *configurations = core->configurations();
  ASSERT_EQ(configurations->active()->name(), "Debug");
  EXPECT_EQ(configurations->active()->parent()->name(), "Base");
  EXPECT_EQ(configurations->all().front()->name(), "Base");
  // A configuration is looked up per platform from its neutral form: Debug leads to Debug for
  // Win64.
  auto *debug64 = configurations->active()->for_platform("Win64");
  ASSERT_NE(debug64, nullptr);
  EXPECT_EQ(debug64->platform(), "Win64");
  // The parent of a platform configuration stays on that platform, so a property not set on Debug
  // for Win64 is looked for along a Win64 chain.
  EXPECT_EQ(debug64->parent()->platform(), "Win64");
  auto define = debug64->property("DCC_Define");
  ASSERT_TRUE(define);
  // Just the start is compared, which leaves room for further defines after DEBUG and TRACE.
  EXPECT_TRUE(define->starts_with("DEBUG;TRACE")) << *define;
  // Android is not among the project's platforms, Win32 and Win64, and such a platform gives null,
  // so callers must check the pointer.
  EXPECT_EQ(configurations->active()->for_platform("Android"), nullptr);
  // The empty name leads from a platform configuration back to the neutral one.
  EXPECT_EQ(debug64->for_platform("")->platform(), "");
  EXPECT_FALSE(debug64->property("NoSuchProperty"));
}

TEST(ProjectsTest, MissingProjectsAreLeftOutAndBadOnesReported) {
  // Three entries take three paths: the first file does not exist, the second exists but is
  // malformed, and the third is sound but spelled in another letter case. One project and one
  // problem must come out.
  fs::path dir = WriteFile("All.groupproj", R"(<Project><ItemGroup>
      <Projects Include="Missing\Gone.dproj"/>
      <Projects Include="Bad.dproj"/>
      <Projects Include="sub\good.DPROJ"/>
    </ItemGroup></Project>)")
                     .parent_path();
  // The elements are never closed, so the file is there but cannot be parsed.
  std::ofstream(dir / "Bad.dproj") << "<Project><PropertyGroup>";
  fs::create_directories(dir / "sub");
  // The group says sub\good.DPROJ while the disk has sub/Good.dproj, so the loader must turn the
  // backslash into a separator and match the name regardless of case.
  std::ofstream(dir / "sub/Good.dproj")
      << "<Project><PropertyGroup><MainSource>Good.dpr</MainSource>"
         "<Config Condition=\"'$(Config)'==''\">Release</Config></PropertyGroup>"
         "<ItemGroup><DCCReference Include=\"..\\Units\\U1.pas\"/></ItemGroup></Project>";
  std::vector<std::string> problems;
  auto group = LoadProjectGroup((dir / "All.groupproj").string(), problems);
  ASSERT_TRUE(group) << group.error().display();
  ASSERT_EQ((*group)->projects().size(), 1u);
  EXPECT_EQ(fs::path((*group)->projects()[0]->file_name()).filename(), "Good.dproj")
      << "found in any letter case";
  // The reference ..\Units\U1.pas is resolved against the project's folder, not the group's:
  // dir/sub plus ..\Units gives dir/Units. The test never writes U1.pas, so a unit is listed
  // without having to exist.
  EXPECT_EQ((*group)->projects()[0]->module_files(),
            (std::vector<std::string>{(dir / "Units/U1.pas").string()}));
  EXPECT_EQ((*group)->projects()[0]->personality(), "Delphi.Personality") << "none given";
  // The single problem belongs to Bad.dproj; the missing project is dropped without a report.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Bad.dproj"), std::string::npos);
}

TEST(ProjectsTest, AProjectOpenedAloneIsAGroupOfItsOwn) {
  std::vector<std::string> problems;
  fs::path project = SourceDir() / "examples/sample/SampleApp.dproj";
  auto group = LoadProjectGroup(project.string(), problems);
  ASSERT_TRUE(group) << group.error().display();
  // With no group file around it, the group takes the project's own path as its file name.
  EXPECT_EQ((*group)->file_name(), project.string());
  ASSERT_EQ((*group)->projects().size(), 1u);
  EXPECT_EQ((*group)->active_project()->file_name(), project.string());
  EXPECT_TRUE(problems.empty());
}

TEST(ProjectsTest, AGroupThatCannotBeReadIsAnErrorNamingIt) {
  std::vector<std::string> problems;
  // The cases are an absent file, a malformed group and a malformed project opened alone. Both
  // files are written before the first pass, as the whole list is built first.
  for (fs::path file : {WorkDir() / "none.groupproj", WriteFile("Broken.groupproj", "<Project>"),
                        WriteFile("Broken.dproj", "<Project>")}) {
    SCOPED_TRACE(file.string());
    auto group = LoadProjectGroup(file.string(), problems);
    ASSERT_FALSE(group);
    EXPECT_NE(group.error().display().find(file.filename().string()), std::string::npos);
    // The message must fit on one line whichever of the three causes produced it.
    EXPECT_EQ(group.error().display().find('\n'), std::string::npos);
  }
}

TEST(ProjectsTest, TheHostShowsTheGroupAndOpensItsUnits) {
  auto host = MakeHost();
  ASSERT_TRUE(host->open_group((SourceDir() / "examples/sample/Sample.groupproj").string()));
  QTreeWidget *tree = host->project_tree();
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem *root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Sample.groupproj");
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(0)->text(0), "AcmeCore");
  // The main source is the first child of its project.
  EXPECT_EQ(root->child(0)->child(0)->text(0), "AcmeCore.dpk");
  fennick::host::SourceEditor *main = host->group()->active_project()->main_source_editor();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->text().starts_with("package AcmeCore;")) << main->text().substr(0, 40);
  // Looking the file up by name must lead to the very same editor, not to a second one with its
  // own text.
  EXPECT_EQ(host->find_module(main->file_name())->source_editor(), main);
  EXPECT_EQ(host->editor_tabs()->count(), 0) << "a main source opens without a tab";
  EXPECT_EQ(host->top_view(), nullptr);
  // The editor already has a view before any tab exists; showing that view is what adds the tab
  // and makes it the top view.
  main->views()[0]->show();
  EXPECT_EQ(host->editor_tabs()->count(), 1);
  EXPECT_EQ(host->top_view()->source_editor(), main);
  // A group that cannot be read leaves the open one in place.
  EXPECT_FALSE(host->open_group((WorkDir() / "none.groupproj").string()));
  EXPECT_NE(host->project_group(), nullptr);
}

} // namespace
} // namespace quillstone::host_qt::testing

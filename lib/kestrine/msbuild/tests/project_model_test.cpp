/*
 * Feeds short XML texts to parse_project_group and parse_project and compares the result with a
 * model built by hand. The parsers take only the text, so neither global properties nor the
 * environment can affect these results.
 */
#include "kestrine/msbuild/project_model.h"

#include <gtest/gtest.h>

namespace kestrine::msbuild {
namespace {

using project_model::parse_project;
using project_model::parse_project_group;

TEST(ProjectFileKind, ByExtension) {
  // Only the part after the last dot counts, in any case: a.b.dproj is a project, Proj.dproj.bak
  // is not. A bare "dproj" and a leading-dot ".dproj" have no extension.
  struct Case {
    const char *path;
    std::optional<ProjectFileKind> kind;
  } cases[] = {
      {"Proj.DPROJ", ProjectFileKind::Project},
      {"C:\\x\\Group.GroupProj", ProjectFileKind::ProjectGroup},
      {"dir/a.b.dproj", ProjectFileKind::Project},
      {"Proj.dproj.bak", std::nullopt},
      {"dproj", std::nullopt},
      {".dproj", std::nullopt},
      {"a\\..", std::nullopt},
      {"Proj.dpr", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(project_file_kind_from_path(c.path), c.kind) << c.path;
  EXPECT_EQ(extension(ProjectFileKind::ProjectGroup), "groupproj");
}

TEST(ProjectGroup, EntriesInDocumentOrder) {
  // Dependencies are split at ";" and blank pieces dropped, so "A.dproj; ;B\X.dproj;" gives two
  // paths, with "\" turned into "/". Projects elements are taken from both ItemGroups, but not
  // from the PropertyGroup.
  auto group = parse_project_group(R"(<?xml version="1.0" encoding="utf-8"?>
<Project xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
  <ItemGroup>
    <Projects Include="Core\Core.dproj"><Dependencies>A.dproj; ;B\X.dproj;</Dependencies></Projects>
    <Projects><Dependencies/></Projects>
    <Projects Include="Sub\Nested.groupproj"><Dependencies>   </Dependencies></Projects>
    <Projects Include="Core\Core.dproj">
      <Dependencies>First.dproj</Dependencies><Dependencies>Second.dproj</Dependencies>
    </Projects>
    <Other Include="x"/>
  </ItemGroup>
  <PropertyGroup><Projects Include="not.dproj"/></PropertyGroup>
  <ItemGroup><Projects Include="Late.dproj"/></ItemGroup>
</Project>)");
  ASSERT_TRUE(group) << group.error().display();
  std::vector<GroupProject> expected = {
      {"Core/Core.dproj", {"A.dproj", "B/X.dproj"}},
      {"", {}},                             // missing Include stays
      {"Sub/Nested.groupproj", {}},         // a nested group is an entry like any other
      {"Core/Core.dproj", {"First.dproj"}}, // duplicates stay; only the first Dependencies
      {"Late.dproj", {}},
  };
  EXPECT_EQ(group->projects, expected);
  auto bad = parse_project_group("<Project><ItemGroup></Project>");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().display().starts_with("line 1: ")) << bad.error().display();
}

TEST(Project, ReadsTheFirstPropertyGroup) {
  // Later groups hold different values on purpose: OSX32 in the second PropertyGroup and Late in
  // the second ItemGroup must not reach the model.
  auto project =
      parse_project(R"(<Project xmlns="http://schemas.microsoft.com/developer/msbuild/2003">
  <PropertyGroup>
    <ProjectGuid> {GUID} </ProjectGuid>
    <MainSource>src\Main.dpr</MainSource>
    <Configuration>Ignored</Configuration>
    <Config Condition="'$(Config)'==''"> Debug </Config>
    <AppType>Application</AppType>
    <FrameworkType>VCL</FrameworkType>
    <Platform><!-- c -->Win64</Platform>
  </PropertyGroup>
  <PropertyGroup><Platform>OSX32</Platform></PropertyGroup>
  <ItemGroup>
    <BuildConfiguration Include="Base"/><BuildConfiguration Include="BASE"/>
    <BuildConfiguration Include="Debug"/><BuildConfiguration/><BuildConfiguration Include="Release"/>
  </ItemGroup>
  <ItemGroup><BuildConfiguration Include="Late"/></ItemGroup>
  <ProjectExtensions><BorlandProject><Platforms>
    <Platform value="Win32">True</Platform><Platform>x</Platform><Platform value="Win64">False</Platform>
  </Platforms></BorlandProject></ProjectExtensions>
</Project>)");
  ASSERT_TRUE(project) << project.error().display();
  ProjectModel expected;
  // The GUID keeps its surrounding spaces, while the text of Config below is trimmed.
  expected.project_guid = " {GUID} ";
  expected.main_source = "src/Main.dpr";
  // Taken from the main source: src/Main.dpr without its directory and extension.
  expected.name = "Main";
  expected.app_type = "Application";
  expected.framework_type = "VCL";
  // Config wins over Configuration, even though Configuration comes first in the group.
  expected.config = "Debug";
  expected.platform = "Win32"; // the first child is a comment: no text
  // Names come from the value attribute, and an entry without one is dropped. The element text
  // does not filter the list: Win64 is listed although its text is False.
  expected.platforms = {"Win32", "Win64"};
  // Base is left out in any case, as is the entry without Include.
  expected.configurations = {"Debug", "Release"};
  EXPECT_EQ(*project, expected);
}

TEST(Project, DefaultsAndFailures) {
  auto minimal =
      parse_project("<Project><PropertyGroup><Configuration>Release</Configuration>"
                    "<Platform/><MainSource>.hidden</MainSource></PropertyGroup></Project>");
  ASSERT_TRUE(minimal) << minimal.error().display();
  // With no Config element, Configuration supplies the value.
  EXPECT_EQ(minimal->config, "Release");
  EXPECT_EQ(minimal->platform, "Win32");
  // A leading dot does not begin an extension, so nothing is stripped from the name.
  EXPECT_EQ(minimal->name, ".hidden");
  EXPECT_EQ(minimal->framework_type, std::nullopt);
  EXPECT_TRUE(minimal->platforms.empty());

  // A PropertyGroup inside Choose does not count as the project's own, even under a condition that
  // reads "true".
  auto choose = parse_project("<Project><Choose><When Condition=\"true\"><PropertyGroup/></When>"
                              "</Choose></Project>");
  ASSERT_FALSE(choose);
  EXPECT_EQ(choose.error().display(), "No PropertyGroup found");
  // The project after the DOCTYPE would parse by itself, so the declaration alone causes the
  // failure.
  auto doctype =
      parse_project("<!DOCTYPE Project [<!ENTITY x 'y'>]><Project><PropertyGroup/></Project>");
  ASSERT_FALSE(doctype);
  EXPECT_EQ(doctype.error().display(), "XML document type declarations are not allowed");
  EXPECT_FALSE(parse_project("not xml"));
  EXPECT_FALSE(parse_project(""));
}

} // namespace
} // namespace kestrine::msbuild

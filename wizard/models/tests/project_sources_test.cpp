/*
 * Checks how project files are recognised, located and read, using tables of input and expected
 * output. The name, path and environment tests work on text alone, while the group and main source
 * tests write small files into a TempDir and compare the results with absolute paths under it.
 * Malformed or missing group files must raise an error and leave the caller's list as it was. The
 * tests use POSIX calls, yet most of the paths inside the inputs are in Windows syntax.
 */
#include "docgen/models/project_sources.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "corvane/xml.h"
#include "temp_dir.h"

namespace docgen::models {
namespace {

using testing::TempDir;

// The body goes in without escaping or checking, so a test can pass broken XML through it on
// purpose.
std::string Dproj(std::string_view body) {
  return "<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">" +
         std::string(body) + "</Project>";
}

TEST(ProjectSourcesTest, FileKindsIgnoreCase) {
  struct Case {
    const char *path;
    // The two answers overlap: a .dpr or .dpk counts as both, a .dproj or .bdsproj as a project
    // only. Only the last extension matters, so "A.dpr.bak" is neither, and a bare "dpr" has no
    // extension at all.
    bool project, source;
  } cases[] = {
      {"A.dproj", true, false},    {"C:\\X\\A.BDSPROJ", true, false},
      {"/w/App.Dpr", true, true},  {"Lib.DPK", true, true},
      {"Unit1.pas", false, false}, {"Group.groupproj", false, false},
      {"dpr", false, false},       {"A.dpr.bak", false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsProjectFile(c.path), c.project) << c.path;
    EXPECT_EQ(IsProgramOrPackageSource(c.path), c.source) << c.path;
  }
}

TEST(ProjectSourcesTest, RelativePathKeepsWindowsSyntax) {
  // With this name the target path is 615 characters long, well past the classic Windows limit of
  // 260, so a fixed buffer of that size would cut it short.
  std::string long_name(300, 'n');
  struct Case {
    // `from` is a folder and `to` a file. From C:\A\B\C to C:\A\x.dpr is two folders up, hence
    // "..\..\x.dpr". With no common root, or with a `to` that is already relative, `to` comes back
    // unchanged.
    std::string from, to, expected;
  } cases[] = {
      {"C:\\Docs", "D:\\Src\\x.dpr", "D:\\Src\\x.dpr"},
      {"C:\\Docs", "C:\\Src\\x.dpr", "..\\Src\\x.dpr"},
      {"C:\\Docs\\", "c:\\docs\\Lib\\x.dpk", ".\\Lib\\x.dpk"},
      {"C:\\Docs", "C:\\Docs\\x.dpr", ".\\x.dpr"},
      {"C:\\A\\B\\C", "C:\\A\\x.dpr", "..\\..\\x.dpr"},
      {"\\\\srv\\share\\docs", "\\\\SRV\\share\\src\\x.dpr", "..\\src\\x.dpr"},
      {"\\\\srv\\share\\docs", "\\\\other\\share\\x.dpr", "\\\\other\\share\\x.dpr"},
      {"/work/p/docs", "/work/p/Src/App.dpr", "..\\Src\\App.dpr"},
      // This machine's names are told apart by case: Docs is another folder.
      {"/work/p/docs", "/work/p/Docs/App.dpr", "..\\Docs\\App.dpr"},
      {"/work/p/docs", "C:\\Src\\x.dpr", "C:\\Src\\x.dpr"},
      {"/work/p/docs", "Src\\x.dpr", "Src\\x.dpr"},
      {"/work/" + long_name, "/work/" + long_name + "/Src/" + long_name + ".dpr",
       ".\\Src\\" + long_name + ".dpr"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RelativePath(c.from, c.to), c.expected) << c.from << " -> " << c.to;
}

TEST(ProjectSourcesTest, ExpandEnvironmentTextKeepsUnknownReferences) {
  ::setenv("DOCGEN_TEST_ROOT", "/opt/acme", 1);
  struct Case {
    const char *text;
    const char *expected;
  } cases[] = {
      {"", ""},
      {"%DOCGEN_TEST_ROOT%\\Src\\A.dproj", "/opt/acme\\Src\\A.dproj"},
      {"%docgen_test_root%", "/opt/acme"},
      {"%DOCGEN_TEST_NOT_SET%\\x", "%DOCGEN_TEST_NOT_SET%\\x"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"a%DOCGEN_TEST_ROOT%b%DOCGEN_TEST_ROOT%", "a/opt/acmeb/opt/acme"},
  };
  // EXPECT lets the loop run on after a mismatch, so the variable is still removed below; an
  // ASSERT would return first and leave it set for later tests.
  for (const Case &c : cases)
    EXPECT_EQ(ExpandEnvironmentText(c.text), c.expected) << c.text;
  ::unsetenv("DOCGEN_TEST_ROOT");
}

TEST(ProjectSourcesTest, GroupsOfEachKindExpandToTheirProjects) {
  TempDir dir;
  std::string g = dir.path.string() + "/G";
  // B.cbproj is missing from the expected list because its extension is not a project kind.
  // "..\C\C.dproj" is folded against the group's folder into C/C.dproj beside G, and the drive
  // path stays as written.
  dir.Write("G/Group.groupproj",
            Dproj("<ItemGroup><Projects Include=\"A.dproj\"/><Projects Include=\"B\\B.cbproj\"/>"
                  "<Projects Include=\"..\\C\\C.dproj\"/></ItemGroup>"
                  "<ItemGroup><Projects Include=\"C:\\Abs\\Z.DPROJ\"/></ItemGroup>"));
  dir.Write("G/Old.bdsgroup", "<BorlandProject><Default.Personality><Projects>"
                              "<Projects Name=\"A.exe\">A\\A.bdsproj</Projects>"
                              "<Projects Name=\"N.exe\">N\\N.txt</Projects>"
                              "<Projects Name=\"Targets\">A.exe</Projects>"
                              "</Projects></Default.Personality></BorlandProject>");
  // PROJECTS names the targets, and each target's own rule gives the source: App.exe leads to
  // App\App.dpr. The list order follows PROJECTS.
  dir.Write("G/Make.bpg",
            "VERSION = BWS.01\r\nPROJECTS = App.exe Lib.bpl\r\nApp.exe: App\\App.dpr\r\n"
            "Lib.bpl: Lib\\Lib.dpk\r\n");
  // Names in other case, runs of spaces (no empty name matches the ":" line) and a name
  // without a rule.
  dir.Write("G/Loose.bpg",
            "default: all\n:\nprojects =  App.exe   None.exe Lib.bpl  \nAPP.EXE:  App\\App.dpr  \n"
            "lib.bpl:Lib\\Lib.dpk\n");
  // A group without a PROJECTS line is still a group: the call returns true and adds nothing.
  dir.Write("G/Empty.bpg", "VERSION = BWS.01\n");
  struct Case {
    const char *group;
    std::vector<std::string> expected;
  } cases[] = {
      {"Group.groupproj", {g + "/A.dproj", dir.path.string() + "/C/C.dproj", "C:\\Abs\\Z.DPROJ"}},
      {"Old.bdsgroup", {g + "/A/A.bdsproj"}},
      {"Make.bpg", {g + "/App/App.dpr", g + "/Lib/Lib.dpk"}},
      {"Loose.bpg", {g + "/App/App.dpr", g + "/Lib/Lib.dpk"}},
      {"Empty.bpg", {}},
  };
  for (const Case &c : cases) {
    // The entry already present shows that projects are appended, not put in place of the list.
    std::vector<std::string> projects = {"kept"};
    EXPECT_TRUE(ExpandProjectGroup(g + "/" + c.group, projects)) << c.group;
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(projects, expected) << c.group;
  }
  // Neither file was written, so returning false instead of raising shows that the extension is
  // judged before anything is read.
  std::vector<std::string> projects = {"kept"};
  EXPECT_FALSE(ExpandProjectGroup(g + "/A.dproj", projects));
  EXPECT_FALSE(ExpandProjectGroup(g + "/Group.txt", projects));
  EXPECT_EQ(projects, std::vector<std::string>{"kept"});
}

TEST(ProjectSourcesTest, UnreadableGroupsRaiseAndKeepTheList) {
  TempDir dir;
  // ItemGroup is never closed. A.dproj comes before the error, so a reader that appended while
  // parsing would leave it in the list.
  dir.Write("Bad.groupproj", Dproj("<ItemGroup><Projects Include=\"A.dproj\"/>"));
  // An entity would smuggle a path into the list; the document type is refused instead.
  dir.Write("Entity.groupproj", "<!DOCTYPE Project [<!ENTITY p \"Evil.dproj\">]>" +
                                    Dproj("<ItemGroup><Projects Include=\"&p;\"/></ItemGroup>"));
  for (const char *name :
       {"Missing.groupproj", "Bad.groupproj", "Entity.groupproj", "Missing.bdsgroup"}) {
    std::vector<std::string> projects = {"kept"};
    EXPECT_THROW(ExpandProjectGroup(dir / name, projects), corvane::xml::EMSXmlParseError) << name;
    EXPECT_EQ(projects, std::vector<std::string>{"kept"}) << name;
  }
  std::vector<std::string> projects;
  // A .bpg is plain text, so its failure is a file error and not an XML one. Catching it by hand
  // allows the check that the message names the file.
  try {
    ExpandProjectGroup(dir / "Missing.bpg", projects);
    FAIL() << "no error for a missing .bpg";
  } catch (const corvane::EInOutError &e) {
    EXPECT_NE(std::string(e.what()).find("Missing.bpg"), std::string::npos) << e.what();
  }
}

TEST(ProjectSourcesTest, MainSourcesOfProjectFiles) {
  TempDir dir;
  std::string p = dir.path.string() + "/P";
  // The first MainSource of any PropertyGroup, even one under a condition.
  dir.Write(
      "P/Late.dproj",
      Dproj("<PropertyGroup><ProjectGuid>{1}</ProjectGuid></PropertyGroup>"
            "<PropertyGroup Condition=\"'$(Base)'!=''\"><MainSource>Src\\Late.dpr</MainSource>"
            "</PropertyGroup><PropertyGroup><MainSource>Other.dpr</MainSource></PropertyGroup>"));
  // This MainSource sits under an ItemGroup, so it does not count, and the result is empty without
  // an error.
  dir.Write("P/None.dproj",
            Dproj("<PropertyGroup><ProjectGuid>{2}</ProjectGuid></PropertyGroup>"
                  "<ItemGroup><DelphiCompile Include=\"x.dpr\"><MainSource>MainSource</MainSource>"
                  "</DelphiCompile></ItemGroup>"));
  dir.Write("P/Old.bdsproj",
            "<BorlandProject><Delphi.Personality><Source>"
            "<Source Name=\"ProjectType\">x</Source><Source Name=\"MainSource\">Old.dpr</Source>"
            "</Source></Delphi.Personality></BorlandProject>");
  dir.Write("P/upper/CASE.DPROJ",
            Dproj("<PropertyGroup><MainSource>case.dpr</MainSource></PropertyGroup>"));
  struct Case {
    // The main source is joined to the project's folder with its backslashes turned round:
    // Src\Late.dpr becomes P/Src/Late.dpr. A .dpr is its own main source and is returned as given,
    // though no such file exists here.
    std::string path, expected;
  } cases[] = {
      {p + "/Late.dproj", p + "/Src/Late.dpr"},
      {p + "/None.dproj", ""},
      {p + "/Old.bdsproj", p + "/Old.dpr"},
      // A project named with other letter case in a group is still found.
      {p + "/Upper/case.dproj", p + "/Upper/case.dpr"},
      {"C:\\Work\\App.DPR", "C:\\Work\\App.DPR"},
      {p + "/Unit1.pas", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ResolveMainSource(c.path), c.expected) << c.path;
  EXPECT_THROW(ResolveMainSource(p + "/Missing.dproj"), corvane::xml::EMSXmlParseError);
}

} // namespace
} // namespace docgen::models

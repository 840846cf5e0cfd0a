/*
 * Runs evaluate_properties on project texts with an in-memory file system and chosen globals and
 * environment, then checks property values, file reads and log records. The fixture's eval() uses
 * whatever fs_ and env_ hold at the time of the call, and sink_ collects what is logged. The later
 * tests check that evaluation ends, with a bounded number of warnings, on import cycles, deep
 * import chains, doubling values and repeated imports.
 */
#include "kestrine/msbuild/property_eval.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "fake_file_system.h"
#include "support/log.h"

namespace kestrine::msbuild {
namespace {

// Paths are relative, so the tests depend on the working directory. A file that cannot be opened
// gives an empty string, which then fails the golden comparison.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes the map in its own order and with its stored spelling, so a comparison checks the order
// and case of names as well as the values.
std::string dump(const PropertyMap &props) {
  std::string out;
  for (const auto &[name, value] : props)
    out += fmt::format("{}={}\n", name.view(), value);
  return out;
}

class PropertyEval : public ::testing::Test {
protected:
  void SetUp() override {
    sink_ = std::make_shared<TestLogSink>();
    set_log_sink(sink_);
  }
  // The sink is installed outside the fixture object, so it has to be taken out here or later log
  // records would still go to this test's sink.
  void TearDown() override { set_log_sink(nullptr); }

  // The text in `xml` is evaluated as if it had been read from `path`. That file need not exist in
  // fs_: the path supplies the MSBuildProject* values and the directory that relative imports
  // start from.
  PropertyMap eval(std::string_view xml, env::EnvVarMap globals = {},
                   std::string path = "C:\\Work\\App\\App.dproj") {
    auto doc = XmlDocument::parse(xml);
    EXPECT_TRUE(doc) << doc.error().display();
    PropertyEvalInput input{std::move(path), fs_, std::move(globals), env_};
    return evaluate_properties(std::move(*doc), input);
  }
  // The marker tells a property that was never set from one set to an empty value.
  std::string get(const PropertyMap &props, std::string_view name) {
    const std::string *v = props.get(name);
    return v ? *v : "<unset>";
  }

  std::shared_ptr<TestLogSink> sink_;
  testing::FakeFileSystem fs_;
  env::EnvVarMap env_;
};

env::EnvVarMap vars(std::initializer_list<std::pair<const char *, const char *>> list) {
  env::EnvVarMap map;
  for (auto [k, v] : list)
    map.insert(k, v);
  return map;
}

TEST_F(PropertyEval, CascadeGoldens) {
  std::string xml = read_file("tests/fixtures/cascade.dproj");
  struct Case {
    const char *config;
    const char *platform;
    const char *golden;
  } cases[] = {
      {"Release", "Win32", "tests/fixtures/cascade_release_win32.golden"},
      {"Debug", "Win64", "tests/fixtures/cascade_debug_win64.golden"},
  };
  for (const auto &c : cases) {
    // Both runs share one document, so the two goldens differ only through the Config and Platform
    // globals.
    auto props = eval(xml, vars({{"Config", c.config}, {"Platform", c.platform}}));
    EXPECT_EQ(dump(props), read_file(c.golden)) << c.golden;
  }
  EXPECT_EQ(sink_->records().size(), 0u);
}

TEST_F(PropertyEval, InputsAndReservedProperties) {
  env_.insert("config", "env");
  env_.insert("ROOT", "C:\\Tools");
  auto props = eval("<Project/>", vars({{"Config", "Release"}}));
  // The global value Release replaces "env", but the entry keeps the environment's place and its
  // lower-case spelling "config".
  EXPECT_EQ(dump(props),
            "config=Release\nROOT=C:\\Tools\nMSBuildProjectDirectory=C:\\Work\\App\n"
            "MSBuildProjectDirectoryNoRoot=\\Work\\App\nMSBuildProjectExtension=.dproj\n"
            "MSBuildProjectFullPath=C:\\Work\\App\\App.dproj\nMSBuildProjectFile=App.dproj\n"
            "MSBuildProjectName=App\n");
  // A root element other than Project contributes no properties, so X is missing. With a bare file
  // name the directory is empty, and the NoRoot and Extension properties are not set at all.
  auto bare = eval("<Other><PropertyGroup><X>1</X></PropertyGroup></Other>", {}, "Makefile");
  EXPECT_EQ(
      dump(bare),
      "config=env\nROOT=C:\\Tools\nMSBuildProjectDirectory=\nMSBuildProjectFullPath=Makefile\n"
      "MSBuildProjectFile=Makefile\nMSBuildProjectName=Makefile\n");
  auto rooted = eval("<Project/>", {}, "/work/App/App.dproj");
  // The leading "/" is removed here, while the drive path above keeps its backslash: "\Work\App".
  EXPECT_EQ(get(rooted, "MSBuildProjectDirectoryNoRoot"), "work/App");
}

TEST_F(PropertyEval, PropertyValues) {
  auto props = eval(R"~(<Project>
  <PropertyGroup>
    <Config>Debug</Config>
    <Defines>A</Defines>
    <Defines>$(Defines);DEBUG</Defines>
    <Defines/>
    <Named>  $(MSBuildProjectName)_x  </Named>
    <Refs>[$(Undefined)][$( Config )][$()][$(A$(B))]</Refs>
    <MSBuildProjectName>Renamed</MSBuildProjectName>
    <Skipped Condition="'$(Config)'=='Release'">no</Skipped>
  </PropertyGroup>
  <PropertyGroup Condition="'$(Config)'=='Release'"><Never>1</Never></PropertyGroup>
</Project>)~");
  // The second element expands to the earlier value plus ";DEBUG". The empty Defines element after
  // it does not clear the property.
  EXPECT_EQ(get(props, "defines"), "A;DEBUG");
  // The value is trimmed, and it is expanded when its element is reached, before
  // MSBuildProjectName becomes Renamed.
  EXPECT_EQ(get(props, "Named"), "App_x");
  // An undefined name expands to nothing, spaces around a name are ignored, and "$()" stays as
  // text. A reference ends at the first ")", so "$(A$(B))" looks up the undefined name "A$(B" and
  // leaves the last ")" behind.
  EXPECT_EQ(get(props, "Refs"), "[][Debug][$()][)]");
  EXPECT_EQ(get(props, "MSBuildProjectName"), "Renamed");
  EXPECT_EQ(get(props, "Skipped"), "<unset>");
  EXPECT_EQ(get(props, "Never"), "<unset>");
}

TEST_F(PropertyEval, ChooseBranches) {
  auto props = eval(R"~(<Project>
  <Choose>
    <When><PropertyGroup><A>when-without-condition</A></PropertyGroup></When>
    <Otherwise><PropertyGroup><A>otherwise</A></PropertyGroup></Otherwise>
  </Choose>
  <Choose>
    <When Condition="'1'=='1'">
      <Import Project="Other.props"/>
      <Choose><When Condition="'$(A)'=='otherwise'"><PropertyGroup><B>nested</B></PropertyGroup></When></Choose>
    </When>
  </Choose>
  <Choose>
    <Otherwise><PropertyGroup><C>first</C></PropertyGroup></Otherwise>
    <When Condition="'1'=='1'"><PropertyGroup><C>when</C></PropertyGroup></When>
  </Choose>
  <Choose><When Condition="'1'=='2'"><PropertyGroup><D>x</D></PropertyGroup></When></Choose>
</Project>)~");
  fs_.add_file("C:\\Work\\App\\Other.props",
               "<Project><PropertyGroup><E>1</E></PropertyGroup></Project>");
  // A When without a Condition is never chosen, so Otherwise applies.
  EXPECT_EQ(get(props, "A"), "otherwise");
  EXPECT_EQ(get(props, "B"), "nested");
  // Branches are tried in document order: an Otherwise placed first wins over a later When whose
  // condition holds.
  EXPECT_EQ(get(props, "C"), "first");
  EXPECT_EQ(get(props, "D"), "<unset>");
  // Failed reads count too, so zero means that no read was even tried.
  EXPECT_EQ(fs_.reads, 0); // the import inside When was not followed
}

TEST_F(PropertyEval, ImportsResolveAgainstTheImportingFile) {
  env_.insert("ROOT", "C:\\Tools");
  fs_.add_file("C:\\Tools\\Bin\\Extra.targets", R"~(<Project>
    <PropertyGroup><FromExtra>$(MSBuildProjectName)</FromExtra></PropertyGroup>
    <ImportGroup><Import Project="..\Shared\Second.props"/></ImportGroup>
  </Project>)~");
  fs_.add_file("C:\\Tools\\Shared\\Second.props",
               "<Project><PropertyGroup><FromSecond>yes</FromSecond></PropertyGroup></Project>");
  fs_.add_file("C:\\Work\\App\\Bad.props", "<Project><oops></Project>");
  fs_.add_file("C:\\Work\\App\\Root.props",
               "<Other><PropertyGroup><X>1</X></PropertyGroup></Other>");
  // The ~ delimiter is needed because the Exists conditions contain )" and would end a plain raw
  // string early.
  auto props = eval(R"~(<Project>
  <Import Project="$(ROOT)\Bin\Extra.targets" Condition="Exists('$(ROOT)\Bin\Extra.targets')"/>
  <Import Project="$(ROOT)\Bin\Missing.targets" Condition="Exists('$(ROOT)\Bin\Missing.targets')"/>
  <Import Project="Missing.props"/>
  <Import Project="Bad.props"/>
  <Import Project="Root.props"/>
  <ImportGroup Condition="'1'=='2'"><Import Project="$(ROOT)\Shared\Second.props"/></ImportGroup>
  <PropertyGroup><After>$(FromSecond)</After></PropertyGroup>
</Project>)~");
  // Inside an imported file MSBuildProjectName still names the outer project, not Extra.
  EXPECT_EQ(get(props, "FromExtra"), "App");
  // "..\Shared\Second.props" is resolved from C:\Tools\Bin, the directory of Extra.targets. From
  // the project's directory it would give C:\Work\Shared\Second.props, which is not in fs_.
  EXPECT_EQ(get(props, "FromSecond"), "yes");
  EXPECT_EQ(get(props, "After"), "yes");
  EXPECT_EQ(get(props, "X"), "<unset>");
  EXPECT_EQ(fs_.reads, 5); // Extra, Second, Missing, Bad, Root; not the conditioned-out ones
  // Missing, malformed and wrongly rooted imports are skipped without a log record.
  EXPECT_EQ(sink_->records().size(), 0u);
}

TEST_F(PropertyEval, ImportCyclesStop) {
  fs_.add_file("C:\\Work\\App\\App.dproj", R"~(<Project><Import Project="app.DPROJ"/></Project>)~");
  fs_.add_file(
      "C:\\Work\\App\\A.props",
      R"~(<Project><PropertyGroup><N>$(N)a</N></PropertyGroup><Import Project="sub\..\B.props"/></Project>)~");
  fs_.add_file(
      "C:\\Work\\App\\B.props",
      R"~(<Project><PropertyGroup><N>$(N)b</N></PropertyGroup><Import Project="A.props"/></Project>)~");
  // The project file counts as being imported from the start, so its import of itself is refused.
  // A.props then appends "a" and imports B.props, which appends "b"; the import back to A.props is
  // refused, leaving "ab".
  auto props =
      eval(R"~(<Project><Import Project=".\App.dproj"/><Import Project="A.props"/></Project>)~");
  EXPECT_EQ(get(props, "N"), "ab");
  auto records = sink_->records();
  ASSERT_EQ(records.size(), 2u);
  // The messages show joined paths with "." and ".." still in them, although the cycle check
  // matches the same file under different spellings.
  EXPECT_EQ(records[0].message,
            "Import of C:\\Work\\App\\.\\App.dproj in C:\\Work\\App\\App.dproj skipped: the file "
            "is already being imported");
  EXPECT_EQ(
      records[1].message,
      "Import of C:\\Work\\App\\sub\\..\\A.props in C:\\Work\\App\\sub\\..\\B.props skipped: the "
      "file is "
      "already being imported");
}

TEST_F(PropertyEval, DeepImportChainsStop) {
  for (int i = 0; i < 100; ++i)
    fs_.add_file(fmt::format("C:\\Work\\App\\{}.props", i),
                 fmt::format("<Project><PropertyGroup><Depth>{}</Depth></PropertyGroup>"
                             "<Import Project=\"{}.props\"/></Project>",
                             i, i + 1));
  auto props = eval(R"~(<Project><Import Project="0.props"/></Project>)~");
  // Files are numbered from 0 and each overwrites Depth, so the last of kMaxImportDepth nested
  // files leaves kMaxImportDepth - 1. The chain of 100 files must stay longer than that limit for
  // the warning to appear.
  EXPECT_EQ(get(props, "Depth"), fmt::format("{}", kMaxImportDepth - 1));
  EXPECT_EQ(sink_->count_containing("imports nest deeper than"), 1u);
}

// Each line doubles the value: 64 of them would ask for 2^64 bytes.
TEST_F(PropertyEval, DoublingValuesStopAtTheExpansionLimit) {
  std::string xml = "<Project><PropertyGroup><A>ab</A>";
  for (int i = 0; i < 64; ++i)
    xml += "<A>$(A)$(A)</A>";
  for (int i = 0; i < 64; ++i)
    xml += fmt::format("<B{}>$(A)$(A)</B{}>", i, i);
  xml += "<Last>done $(Missing)</Last></PropertyGroup></Project>";
  auto props = eval(xml);
  EXPECT_LE(get(props, "A").size(), kMaxExpandedBytes);
  // Once the limit is hit, later elements are still stored but their text is no longer expanded,
  // however short the result would be.
  EXPECT_EQ(get(props, "B63"), "$(A)$(A)");
  // An undefined reference normally becomes empty; here it stays as written, because expansion has
  // stopped altogether.
  EXPECT_EQ(get(props, "Last"), "done $(Missing)");
  EXPECT_EQ(sink_->count_containing("expanded values exceed"), 1u);
}

// Two imports of the next file in each of 40 files would evaluate 2^40 files.
TEST_F(PropertyEval, RepeatedImportsStopAtTheImportLimit) {
  for (int i = 0; i < 40; ++i)
    fs_.add_file(
        fmt::format("C:\\Work\\App\\{}.props", i),
        fmt::format("<Project><PropertyGroup><N>$(N)x</N></PropertyGroup>"
                    "<Import Project=\"{}.props\"/><Import Project=\"{}.props\"/></Project>",
                    i + 1, i + 1));
  auto props = eval(R"~(<Project><Import Project="0.props"/></Project>)~");
  // Each evaluated file appends one "x", so the length of N is the number of files evaluated.
  EXPECT_EQ(get(props, "N").size(), kMaxImports);
  // The limit is reported once, not once for each import refused after it.
  EXPECT_EQ(sink_->count_containing("imports in one evaluation"), 1u);
}

} // namespace
} // namespace kestrine::msbuild

// The reader texts of the server's records as one table, and the members the writers
// put out.
#include <functional>

#include <gtest/gtest.h>

#include "kestrine/server/lsp_records.h"
#include "kestrine/server/protocol/initialization_records.h"
#include "kestrine/server/protocol/project_records.h"
#include "kestrine/server/protocol/workspace_notifications.h"

using namespace kestrine::server;
using namespace kestrine::server::protocol;

namespace {

// Client JSON is turned into records here and records back into JSON, and the tests hold the
// readers to exact failure texts and the writers to exact members. One table runs many small
// inputs through `failure`, which reduces every reader to "text in, error out". The later tests
// look at what a successful read stored, at the order of written members, and at the printable
// form of the options. This project is the valid sample that the tests read as it stands or patch
// first; its last members, such as `guid`, are unknown to the reader and skipped.
const char *kProject =
    R"({"uri":"file:///C:/p/App.dproj","name":"App","applicationType":"Application",
  "mainSource":"file:///C:/p/App.dpr","configurations":["Debug","Release"],"platforms":["Win32"],
  "currentConfig":"Debug","currentPlatform":"Win32","personality":"Delphi.Personality.12","guid":"{1}","projectType":"Application"})";

std::string ten_project_values() {
  // Records can also arrive as an array, with the members by position and null for an absent
  // optional one. Ten values are one short of the eleven a project has.
  return R"(["file:///a.dproj","A","App",null,"file:///a.dpr",null,[],[],"Debug","Win32"])";
}

// Reads `text` with `read` and gives the failure text, or "" when it read.
template <class Read> std::string failure(Read read, const std::string &text) {
  // Parsing throws on malformed JSON, so each input must be valid JSON even where the reader is
  // expected to refuse it.
  auto r = read(json::parse(text));
  return r ? std::string() : r.error();
}

// Members are read in the order they arrive, and the first bad one decides the error; missing ones
// are reported only afterwards. So `{"name":5,"uri":"x"}` complains about the 5 and not about the
// URL, and a relative `mainSource` is reported although `name` is missing too. Names are matched
// by case: `URI` does not count as `uri`.
TEST(RecordReaders, FailureTexts) {
  using Reader = std::function<std::string(const std::string &)>;
  // The readers return different record types. Wrapping each in the same signature lets one table
  // hold them all; the lambda keeps its own copy of the reader.
  auto reader = [](auto read) -> Reader {
    return [read](const std::string &t) { return failure(read, t); };
  };
  Reader project = reader(read_project_info);
  Reader identifier = reader(read_project_identifier);
  Reader dependency = reader(read_project_dependency_list);
  Reader group = reader(read_project_group_info);
  Reader configuration = reader(read_build_configuration);
  Reader load = reader(read_load_workspace_params);
  Reader active = reader(read_did_change_active_project_params);
  Reader change_config = reader(read_did_change_project_configuration_params);
  Reader options = reader(read_initialization_options);
  Reader init = reader(read_initialize_params);
  Reader trace = reader(read_set_trace_params);
  Reader position = reader(read_text_document_position_params);
  // Some rows sit on a limit. The array with 12 values is made by cutting the closing bracket from
  // the ten and adding two more. 4294967296 is one above the largest unsigned 32-bit number, so it
  // has the right type but an invalid value, while 1.5 is of the wrong type. An empty array passes
  // as an empty map, but `["A"]` does not.
  struct Case {
    // Points to one of the locals above, which must outlive the table.
    Reader *read;
    std::string json;
    std::string error; // "" when the value reads
  } cases[] = {
      {&project, kProject, ""},
      {&project, ten_project_values(),
       "invalid length 10, expected struct ProjectInfo with 11 elements"},
      {&project, ten_project_values().substr(0, ten_project_values().size() - 1) + ",null,1]",
       "invalid length 12, expected fewer elements in array"},
      {&project, R"("App")", "invalid type: string \"App\", expected struct ProjectInfo"},
      {&project, R"({"URI":"file:///a.dproj"})", "missing field `uri`"},
      {&project, R"({"uri":"file:///a.dproj","mainSource":"App.dpr"})",
       "relative URL without a base: \"App.dpr\""},
      {&project, R"({"uri":"file:///a.dproj","mainSource":5})",
       "invalid type: integer `5`, expected a string representing an URL"},
      {&project, R"({"uri":"file:///a.dproj","mainSource":""})",
       "missing field `name`"}, // "" is no main source
      {&project, R"({"name":5,"uri":"x"})", "invalid type: integer `5`, expected a string"},
      {&identifier, R"(["file:///a.dproj"])", ""},
      {&identifier, R"({"uri":1})",
       "invalid type: integer `1`, expected a string representing an URL"},
      {&identifier, R"({"uri":"http://h:99999/"})", "invalid port number: \"http://h:99999/\""},
      {&identifier, "null", "invalid type: null, expected struct ProjectIdentifier"},
      {&identifier, "[]", "invalid length 0, expected struct ProjectIdentifier with 1 element"},
      {&dependency, R"({"project":{"uri":"file:///a"}})", ""},
      {&dependency, R"({"project":{"uri":"file:///a"},"dependencies":null})",
       "invalid type: null, expected a sequence"},
      {&dependency, R"([{"uri":"file:///a"}])", ""},
      {&group, R"({"uri":"file:///g.groupproj","name":"G","projects":[]})",
       "missing field `dependencies`"},
      {&group, R"({"uri":"file:///g.groupproj","name":"G","projects":[],"dependencies":[]})", ""},
      {&group,
       std::string(R"({"uri":"file:///g","name":"G","dependencies":[],"projects":[)") + kProject +
           R"(,{"uri":"file:///b.dproj","name":"B","applicationType":"A","mainSource":"file:///b.dpr",
                   "configurations":[],"platforms":[],"currentConfig":"Debug"}]})",
       "missing field `currentPlatform`"},
      {&group, "[1,2,3]", "invalid type: integer `1`, expected a string representing an URL"},
      {&configuration, R"({"name":"Debug","platform":"Win32","properties":{"A":"1","B":true}})",
       "invalid type: boolean `true`, expected a string"},
      {&configuration, R"({"name":"Debug","platform":"Win32","properties":null})", ""},
      {&configuration, R"({"name":"Debug","platform":"Win32","properties":[]})",
       ""}, // an empty table as Neovim sends it
      {&configuration, R"({"name":"Debug","platform":"Win32","properties":["A"]})",
       "invalid type: sequence, expected a map"},
      {&options, R"({"envVars":[]})", ""},
      {&load, "{}", ""},
      {&load, R"({"uris":null})", ""},
      {&load, R"({"uris":["Unit1.pas"]})", "relative URL without a base: \"Unit1.pas\""},
      {&load, "5.5", "invalid type: floating point `5.5`, expected struct LoadWorkspaceParams"},
      {&load, "2.0", "invalid type: floating point `2.0`, expected struct LoadWorkspaceParams"},
      {&active, R"(["file:///a.dproj"])",
       "invalid type: string \"file:///a.dproj\", expected struct ProjectIdentifier"},
      {&active, R"({"project":"file:///a.dproj"})",
       "invalid type: string \"file:///a.dproj\", expected struct ProjectIdentifier"},
      {&change_config, "{}", "missing field `project`"},
      {&change_config, R"({"project":{"uri":"file:///a"}})", "missing field `configuration`"},
      {&options, R"({"toolchain":{"version":"12"}})", "missing field `kind`"},
      {&options, R"({"toolchain":{}})", "missing field `kind`"},
      {&options, R"({"toolchain":{"kind":"Delphi","version":"12"}})",
       "unknown variant `Delphi`, expected `delphi` or `fpc`"},
      {&options, R"({"toolchain":{"kind":{"fpc":null},"version":"12"}})", ""},
      {&options, R"({"toolchain":{"kind":{"fpc":1},"version":"12"}})",
       "invalid type: integer `1`, expected unit"},
      {&options, R"({"toolchain":{"kind":{},"version":"12"}})",
       "invalid value: map, expected map with a single key"},
      {&options, R"({"toolchain":{"kind":5,"version":"12"}})",
       "invalid type: integer `5`, expected string or map"},
      {&options, R"({"toolchain":{"kind":"delphi","version":"12","arch":"ARM64"}})",
       "unknown variant `ARM64`, expected one of `x86`, `x64`, `arm64`"},
      {&options, R"({"envVars":{"PATH":5}})", "invalid type: integer `5`, expected a string"},
      {&options, R"({"toolchain":null,"compilerVersion":36,"baseRegKey":"x"})", ""},
      {&init, "null", "invalid type: null, expected struct InitializeParams"},
      {&init, "[{}]", "invalid type: sequence, expected struct InitializeParams"},
      {&init, R"({"processId":null})", "missing field `capabilities`"},
      {&init, R"({"capabilities":{},"processId":-1})", "invalid value: integer `-1`, expected u32"},
      {&init, R"({"capabilities":{},"trace":"loud"})",
       "unknown variant `loud`, expected one of `off`, `messages`, `verbose`"},
      {&trace, R"({"value":"verbose"})", ""},
      {&position,
       R"({"textDocument":{"uri":"file:///a.pas"},"position":{"line":1,"character":1.5}})",
       "invalid type: floating point `1.5`, expected u32"},
      {&position,
       R"({"textDocument":{"uri":"file:///a.pas"},"position":{"line":4294967296,"character":0}})",
       "invalid value: integer `4294967296`, expected u32"},
  };
  // The input is printed on a mismatch because the rows have no names of their own.
  for (const auto &c : cases)
    EXPECT_EQ((*c.read)(c.json), c.error) << c.json;
}

TEST(RecordReaders, OptionalAndDefaultMembers) {
  auto project = read_project_info(json::parse(kProject));
  ASSERT_TRUE(project.has_value());
  // Absent optional members are no failure; they leave the fields empty.
  EXPECT_FALSE(project->framework_type.has_value());
  EXPECT_FALSE(project->active_configuration.has_value());
  // The inner identifier comes as an array of one value. `dependencies` may be left out and gives
  // an empty list, although the table above shows that an explicit null is refused.
  auto deps = read_project_dependency_list(json::parse(R"({"project":["file:///a"]})"));
  ASSERT_TRUE(deps.has_value());
  EXPECT_TRUE(deps->dependencies.empty());
  // The input spells the member `reg_key`, which the reader does not take for the field of that
  // name, so the field stays empty and no error is raised.
  auto opts = read_initialization_options(
      json::parse(R"({"toolchain":{"kind":"delphi","version":"12","reg_key":"x"},"envVars":{}})"));
  ASSERT_TRUE(opts.has_value());
  EXPECT_FALSE(opts->toolchain->reg_key.has_value());
  // An empty map is kept as present but empty, which is different from a client that sent no
  // variables member at all.
  ASSERT_TRUE(opts->env_vars.has_value());
  EXPECT_TRUE(opts->env_vars->empty());
  auto configuration = read_build_configuration(
      json::parse(R"({"name":"Debug","platform":"Win32","properties":[]})"));
  ASSERT_TRUE(configuration.has_value());
  // An empty array gives the same result as an empty map: a value that is present and has no
  // entries.
  ASSERT_TRUE(configuration->properties.has_value());
  EXPECT_TRUE(configuration->properties->empty());
}

TEST(RecordReaders, AProjectWithoutMainSourceEditorAndATimeAsDocumentVersion) {
  json without = json::parse(kProject);
  // An empty main source reads as none and is written back as the empty string, so the client gets
  // the form it sent.
  without["mainSource"] = "";
  auto project = read_project_info(without);
  ASSERT_TRUE(project.has_value()) << project.error();
  EXPECT_FALSE(project->main_source.has_value());
  EXPECT_EQ(write(*project)["mainSource"], "");

  json with = json::parse(kProject);
  // The version is above 2147483647, the largest signed 32-bit number, and must survive both the
  // read and the write.
  with["mainSourceDocument"] = {{"uri", "file:///C:/p/App.dpr"},
                                {"languageId", "pascal"},
                                {"version", 4102444800LL},
                                {"text", "program App;"}};
  project = read_project_info(with);
  ASSERT_TRUE(project.has_value()) << project.error();
  EXPECT_EQ(project->main_source_document->version, 4102444800LL);
  EXPECT_EQ(write(*project)["mainSourceDocument"]["version"], 4102444800LL);
}

TEST(RecordWriters, MembersInOrderAbsentOnesAsTheTablesSay) {
  auto project = *read_project_info(json::parse(kProject));
  // Parsing turns the space into `%20`, and the writer puts out that encoded form.
  project.uri = *whatwg_url::Url::parse("file:///C:/My Projects/App.dproj");
  // Comparing the dumped text pins the order of the members too. An absent `frameworkType` is
  // written as null, whereas an absent main source document or active configuration leaves no
  // member at all. The extra members of the sample are gone.
  EXPECT_EQ(
      write(project).dump(),
      R"({"uri":"file:///C:/My%20Projects/App.dproj","name":"App","applicationType":"Application","frameworkType":null,)"
      R"("mainSource":"file:///C:/p/App.dpr","configurations":["Debug","Release"],"platforms":["Win32"],)"
      R"("currentConfig":"Debug","currentPlatform":"Win32"})");
  WorkspaceInfo workspace{{WorkspaceItem(project)}, std::nullopt};
  json w = write(workspace);
  // The second field is empty and is left out, so `projects` is the only member.
  EXPECT_EQ(w.size(), 1u);
  // The `kind` tag tells a project from a group in the mixed list, and it is written first.
  EXPECT_EQ(w["projects"][0].begin().key(), "kind");
  EXPECT_EQ(w["projects"][0]["kind"], "project");

  ProjectGroupInfo group{*whatwg_url::Url::parse("file:///g.groupproj"), "G", {project}, {}};
  json g = write(WorkspaceItem(group));
  std::vector<std::string> keys;
  for (auto it = g.begin(); it != g.end(); ++it)
    keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"kind", "uri", "name", "projects", "dependencies"}));
  // Projects inside a group carry no tag; it belongs to items of the workspace's own list.
  EXPECT_FALSE(g["projects"][0].contains("kind"));

  // An empty list of failures is still written as `[]`, and in the next check absent properties
  // become null.
  EXPECT_EQ(write(LoadWorkspaceResponse{workspace, {}})["failures"], json::array());
  EXPECT_EQ(write(BuildConfiguration{"Debug", "Win32", std::nullopt}).dump(),
            R"({"name":"Debug","platform":"Win32","properties":null})");
}

TEST(InitializationOptionsDescription, NamesVariablesNeverValues) {
  auto opts = *read_initialization_options(json::parse(
      R"({"toolchain":{"kind":"fpc","version":"11"},"envVars":{"PATH":"/secret/bin","TOKEN":"s3cr3t"}})"));
  std::string text = describe(opts);
  // Only the count and the names of the two variables appear in the text.
  EXPECT_EQ(text, "InitializationOptions { toolchain: Some(ToolchainOptions { kind: Fpc, version: "
                  "\"11\", arch: None, "
                  "reg_key: None }), env_vars: Some(2 variables: [PATH, TOKEN]) }");
  // The exact comparison already covers this. The line states the rule by itself, so that it still
  // holds when the expected text is edited.
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos);
}

} // namespace

// The params of the workspace notifications: the readers' edge cases as one table.
#include <functional>

#include <gtest/gtest.h>

#include "kestrine/server/protocol/workspace_notifications.h"

using namespace kestrine::server;
using namespace kestrine::server::protocol;

namespace {

// A project with all eight keys set. Rows built from it alone fail only for reasons outside the
// project itself.
const std::string kProjectA =
    R"({"uri":"file:///w/A.dproj","name":"A","applicationType":"Application",
  "mainSource":"file:///w/A.dpr","configurations":["Debug"],"platforms":["Win32"],"currentConfig":"Debug",
  "currentPlatform":"Win32"})";
// Lacks only `currentPlatform`, so the expected error names that key, whether the project sits in
// a group or in `added`. The empty `configurations` and `platforms` lists are not what gets it
// refused.
const std::string kProjectBWithoutPlatform =
    R"({"uri":"file:///w/B.dproj","name":"B","applicationType":"Package",
  "mainSource":"file:///w/B.dpk","configurations":[],"platforms":[],"currentConfig":"Debug"})";

// Splices raw JSON text between the brackets of `projects`, so several projects must come already
// joined by commas.
std::string group(const std::string &projects) {
  return R"({"uri":"file:///w/G.groupproj","name":"G","dependencies":[],"projects":[)" + projects +
         "]}";
}

// Builds the positional form of a params record, in which array elements stand for the fields in
// order.
std::string array_of(const std::string &items) {
  std::string out = "[";
  out += items;
  out += "]";
  return out;
}

using Reader = std::function<std::string(const json &)>;
// The readers return different result types; this wraps each one into the same signature so that a
// single table can hold them all. Success becomes an empty string, which is why an empty `error`
// in a row means the input must be accepted.
template <class Read> Reader reader(Read read) {
  return [read](const json &v) {
    auto r = read(v);
    return r ? std::string() : r.error();
  };
}

TEST(WorkspaceNotificationReaders, FailureTexts) {
  Reader open = reader(read_did_open_project_group_params);
  Reader close = reader(read_did_close_project_group_params);
  Reader active = reader(read_did_change_active_project_params);
  Reader change_group = reader(read_did_change_project_group_params);
  Reader configuration = reader(read_did_change_project_configuration_params);
  const std::string config = R"({"name":"Release","platform":"Win64"})";
  struct Case {
    // Points at one of the local readers above, which must outlive the table.
    Reader *read;
    std::string json;
    std::string error;
  } cases[] = {
      {&open, R"({"projectGroup":)" + group(kProjectA) + "}", ""},
      {&open, R"({"projectGroup":)" + group(kProjectA) + R"(,"activeProject":null})", ""},
      {&open, R"({"projectGroup":)" + group(kProjectA + "," + kProjectBWithoutPlatform) + "}",
       "missing field `currentPlatform`"},
      {&open, R"({"activeProject":{"uri":"file:///w/A.dproj"}})", "missing field `projectGroup`"},
      {&open, array_of(group(kProjectA)),
       "invalid length 1, expected struct DidOpenProjectGroupParams with 2 elements"},
      {&open, array_of(group(kProjectA) + ",null"), ""},
      {&open, "7", "invalid type: integer `7`, expected struct DidOpenProjectGroupParams"},
      {&close, R"({"projectGroup":{"uri":"file:///w/G.groupproj","name":"G","projects":[]}})", ""},
      {&close, "{}", "missing field `projectGroup`"},
      {&close, "[]", "invalid length 0, expected struct DidCloseProjectGroupParams with 1 element"},
      {&active, R"({"project":"file:///w/A.dproj"})",
       "invalid type: string \"file:///w/A.dproj\", expected struct ProjectIdentifier"},
      {&active, R"(["file:///w/A.dproj"])",
       "invalid type: string \"file:///w/A.dproj\", expected struct ProjectIdentifier"},
      {&active, R"([["file:///w/A.dproj"]])", ""},
      {&active, R"([{"uri":"file:///w/A.dproj"}])", ""},
      {&active, "{}", "missing field `project`"},
      {&change_group, "{}", ""},
      {&change_group, R"({"added":null,"removed":null})", ""},
      {&change_group, R"({"added":[)" + kProjectBWithoutPlatform + "]}",
       "missing field `currentPlatform`"},
      {&change_group, R"({"removed":[{"uri":"file:///w/A.dproj"},{"uri":3}]})",
       "invalid type: integer `3`, expected a string representing an URL"},
      {&change_group, "[]",
       "invalid length 0, expected struct DidChangeProjectGroupParams with 2 elements"},
      {&configuration, R"({"project":{"uri":"file:///w/A.dpr"},"configuration":)" + config + "}",
       ""},
      {&configuration, R"({"project":{"uri":"file:///w/A.dpr"}})", "missing field `configuration`"},
      {&configuration, "{}", "missing field `project`"},
      {&configuration, R"({"configuration":{"name":"Release"}})", "missing field `platform`"},
      {&configuration, "[]",
       "invalid length 0, expected struct DidChangeProjectConfigurationParams with 2 elements"},
  };
  // Rows share one assertion, so the JSON text is printed to tell which one failed.
  for (const auto &c : cases)
    EXPECT_EQ((*c.read)(json::parse(c.json)), c.error) << c.json;
}

// The table above sees only error texts; this checks the values that a successful read holds.
TEST(WorkspaceNotificationReaders, WhatTheyHold) {
  auto open = read_did_open_project_group_params(
      json::parse(R"({"projectGroup":)" + group(kProjectA) + "}"));
  ASSERT_TRUE(open.has_value());
  EXPECT_FALSE(open->active_project.has_value());
  // Stops the test here on a wrong count, since the next line indexes the first project.
  ASSERT_EQ(open->project_group.projects.size(), 1u);
  EXPECT_EQ(open->project_group.projects[0].main_source->href(), "file:///w/A.dpr");
  // Absent lists stay unset instead of turning into empty ones.
  auto change = read_did_change_project_group_params(json::parse("{}"));
  ASSERT_TRUE(change.has_value());
  EXPECT_FALSE(change->added.has_value());
  EXPECT_FALSE(change->removed.has_value());
}

} // namespace

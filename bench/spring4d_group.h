// Spring4D's Delphi 11 group for the server benchmarks: where its files are, and a server
// state initialized for Delphi 11 that loads it with `corvane/workspace/load`.
//
//   initialize_delphi11(state);
//   if (!load_group(state)) die("cannot load " + group_path());
//
// QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/workspace_methods.h"

inline constexpr const char *kDefaultGroup =
    "/work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";

/// The group file: QS_SPRING4D_GROUP, or the corpus copy.
inline std::string group_path() {
  const char *env = std::getenv("QS_SPRING4D_GROUP");
  return env ? env : kDefaultGroup;
}

/// `unit` (such as "Base/Spring.pas") under the group's Source folder.
inline std::string source_path(const char *unit) {
  std::string group = group_path();
  return group.substr(0, group.rfind("/Packages/")) + "/Source/" + unit;
}

inline whatwg_url::Url file_url(const std::string &path) {
  return *whatwg_url::Url::from_file_path(path);
}

/// The initialize request of a client with `capabilities` (JSON text), a Delphi 11
/// toolchain and no environment variables.
inline void initialize_delphi11(kestrine::server::ServerState &state,
                                std::string_view capabilities = "{}") {
  std::string text = R"({"capabilities":)";
  text += capabilities;
  text +=
      R"(,"initializationOptions":{"toolchain":{"kind":"delphi","version":"11"},"envVars":{}}})";
  state.initialize(*kestrine::server::read_initialize_params(kestrine::server::json::parse(text)));
}

/// Loads the group; false when the load fails or gives no project.
inline bool load_group(kestrine::server::ServerState &state) {
  auto loaded = kestrine::server::load_workspace(
      state, kestrine::server::protocol::LoadWorkspaceParams{{{file_url(group_path())}}});
  return loaded && !loaded->workspace.projects.empty();
}

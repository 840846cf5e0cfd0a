// A server state over the workspace fixture, for the workspace tests.
#pragma once

#include <filesystem>
#include <string>

#include "kestrine/parser/parse_queries.h"
#include "kestrine/server/server_state.h"

namespace kestrine::server::testing {

/// A value of the planted variable that no log event may show.
inline constexpr std::string_view kSecretValue = "qs-planted-secret-4711";

inline std::string fixture_path(std::string_view relative) {
  return (std::filesystem::absolute("tests/fixtures/workspace") / std::string(relative))
      .lexically_normal()
      .string();
}
inline whatwg_url::Url fixture_url(std::string_view relative) {
  return *whatwg_url::Url::from_file_path(fixture_path(relative));
}
inline whatwg_url::Url url(std::string_view text) { return *whatwg_url::Url::parse(text); }

/// An initialized state whose environment holds QS_SECRET.
inline ServerSettings shipped_settings() {
  ServerSettings s;
  s.capabilities = json{{"textDocumentSync", 1}};
  s.version = "6.2.0.1027";
  return s;
}
inline void initialize(ServerState &state) {
  json params = json::parse(
      R"({"capabilities":{},"initializationOptions":{"toolchain":{"kind":"delphi","version":"12"}}})");
  params["initializationOptions"]["envVars"] =
      json{{"QS_SECRET", std::string(kSecretValue)}, {"PATH", "/usr/bin"}};
  state.initialize(*read_initialize_params(params));
}

} // namespace kestrine::server::testing

// Every position request the server serves, at every column of routine lines (generic and
// plain, declarations and implementations), before and after the unit's full parse: each
// answer is a result, and a type-hierarchy item always has a name. The extreme line number
// is answered with the line the client sent.
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "quillstone/server/run.h"

using namespace kestrine::server;
using lsp_transport::Request;
using lsp_transport::RequestId;

namespace {

std::string fixture_path(std::string_view name) {
  return (std::filesystem::absolute("tests/fixtures/routines") / std::string(name))
      .lexically_normal()
      .string();
}
std::string fixture_uri(std::string_view name) {
  return whatwg_url::Url::from_file_path(fixture_path(name))->href();
}

const std::string kUnit = "Routines.Kinds.pas";

std::vector<std::string> lines_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

/// The requests that take a document and a position.
const char *const kPositionMethods[] = {
    "textDocument/hover",
    "textDocument/definition",
    "textDocument/typeDefinition",
    "textDocument/implementation",
    "textDocument/completion",
    "textDocument/prepareTypeHierarchy",
    "corvane/textDocument/containingDeclaration",
    "quillStone/enclosingElement",
};

/// The shipped server's requests, and the standard ones its core can serve besides.
class Sweep : public ::testing::Test {
protected:
  void SetUp() override {
    json capabilities = state.settings().capabilities;
    for (const char *p : {"hoverProvider", "definitionProvider", "typeDefinitionProvider",
                          "implementationProvider", "completionProvider"})
      capabilities[p] = true;
    quillstone::server::register_editor_requests(router);
    register_core_methods(router, capabilities);
    state.initialize(*read_initialize_params(json::parse(
        R"({"capabilities":{},"initializationOptions":{"toolchain":{"kind":"delphi","version":"12"},"envVars":{"PATH":"/usr/bin"}}})")));
    auto loaded = load_workspace(
        state,
        protocol::LoadWorkspaceParams{{{*whatwg_url::Url::parse(fixture_uri("Routines.dproj"))}}});
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    ASSERT_EQ(protocol::write(*loaded)["failures"], json::array());
  }

  lsp_transport::Response ask(std::string method, json params) {
    return router.handle_request(state,
                                 Request{RequestId(1), std::move(method), std::move(params)});
  }
  json at(uint32_t line, uint32_t character) {
    return json{{"textDocument", {{"uri", fixture_uri(kUnit)}}},
                {"position", {{"line", line}, {"character", character}}}};
  }

  /// Asks every position request at every column of each routine line (one past the end
  /// included); every answer must be a result.
  void sweep(const std::vector<std::string> &methods) {
    std::vector<std::string> lines = lines_of(fixture_path(kUnit));
    for (uint32_t line = 0; line < lines.size(); ++line) {
      const std::string &text = lines[line];
      if (text.find("function") == std::string::npos && text.find("procedure") == std::string::npos)
        continue;
      for (uint32_t column = 0; column <= text.size() + 1; ++column)
        for (const std::string &method : methods) {
          auto r = ask(method, at(line, column));
          ASSERT_FALSE(r.error) << method << " at " << line << ":" << column << " (" << text
                                << "): " << r.error->message;
          if (method != "textDocument/prepareTypeHierarchy")
            continue;
          for (const json &item : *r.result) {
            EXPECT_NE(item["name"], "")
                << "at " << line << ":" << column << " (" << text << "): " << item.dump();
          }
        }
    }
  }

  ServerState state{quillstone::server::server_settings("6.2.0.1027")};
  Router router;
};

std::vector<std::string> all_methods() {
  return {std::begin(kPositionMethods), std::end(kPositionMethods)};
}

TEST_F(Sweep, EveryColumnOfRoutineLinesAfterTheFullParse) {
  auto structure =
      ask("quillStone/structure", json{{"textDocument", {{"uri", fixture_uri(kUnit)}}}});
  ASSERT_FALSE(structure.error) << structure.error->message;
  sweep(all_methods());
}

TEST_F(Sweep, EveryColumnOfRoutineLinesBeforeAnyFullParse) {
  // One method at a time, the cursor requests first: none of them follows a full parse
  // of the unit (the last two methods parse it whole).
  for (const char *method : kPositionMethods)
    sweep({method});
}

TEST_F(Sweep, TheLastLineNumberIsAnsweredAsSent) {
  constexpr uint32_t kLast = std::numeric_limits<uint32_t>::max();
  for (const char *method : kPositionMethods) {
    auto r = ask(method, at(kLast, 0));
    if (!r.error)
      continue;
    EXPECT_EQ(r.error->message, "Line 4294967296 is beyond the end of " + fixture_path(kUnit))
        << method;
  }
  auto enclosing = ask("quillStone/enclosingElement", at(kLast, 0));
  ASSERT_FALSE(enclosing.error) << enclosing.error->message;
  EXPECT_EQ((*enclosing.result)["element"], nullptr);
  EXPECT_EQ(
      (*enclosing.result)["range"],
      json::parse(
          R"({"start":{"line":4294967295,"character":0},"end":{"line":4294967295,"character":4294967295}})"));
}

} // namespace

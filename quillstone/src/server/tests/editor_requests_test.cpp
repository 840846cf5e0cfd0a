// The eight editor requests through the router of the shipped server: their shared
// failures and that the standard requests are not served.
#include <gtest/gtest.h>

#include "kestrine/server/server_state.h"
#include "quillstone/server/run.h"

using namespace kestrine::server;
using lsp_transport::Request;
using lsp_transport::RequestId;

namespace {

// Each test gets a new state on which no workspace is loaded, which is why well-formed requests
// for a unit end in "No active project."
struct Shipped : ::testing::Test {
  ServerState state{quillstone::server::server_settings("6.2.0.1027")};
  Router router;
  void SetUp() override {
    quillstone::server::register_editor_requests(router);
    // The core methods are registered next to the editor requests, so a method reported as not
    // found is absent from both sets.
    register_core_methods(router, state.settings().capabilities);
  }
  std::pair<int, std::string> error_of(std::string method, const char *params) {
    auto r =
        router.handle_request(state, Request{RequestId(1), std::move(method), json::parse(params)});
    // A success is given as code 0 with no message. No row expects 0, so a request that
    // unexpectedly succeeds fails its row.
    if (!r.error)
      return {0, ""};
    return {r.error->code, r.error->message};
  }
};

// The codes are JSON-RPC's: -32602 invalid params, -32603 internal error, -32601 method not found.
// The structure rows also fix an order of checks: the URL is turned into a path before a project
// is looked for, so untitled:Untitled-1 gives the path failure rather than the missing project.
// Hover has well-formed params and definition has {}, yet both get -32601, so an unknown method is
// reported whatever its params hold.
TEST_F(Shipped, SharedFailuresOfTheEditorRequests) {
  struct Case {
    const char *method;
    const char *params;
    int code;
    const char *message;
  } cases[] = {
      {"quillStone/structure", "{}", -32602, "Invalid params. missing field `textDocument`"},
      {"quillStone/structure", R"({"textDocument":{"uri":"untitled:Untitled-1"}})", -32603,
       "Failed to convert url to file path: `untitled:Untitled-1`"},
      {"quillStone/structure", R"({"textDocument":{"uri":"file:///tmp/Unit1.pas"}})", -32603,
       "No active project."},
      {"quillStone/enclosingElement",
       R"({"textDocument":{"uri":"file:///tmp/Unit1.pas"},"position":{"line":0,"character":0}})",
       -32603, "No active project."},
      {"quillStone/foldingRange", R"({"textDocument":{"uri":"file:///tmp/Unit1.pas"}})", -32603,
       "No active project."},
      {"quillStone/check", R"({"scope":{"projects":[{"uri":"file:///tmp/App.dproj"}]}})", -32603,
       "Project not found: file:///tmp/App.dproj"},
      {"quillStone/format",
       R"({"scope":{"documents":[{"uri":"file:///tmp/Unit1.pas"}]},"format":{"maxWidth":80}})",
       -32603, "No active project."},
      {"quillStone/format",
       R"({"scope":{"projects":[{"uri":"file:///tmp/App.dproj"}]},"format":{"maxWidth":0}})",
       -32603, "Project not found: file:///tmp/App.dproj"},
      {"textDocument/hover",
       R"({"textDocument":{"uri":"file:///tmp/Unit1.pas"},"position":{"line":0,"character":0}})",
       -32601, "Method not found: textDocument/hover"},
      {"textDocument/definition", "{}", -32601, "Method not found: textDocument/definition"},
      {"textDocument/completion", "{}", -32601, "Method not found: textDocument/completion"},
      {"textDocument/documentSymbol", "{}", -32601,
       "Method not found: textDocument/documentSymbol"},
  };
  for (const auto &c : cases) {
    auto [code, message] = error_of(c.method, c.params);
    EXPECT_EQ(code, c.code) << c.method << " " << c.params;
    EXPECT_EQ(message, c.message) << c.method << " " << c.params;
  }
}

TEST(ShippedSettings, AdvertiseOnlyFullSynchronisation) {
  auto settings = quillstone::server::server_settings("6.2.0.1027");
  // In LSP a textDocumentSync of 1 means the full text is sent on each change. Comparing the whole
  // dump also fails if a further capability is added.
  EXPECT_EQ(settings.capabilities.dump(), R"({"textDocumentSync":1})");
  EXPECT_EQ(settings.display_name, "Quillstone");
  EXPECT_EQ(settings.product_id, "quillstone");
}

} // namespace

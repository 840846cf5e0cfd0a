// The standard requests in process, through the router, with settings that advertise
// every provider: conversions, hover, navigation, completion, document and workspace
// symbols, the type hierarchy, and the mends (positions in the client's encoding; no
// request leaves the cursor set or a snapshot alive, also when cancelled or failing).
//
// Goldens of the document symbols are in tests/golden; QS_UPDATE_GOLDENS=1 rewrites them.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "kestrine/server/convert.h"
#include "kestrine/server/position_requests.h"
#include "kestrine/server/protocol/merged_document_symbol.h"
#include "kestrine/server/server_state.h"
#include "kestrine/server/symbols.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "kestrine/utils/identifier_bounds.h"
#include "support/log.h"
// After the database headers: the parser's headers do not mix with every one of them.
#include "kestrine/completion/completion.h"

using namespace kestrine;
using namespace kestrine::server;
namespace fs = std::filesystem;

namespace {

// Requests travel from JSON params through the router to a JSON answer, against a real server
// state in the same process. A `Server` performs the handshake and registers the methods, `load`
// opens a workspace, and `request` or `result` makes one call. Expected places are found by
// searching the fixture sources, so they move along when those files are edited. Most checks use a
// client that counts in UTF-8, for which byte columns can be sent as they are. `expect_clean`
// closes many of the tests: it fails when a request left its cursor or a snapshot behind. Fixture
// paths are relative, so the tests must start in the directory that holds `tests`.
std::string fixture_path(std::string_view relative) {
  return (fs::absolute("tests/fixtures/requests") / std::string(relative))
      .lexically_normal()
      .string();
}
// Unlike the fixtures, the sample's location comes from a macro set by the build and not from the
// working directory.
std::string sample_path(std::string_view relative) {
  return (fs::path(QS_SAMPLE_DIR) / std::string(relative)).lexically_normal().string();
}
// The path must be one that converts to a file URL, since the result is dereferenced without a
// check.
whatwg_url::Url file_url(const std::string &path) { return *whatwg_url::Url::from_file_path(path); }

std::string read_file(const std::string &path) {
  // Binary mode keeps line ends as they are on disk, so offsets into the text are true byte
  // offsets. A file that cannot be opened gives an empty string, which then shows up as a failed
  // search or comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The provider flags decide which methods get registered later. Without them the state still
// works, but requests such as hover are unknown to the router.
ServerSettings settings(bool every_provider) {
  ServerSettings s;
  s.capabilities = json{{"textDocumentSync", 1}};
  if (every_provider)
    for (const char *p :
         {"hoverProvider", "definitionProvider", "typeDefinitionProvider", "implementationProvider",
          "completionProvider", "documentSymbolProvider", "workspaceSymbolProvider"})
      s.capabilities[p] = true;
  s.version = "6.2.0.1027";
  return s;
}

/// A line and byte column of the `nth` occurrence of `needle` in the file, plus `delta` bytes.
Position byte_position(const std::string &path, std::string_view needle, int nth = 0,
                       uint32_t delta = 0) {
  std::string text = read_file(path);
  size_t at = text.find(needle);
  // `nth` counts from 0. Each search resumes one byte after the last match, so overlapping matches
  // count as well.
  for (int i = 0; i < nth && at != std::string::npos; ++i)
    at = text.find(needle, at + 1);
  EXPECT_NE(at, std::string::npos) << needle;
  at += delta;
  size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
  line_start = line_start == std::string::npos ? 0 : line_start + 1;
  uint32_t line = static_cast<uint32_t>(
      std::count(text.begin(), text.begin() + static_cast<long>(line_start), '\n'));
  return Position{line, static_cast<uint32_t>(at - line_start)};
}

/// The same position with its column in UTF-16 code units.
Position utf16_position(const std::string &path, Position p) {
  std::string text = read_file(path);
  size_t start = 0;
  // Skips one newline per line, so the file must have the line asked for.
  for (uint32_t l = 0; l < p.line; ++l)
    start = text.find('\n', start) + 1;
  // On a last line without a newline, `find` gives `npos`; the length is then far too large, and
  // `substr` cuts it at the end of the text.
  std::string_view line = std::string_view(text).substr(start, text.find('\n', start) - start);
  return Position{p.line, from_byte_column(line, p.character, PositionEncoding::Utf16)};
}

json position_params(const std::string &path, Position p) {
  return json{{"textDocument", {{"uri", file_url(path).href()}}},
              {"position", {{"line", p.line}, {"character", p.character}}}};
}
json document_params(const std::string &path) {
  return json{{"textDocument", {{"uri", file_url(path).href()}}}};
}

/// A server state over a workspace, with the router of the loop.
class Server {
public:
  explicit Server(bool every_provider = true, bool utf8 = true) : state(settings(every_provider)) {
    // Which methods exist depends on the capabilities in the settings, so this reads them back
    // from the state. The state is declared before the router and is complete at this point.
    register_core_methods(router, state.settings().capabilities);
    json params = json::parse(
        R"({"capabilities":{},"initializationOptions":{"toolchain":{"kind":"delphi","version":"12"},
                                  "envVars":{"PATH":"/usr/bin"}}})");
    // With this offer, positions are in bytes. Without it, the protocol's default of UTF-16 code
    // units applies, which is what the encoding tests ask for by passing false.
    if (utf8)
      params["capabilities"]["general"]["positionEncodings"] = json::array({"utf-8"});
    state.initialize(*read_initialize_params(params));
  }

  // A fatal assertion leaves only this function and not the calling test, so after a failed load
  // the test goes on and reports further failures.
  void load(const std::string &path) {
    auto loaded = load_workspace(state, protocol::LoadWorkspaceParams{{{file_url(path)}}});
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    ASSERT_TRUE(loaded->failures.empty()) << loaded->failures[0].error;
    ASSERT_TRUE(state.active_project);
  }

  /// The response as JSON: {"id", "result"} or {"id", "error"}.
  json request(std::string_view method, json params) {
    // Ids start at 1 and grow with each call, so every request of one server has its own.
    lsp_transport::Request r{lsp_transport::RequestId(int64_t{++id_}), std::string(method),
                             std::move(params)};
    json answer = lsp_transport::to_json(router.handle_request(state, std::move(r)));
    // The version member is the same in every answer and would only clutter the comparisons.
    answer.erase("jsonrpc");
    return answer;
  }
  json result(std::string_view method, json params) {
    json answer = request(method, std::move(params));
    // An unexpected error is recorded with the method's name. The caller then gets null and
    // continues.
    EXPECT_FALSE(answer.contains("error")) << method << ": " << answer.dump();
    return answer.contains("result") ? answer["result"] : json();
  }

  /// No cursor is set and no snapshot is alive.
  void expect_clean() {
    db::Database &db = state.analysis_host().db();
    EXPECT_FALSE(db.kibitz().has_value());
    // A snapshot shares this handle, so a count of one means that only the host holds it. A test
    // that keeps a snapshot of its own must drop it before calling this.
    EXPECT_EQ(db.shared_handle().use_count(), 1);
  }

  ServerState state;
  Router router;

private:
  int id_ = 0;
};

// ---- Conversions ----

TEST(Convert, SymbolKindTable) {
  // The index is the symbol's code, 0 to 32, and the value is the kind number of the language
  // server protocol.
  const int expected[] = {6, 6,  9,  6,  6,  6,  9,  6,  25, 2, 3, 5, 23, 5, 11, 11, 5,
                          5, 10, 24, 23, 13, 14, 14, 12, 22, 8, 6, 7, 24, 3, 26, 13};
  for (int code = 0; code <= 32; ++code)
    EXPECT_EQ(convert::symbol_kind(static_cast<uint8_t>(code)), expected[code]) << code;
  // Codes beyond the table, such as 33 or 255, give the same kind 6 as the codes 0, 1 and 27. This
  // makes the conversion total over a byte.
  for (int code : {0, 1, 27, 33, 34, 200, 255})
    EXPECT_EQ(convert::symbol_kind(static_cast<uint8_t>(code)), 6) << code;
  for (int code : {2, 6})
    EXPECT_EQ(convert::symbol_kind(static_cast<uint8_t>(code)), 9);
  EXPECT_EQ(convert::symbol_kind(8), 25);
  for (int code : {12, 20})
    EXPECT_EQ(convert::symbol_kind(static_cast<uint8_t>(code)), 23);
  EXPECT_EQ(convert::symbol_kind(30), 3);
}

TEST(Convert, CompletionItemKindTable) {
  // The protocol numbers completion kinds differently from symbol kinds: code 21, a variable, is
  // 13 in the table above and 6 here. Together the rows cover the codes 0 to 34, and 255 besides.
  // The last row is the fallback, 2. Code 33 has a kind of its own here, 14 for keywords, although
  // as a symbol it falls back.
  struct Row {
    std::initializer_list<int> codes;
    int kind;
  } rows[] = {{{2, 6}, 4},
              {{3, 4, 5, 7}, 2},
              {{8}, 24},
              {{9, 10, 30}, 9},
              {{11, 13, 16, 17}, 7},
              {{12, 20}, 22},
              {{14, 15}, 8},
              {{18}, 13},
              {{19, 29}, 23},
              {{21, 32}, 6},
              {{22, 23}, 21},
              {{24}, 3},
              {{25}, 20},
              {{26}, 5},
              {{28}, 10},
              {{31}, 25},
              {{33}, 14},
              {{27, 0, 1, 34, 255}, 2}};
  for (const auto &row : rows)
    for (int code : row.codes)
      EXPECT_EQ(convert::completion_item_kind(static_cast<uint8_t>(code)), row.kind) << code;
}

TEST(Convert, CompletionItemCarriesLabelKindDetailAndSortTextOnly) {
  // The fields are detail, label, sort text and code, in that order. The first entry has no detail
  // and the second no sort text; what is absent is left out of the JSON and not written as null.
  completion::CompletionEntry keyword{std::nullopt, compact_text::CompactText("while"),
                                      compact_text::CompactText("~02while"), 33};
  EXPECT_EQ(write(convert::to_completion_item(keyword)).dump(),
            R"({"label":"while","kind":14,"sortText":"~02while"})");
  completion::CompletionEntry plain{std::string(": Integer"), compact_text::CompactText("Count"),
                                    std::nullopt, 21};
  EXPECT_EQ(write(convert::to_completion_item(plain)).dump(),
            R"({"label":"Count","kind":6,"detail":": Integer"})");
}

TEST(Convert, SymbolLocationMembersInOrderAlwaysAllThree) {
  // Both ranges are equal on purpose: the selection range is written even when it adds nothing.
  // The space in the path becomes `%20`.
  convert::SymbolLocation location{file_url("/tmp/a b/Unit1.pas"), Range{{1, 2}, {1, 7}},
                                   Range{{1, 2}, {1, 7}}};
  json j = location.serialize();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it)
    keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"uri", "range", "selectionRange"}));
  EXPECT_EQ(
      j.dump(),
      R"({"uri":"file:///tmp/a%20b/Unit1.pas","range":{"start":{"line":1,"character":2},"end":{"line":1,"character":7}},)"
      R"("selectionRange":{"start":{"line":1,"character":2},"end":{"line":1,"character":7}}})");
}

TEST(Convert, SymbolLocationOfADatabaseFileHasItsFileUri) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  auto file = server.state.file_id_for_uri(file_url(fixture_path("GeoShapes.pas")));
  ASSERT_TRUE(file.has_value());
  // The snapshot lives to the end of the test, which is why there is no call of `expect_clean`
  // here.
  auto snapshot = server.state.analysis();
  // The two ranges share their start but not their end, so a mix-up of full range and name would
  // show in the selection range below.
  LineColRange r{{7, 2}, {16, 6}}, name{{7, 2}, {7, 8}};
  convert::SymbolLocation l = convert::to_symbol_location(snapshot, {*file, r, name});
  EXPECT_EQ(l.uri.href(), file_url(fixture_path("GeoShapes.pas")).href());
  EXPECT_EQ(write(l.selection_range).dump(),
            R"({"start":{"line":7,"character":2},"end":{"line":7,"character":8}})");
  EXPECT_EQ(convert::to_node_location(snapshot, {*file, r, name}).serialize(), l.serialize());
}

TEST(Convert, IdentifierBoundsOfTheSpec) {
  // The start is found by walking back from the offset and the end by walking forward. In "Foo.Ba"
  // from 6 the walk passes `a` and `B` and stops behind the dot, at 4. An offset on the dot itself
  // gives an empty identifier, so the end stays at 3.
  EXPECT_EQ(utils::identifier_start("Foo", 0), 0u);
  EXPECT_EQ(utils::identifier_start("Foo.Ba", 6), 4u);
  EXPECT_EQ(utils::identifier_start("x := Ab", 7), 5u);
  EXPECT_EQ(utils::identifier_end("Foo.Bar", 4), 7u);
  EXPECT_EQ(utils::identifier_end("Foo.Bar", 3), 3u);
  EXPECT_EQ(utils::identifier_end("Foo.Bar", 7), 7u);
  std::string word = "x := \xC3\xA9t\xC3\xA9;"; // "été": bytes from 0x80 on are identifier bytes
  // Each é takes two bytes, so the word reaches from 5 to 10. The second check starts at 6, in the
  // middle of the first é, and still finds the end.
  EXPECT_EQ(utils::identifier_start(word, 10), 5u);
  EXPECT_EQ(utils::identifier_end(word, 6), 10u);
}

TEST(Convert, LocationsCountUtf16UnitsBothWays) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  auto file = *server.state.file_id_for_uri(file_url(fixture_path("GeoShapes.pas")));
  Position mark = byte_position(fixture_path("GeoShapes.pas"), "TMark = record");
  auto snapshot = server.state.analysis();
  convert::Locations utf16(snapshot.db(), PositionEncoding::Utf16),
      utf8(snapshot.db(), PositionEncoding::Utf8);
  // "  {é😀} TMark": é is 2 bytes and 1 unit, 😀 4 bytes and 2 units.
  EXPECT_EQ(mark.character, 11u);
  EXPECT_EQ(utf16.position(file, {mark.line, 11}).character, 8u);
  EXPECT_EQ(utf16.byte_column(file, mark.line, 8), 11u);
  // With UTF-8 no conversion takes place, so the same number comes back unchanged.
  EXPECT_EQ(utf8.byte_column(file, mark.line, 8), 8u);
  // Past the line's end the difference stays.
  EXPECT_EQ(utf16.byte_column(file, mark.line, 100), 103u);
  EXPECT_EQ(utf16.position(file, {mark.line, 103}).character, 100u);
  // A line the file does not have keeps the column.
  EXPECT_EQ(utf16.byte_column(file, 100000, 5), 5u);
}

// ---- Registration ----

TEST(Registration, TheShippedSettingsServeOnlyTheHierarchyAndContainingDeclaration) {
  Server server(/*every_provider=*/false);
  server.load(fixture_path("Geo.dproj"));
  // The same params go to every method, even to those that take others: an unknown method is
  // refused by its name before the params matter.
  json at = position_params(fixture_path("GeoShapes.pas"), {0, 0});
  for (const char *method :
       {"textDocument/hover", "textDocument/definition", "textDocument/typeDefinition",
        "textDocument/implementation", "textDocument/completion", "completionItem/resolve",
        "textDocument/documentSymbol", "corvane/textDocument/mergedDocumentSymbol",
        "workspace/symbol"}) {
    json answer = server.request(method, at);
    EXPECT_EQ(answer["error"]["code"], -32601) << method;
    EXPECT_EQ(answer["error"]["message"], std::string("Method not found: ") + method);
  }
  // These methods do not depend on a provider flag. An item without any members is still accepted
  // and has no supertypes.
  EXPECT_TRUE(server.result("textDocument/prepareTypeHierarchy", at).is_array());
  EXPECT_TRUE(server.result("corvane/textDocument/containingDeclaration", at).is_array());
  EXPECT_EQ(server.result("typeHierarchy/supertypes", json{{"item", json::object()}}),
            json::array());
}

TEST(Registration, BadParamsAreRefused) {
  // No workspace is loaded. The errors about the params therefore also show that the reading comes
  // before the search for an active project, which would fail with a different text.
  Server server;
  EXPECT_EQ(server.request("textDocument/hover", json::object())["error"]["message"],
            "Invalid params. missing field `textDocument`");
  EXPECT_EQ(server.request("workspace/symbol", json::object())["error"]["message"],
            "Invalid params. missing field `query`");
  EXPECT_EQ(server.request("typeHierarchy/subtypes", json{{"item", 3}})["error"]["message"],
            "Invalid params. invalid type: integer `3`, expected struct TypeHierarchyItem");
  // The toolchain scan takes no params: null or none only.
  const std::pair<json, std::string_view> scans[] = {
      {json::object(), "map"}, {json::array(), "sequence"}, {json(0), "integer `0`"}};
  // An empty object or array is not the same as no params: each is refused, and the error names
  // the type found.
  for (const auto &[params, found] : scans) {
    json answer = server.request("corvane/toolchain/scan", params);
    EXPECT_EQ(answer["error"]["code"], -32602) << params.dump();
    EXPECT_EQ(answer["error"]["message"],
              fmt::format("Invalid params. invalid type: {}, expected unit", found));
  }
  EXPECT_EQ(server.result("corvane/toolchain/scan", nullptr), json::array());
}

// ---- Hover, navigation, completion ----

TEST(PositionRequests, HoverOnTShapeOfTheSampleGivesItsMarkdownAndNullOnEmptySpace) {
  Server server;
  server.load(sample_path("Sample.groupproj"));
  std::string shapes = sample_path("Source/Acme.Geometry.Shapes.pas");
  // The offset of 3 puts the cursor inside `TShape` and not at its edge.
  json hover = server.result(
      "textDocument/hover",
      position_params(shapes, byte_position(shapes, "TShape = class abstract", 0, 3)));
  ASSERT_TRUE(hover.is_object()) << hover.dump();
  EXPECT_EQ(hover.size(), 1u); // only "contents"
  EXPECT_EQ(hover["contents"]["kind"], "markdown");
  std::string text = hover["contents"]["value"];
  // A reverse search limited to position 0 tests whether the text starts with the code block.
  EXPECT_EQ(text.rfind("\n```pascal\n", 0), 0u) << text;
  EXPECT_NE(text.find("TShape = class"), std::string::npos) << text;
  EXPECT_NE(text.find("\n---\n"), std::string::npos) << text;
  EXPECT_TRUE(server.result("textDocument/hover", position_params(shapes, {1, 0}))
                  .is_null()); // a comment line
  // The offset of 9 is the length of `interface`, so the cursor stands right behind the keyword,
  // where there is no symbol.
  EXPECT_TRUE(server
                  .result("textDocument/hover",
                          position_params(shapes, byte_position(shapes, "interface", 0, 9)))
                  .is_null());
  server.expect_clean();
}

TEST(PositionRequests, DefinitionAndTypeDefinitionDifferOnlyInTheMode) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  std::string shapes = fixture_path("GeoShapes.pas");
  // One position, inside `Mark`, serves both requests. The definition leads to where `Mark` is
  // declared, and the type definition to the record `TMark`.
  json at = position_params(shapes, byte_position(shapes, "Mark.Weight", 0, 2));
  json definition = server.result("textDocument/definition", at);
  json type_definition = server.result("textDocument/typeDefinition", at);
  ASSERT_EQ(definition.size(), 1u) << definition.dump();
  ASSERT_EQ(type_definition.size(), 1u) << type_definition.dump();
  const json &link = definition[0];
  std::vector<std::string> keys;
  for (auto it = link.begin(); it != link.end(); ++it)
    keys.push_back(it.key());
  // The links have no `originSelectionRange`, and the order of their members is fixed.
  EXPECT_EQ(keys, (std::vector<std::string>{"targetUri", "targetRange", "targetSelectionRange"}));
  EXPECT_EQ(link["targetUri"], file_url(shapes).href());
  EXPECT_EQ(link["targetSelectionRange"]["start"]["line"],
            byte_position(shapes, "Mark: TMark").line);
  EXPECT_EQ(type_definition[0]["targetSelectionRange"]["start"]["line"],
            byte_position(shapes, "TMark = record").line);
  EXPECT_EQ(type_definition[0]["targetSelectionRange"]["start"]["character"],
            byte_position(shapes, "TMark = record").character);
  // No target: both [].
  json nowhere = position_params(shapes, {1, 0});
  EXPECT_EQ(server.result("textDocument/definition", nowhere), json::array());
  EXPECT_EQ(server.result("textDocument/typeDefinition", nowhere), json::array());
  server.expect_clean();
}

TEST(PositionRequests, ImplementationOfTShapeDrawGivesItsOverrides) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  std::string shapes = fixture_path("GeoShapes.pas");
  json links = server.result("textDocument/implementation",
                             position_params(shapes, byte_position(shapes, "Draw; virtual", 0, 1)));
  // TShape.Draw itself (virtual, not abstract), then the overrides in TCircle and TSquare.
  ASSERT_EQ(links.size(), 3u) << links.dump();
  // Only the lines are compared, in the order of the answer: the virtual method first, then the
  // two overrides as they follow each other in the source.
  std::vector<uint32_t> lines;
  for (const auto &l : links)
    lines.push_back(l["targetSelectionRange"]["start"]["line"].get<uint32_t>());
  EXPECT_EQ(lines, (std::vector<uint32_t>{byte_position(shapes, "Draw; virtual").line,
                                          byte_position(shapes, "Draw; override", 0).line,
                                          byte_position(shapes, "Draw; override", 1).line}));
  // An abstract routine is no implementation of itself.
  EXPECT_EQ(server.result("textDocument/implementation",
                          position_params(shapes, byte_position(shapes, "Hidden;", 0, 1))),
            json::array());
  // No symbol: [] and no cursor left; the next request sees the full parse.
  json before = server.result("textDocument/documentSymbol", document_params(shapes));
  EXPECT_EQ(server.result("textDocument/implementation", position_params(shapes, {1, 0})),
            json::array());
  server.expect_clean();
  EXPECT_EQ(server.result("textDocument/documentSymbol", document_params(shapes)), before);
}

TEST(PositionRequests, CompletionInsideAnIdentifierOffersKeywordsOnly) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  std::string shapes = fixture_path("GeoShapes.pas");
  // The offset of 4 is in the middle of the name `Included`, so what is offered comes from a
  // position where an identifier has already begun.
  json items = server.result("textDocument/completion",
                             position_params(shapes, byte_position(shapes, "Included(1)", 0, 4)));
  ASSERT_TRUE(items.is_array());
  // Without this, an empty list would pass the loop below unseen.
  ASSERT_FALSE(items.empty());
  bool has_if = false;
  for (const auto &item : items) {
    // Kind 14 is the keyword kind, so one item of another kind is enough to fail.
    EXPECT_EQ(item["kind"], 14) << item.dump();
    has_if |= item["label"] == "if";
  }
  EXPECT_TRUE(has_if) << items.dump();
  server.expect_clean();
}

TEST(PositionRequests, ContainingDeclarationGivesOneLinkInsideAndNoneOutside) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  std::string shapes = fixture_path("GeoShapes.pas");
  // The cursor is in a routine's body in the implementation part, while the link leads to its
  // declaration in the class.
  json inside = server.result("corvane/textDocument/containingDeclaration",
                              position_params(shapes, byte_position(shapes, "Mark.Weight := 1")));
  ASSERT_EQ(inside.size(), 1u) << inside.dump();
  // The routine, by its declaration in the class.
  EXPECT_EQ(inside[0]["targetRange"]["start"]["line"],
            byte_position(shapes, "Draw; override").line);
  EXPECT_EQ(inside[0]["targetUri"], file_url(shapes).href());
  EXPECT_FALSE(inside[0].contains("originSelectionRange"));
  // Outside every declaration (past the file's last line): [].
  EXPECT_EQ(server.result("corvane/textDocument/containingDeclaration",
                          position_params(shapes, {100000, 0})),
            json::array());
  server.expect_clean();
}

TEST(PositionRequests, DocumentsWithoutProjectAndPositionsPastTheEnd) {
  Server server;
  // The missing project is reported, and not a missing file: the request needs a project before
  // anything else.
  json loose = position_params("/tmp/qs-requests-none/Loose.pas", {0, 0});
  EXPECT_EQ(server.request("textDocument/hover", loose)["error"]["message"], "No active project.");
  EXPECT_EQ(server.request("textDocument/documentSymbol",
                           document_params("/tmp/qs-requests-none/Loose.pas"))["error"]["message"],
            "No active project.");
  server.load(fixture_path("Geo.dproj"));
  std::string shapes = fixture_path("GeoShapes.pas");
  json answer = server.request("textDocument/hover", position_params(shapes, {100000, 0}));
  EXPECT_EQ(answer["error"]["code"], -32603);
  EXPECT_EQ(answer["error"]["message"], "Line 100001 is beyond the end of " + shapes);
  // A column beyond the end of an existing line is no error; there is just nothing to show.
  EXPECT_TRUE(server.result("textDocument/hover", position_params(shapes, {0, 100000})).is_null());
  server.expect_clean();
}

// ---- Mends ----

TEST(Mends, UnicodeLinesGiveTheSameSymbolUnderUtf8AndUtf16) {
  std::string shapes = fixture_path("GeoShapes.pas");
  // The offset is the byte length of the prefix up to and including the `D`, 10 bytes, which puts
  // the cursor inside `Draw`. In UTF-16 the same prefix has 7 units, so a server that mixed up the
  // encodings would look 3 columns off.
  Position draw = byte_position(shapes, "{é😀} Draw;", 0,
                                static_cast<uint32_t>(std::string_view("{é😀} D").size()));
  Position mark = byte_position(shapes, "{é😀} Mark.Weight", 0,
                                static_cast<uint32_t>(std::string_view("{é😀} Ma").size()));
  Position declared = byte_position(shapes, "TMark = record");
  json answers[2];
  // Round 0 runs a client without the offer of UTF-8, and round 1 one with it. The number is also
  // the index into `answers`.
  for (int utf8 = 0; utf8 < 2; ++utf8) {
    Server server(true, utf8 == 1);
    server.load(fixture_path("Geo.dproj"));
    // Positions are kept in bytes throughout the test and converted only in the round that counts
    // in UTF-16.
    auto in_encoding = [&](Position p) { return utf8 ? p : utf16_position(shapes, p); };
    json definition =
        server.result("textDocument/definition", position_params(shapes, in_encoding(draw)));
    json type_definition =
        server.result("textDocument/typeDefinition", position_params(shapes, in_encoding(mark)));
    ASSERT_EQ(definition.size(), 1u) << definition.dump();
    ASSERT_EQ(type_definition.size(), 1u) << type_definition.dump();
    // Inside TCircle.Draw, Draw is TCircle's own.
    EXPECT_EQ(definition[0]["targetSelectionRange"]["start"]["line"],
              byte_position(shapes, "Draw; override").line);
    // The declaration of `TMark` stands behind non-ASCII characters too, so its column is 11 or 8
    // depending on the round. This checks the way out, whereas the request's position checks the
    // way in.
    Position expected = in_encoding(declared);
    EXPECT_EQ(type_definition[0]["targetSelectionRange"]["start"]["line"], expected.line);
    EXPECT_EQ(type_definition[0]["targetSelectionRange"]["start"]["character"], expected.character);
    answers[utf8] = definition;
  }
  EXPECT_EQ(answers[0], answers[1]); // an ASCII line converts to itself
}

TEST(Mends, NoRequestLeavesTheCursorOrASnapshotAlsoWhenCancelledOrFailing) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  std::string shapes = fixture_path("GeoShapes.pas");
  // This outline is the reference. Asking for it again after every disturbed request shows whether
  // that request spoiled what the database holds.
  json symbols = server.result("textDocument/documentSymbol", document_params(shapes));
  json at = position_params(shapes, byte_position(shapes, "Draw; virtual", 0, 1));
  const char *methods[] = {"textDocument/hover",          "textDocument/definition",
                           "textDocument/typeDefinition", "textDocument/implementation",
                           "textDocument/completion",     "textDocument/prepareTypeHierarchy"};
  // Each method is disturbed in two ways, and after each way the cursor and the snapshot must be
  // gone. Then comes a plain request, to show that the server goes on as before.
  for (const char *method : methods) {
    // Cancelled while the cursor is set.
    server.state.on_request_snapshot = [&](analysis::Analysis &a) {
      if (server.state.analysis_host().db().kibitz())
        a.db().request_cancellation();
    };
    json answer = server.request(method, at);
    // The complete error object is compared, so no extra member such as `data` may appear.
    EXPECT_EQ(answer["error"].dump(), R"({"code":-32800,"message":"Request canceled"})") << method;
    server.expect_clean();
    // A fault while the cursor is set.
    server.state.on_request_snapshot = [&](analysis::Analysis &) {
      if (server.state.analysis_host().db().kibitz())
        throw std::runtime_error("planted fault");
    };
    answer = server.request(method, at);
    // An exception thrown during the request does not leave the router: it becomes an internal
    // error that carries the exception's text.
    EXPECT_EQ(answer["error"]["code"], -32603) << method;
    EXPECT_EQ(answer["error"]["message"], "internal error: planted fault");
    server.expect_clean();
    // The hook refers to this test's server and must be taken off before the outline is requested,
    // so that the request runs undisturbed.
    server.state.on_request_snapshot = nullptr;
    EXPECT_EQ(server.result("textDocument/documentSymbol", document_params(shapes)), symbols)
        << method;
  }
  // The requests without cursor, cancelled.
  server.state.on_request_snapshot = [](analysis::Analysis &a) { a.db().request_cancellation(); };
  // A new revision, so that the outline is computed again on the cancelled snapshot.
  server.state.analysis_host().db().set_open_files(db::OpenFiles{});
  // These requests set no cursor, so the hook for them cancels at once instead of waiting for one.
  for (auto [method, params] :
       {std::pair<const char *, json>{"textDocument/documentSymbol", document_params(shapes)},
        {"corvane/textDocument/mergedDocumentSymbol", document_params(shapes)},
        {"workspace/symbol", json{{"query", "T"}}},
        {"corvane/textDocument/containingDeclaration", at}}) {
    EXPECT_EQ(server.request(method, params)["error"]["code"], -32800) << method;
    server.expect_clean();
  }
  server.state.on_request_snapshot = nullptr;
  // The result equals the first outline, so the cancelled computation left no partial result to be
  // reused.
  EXPECT_EQ(server.result("textDocument/documentSymbol", document_params(shapes)), symbols);
}

// ---- Document symbols ----

/// The answer with the fixture folders' URIs replaced by placeholders, pretty-printed.
std::string golden_text(json answer) {
  std::string text = answer.dump(2) + "\n";
  // The roots differ from machine to machine. Replacing them with fixed names makes the goldens
  // comparable everywhere.
  for (auto [dir, name] : {std::pair{fixture_path(""), std::string("$FIXTURE/")},
                           {sample_path(""), std::string("$SAMPLE/")}}) {
    std::string prefix = file_url(dir).href();
    // Each placeholder ends in a slash, so the prefix must too; otherwise the replaced paths would
    // get a second one.
    if (!prefix.ends_with('/'))
      prefix += '/';
    // The search starts from the beginning after every replacement. It comes to an end because a
    // placeholder does not contain the prefix.
    for (size_t at; (at = text.find(prefix)) != std::string::npos;)
      text.replace(at, prefix.size(), name);
  }
  return text;
}

void expect_golden(const json &answer, const std::string &golden) {
  std::string path = (fs::absolute("tests/golden") / golden).string();
  std::string text = golden_text(answer);
  // In this mode nothing is compared: the current answer becomes the golden and the test passes.
  // The rewritten file has to be read by a person before it is kept.
  if (std::getenv("QS_UPDATE_GOLDENS")) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  EXPECT_EQ(text, read_file(path)) << "golden " << golden << " (QS_UPDATE_GOLDENS=1 rewrites it)";
}

TEST(DocumentSymbols, GoldensOfTheFixtureUnits) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  for (const char *unit : {"GeoShapes", "GeoNested"}) {
    std::string path = fixture_path(std::string(unit) + ".pas");
    expect_golden(server.result("textDocument/documentSymbol", document_params(path)),
                  std::string("document_symbols_") + unit + ".json");
    expect_golden(server.result("corvane/textDocument/mergedDocumentSymbol", document_params(path)),
                  std::string("merged_document_symbols_") + unit + ".json");
  }
  server.expect_clean();
}

TEST(DocumentSymbols, GoldenOfTheSampleShapesUnit) {
  Server server;
  server.load(sample_path("Sample.groupproj"));
  expect_golden(server.result("textDocument/documentSymbol",
                              document_params(sample_path("Source/Acme.Geometry.Shapes.pas"))),
                "document_symbols_sample_shapes.json");
}

/// The first symbol named `name` in the tree, depth first.
const json *find_symbol(const json &list, std::string_view name) {
  // A parent is tested before its children. The pointer refers into `list`, so the caller must
  // keep that value alive, and it is null when nothing matches. Group nodes have U+2060 in front
  // of their name, so a search for the plain type name does not find them.
  for (const auto &s : list) {
    if (s["name"] == name)
      return &s;
    if (s.contains("children"))
      if (const json *found = find_symbol(s["children"], name))
        return found;
  }
  return nullptr;
}

TEST(DocumentSymbols, GroupNodesAndIncludeFileSymbols) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  std::string shapes = fixture_path("GeoShapes.pas");
  // Both forms come from the same unit. The standard form moves implemented routines out of their
  // type into group nodes; the merged form leaves them in place and adds symbols from include
  // files.
  json standard = server.result("textDocument/documentSymbol", document_params(shapes));
  json merged = server.result("corvane/textDocument/mergedDocumentSymbol", document_params(shapes));

  // The class keeps its field, property and routine without implementation.
  const json *shape = find_symbol(standard, "TShape");
  ASSERT_NE(shape, nullptr);
  std::vector<std::string> members;
  for (const auto &c : (*shape)["children"])
    members.push_back(c["name"]);
  EXPECT_EQ(members, (std::vector<std::string>{"FName", "Hidden", "Name"}));
  // Its implemented routines under a top-level group node, placed by their declarations.
  const json *group = find_symbol(standard, "\u2060TShape");
  ASSERT_NE(group, nullptr);
  // Kind 3 is a namespace in the protocol, which sets the group apart from the class of the same
  // name.
  EXPECT_EQ((*group)["kind"], 3);
  EXPECT_FALSE(group->contains("detail"));
  members.clear();
  for (const auto &c : (*group)["children"])
    members.push_back(c["name"]);
  EXPECT_EQ(members, (std::vector<std::string>{"Draw", "Area"}));
  // The group reaches from the start of its first routine to the end of its last, and its
  // selection range is empty.
  EXPECT_EQ((*group)["range"]["start"], (*group)["children"][0]["range"]["start"]);
  EXPECT_EQ((*group)["range"]["end"], (*group)["children"][1]["range"]["end"]);
  EXPECT_EQ((*group)["selectionRange"]["start"], (*group)["selectionRange"]["end"]);
  // Top-level order by position.
  for (size_t i = 1; i < standard.size(); ++i) {
    auto start = [](const json &s) {
      return std::pair{s["range"]["start"]["line"].get<int>(),
                       s["range"]["start"]["character"].get<int>()};
    };
    EXPECT_LE(start(standard[i - 1]), start(standard[i])) << i;
  }
  // A leaf has no children member.
  const json *field = find_symbol(standard, "FName");
  ASSERT_NE(field, nullptr);
  EXPECT_FALSE(field->contains("children"));

  // Included is declared in the include file: only in the merged form, with its URI.
  EXPECT_EQ(find_symbol(standard, "Included"), nullptr);
  const json *included = find_symbol(merged, "Included");
  ASSERT_NE(included, nullptr);
  EXPECT_EQ((*included)["uri"], file_url(fixture_path("GeoDecls.inc")).href());
  // Every merged record holds "uri" and never "tags"; the merged form keeps routines in their type.
  std::function<void(const json &)> check = [&](const json &list) {
    for (const auto &s : list) {
      EXPECT_TRUE(s.contains("uri")) << s.dump();
      EXPECT_FALSE(s.contains("tags"));
      if (s.contains("children")) {
        // A symbol without children drops the member and does not write an empty array.
        EXPECT_FALSE(s["children"].empty());
        check(s["children"]);
      }
    }
  };
  check(merged);
  const json *merged_shape = find_symbol(merged, "TShape");
  ASSERT_NE(merged_shape, nullptr);
  // These are the three members the class keeps in the standard form, plus `Draw` and `Area` from
  // its group.
  EXPECT_EQ((*merged_shape)["children"].size(), 5u);
}

TEST(DocumentSymbols, NestedTypeKeysAndInterleavedRuns) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  json standard =
      server.result("textDocument/documentSymbol", document_params(fixture_path("GeoNested.pas")));
  std::vector<std::string> groups;
  // The prefix U+2060 takes three bytes in UTF-8, hence `substr(3)`. Only group nodes have it, so
  // the other symbols are skipped.
  for (const auto &s : standard)
    if (s["name"].get<std::string>().starts_with("\u2060"))
      groups.push_back(s["name"].get<std::string>().substr(3));
  // `TOuter` appears twice because a group is a run of neighbouring routines and not one node per
  // type. The routine of the nested type between them ends the first run.
  EXPECT_EQ(groups, (std::vector<std::string>{"TOuter", "TOuter.TInner", "TOuter", "TPoint"}));
}

TEST(DocumentSymbols, GroupByContainerCutsNamesAndSpansTheRun) {
  // The first two names share the container `TA` and follow each other, so they form one node from
  // 3:4 to 4:9 with the children `Run` and `Stop`. The third has another container and starts a
  // new node.
  symbols::GroupList groups(3);
  groups[0].name = "TA.Run";
  groups[0].range = {{3, 4}, {3, 10}};
  groups[1].name = "TA.Stop";
  groups[1].range = {{4, 4}, {4, 9}};
  groups[2].name = "Plain";
  groups[2].range = {{9, 0}, {9, 5}};
  auto nodes = symbols::group_by_container(std::move(groups));
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].name, "\u2060TA");
  json first = write(nodes[0]);
  // The name has been checked with its invisible prefix already and is removed to keep the
  // expected text readable. Kind 0 and the zero selection ranges are values the test did not set.
  first.erase("name");
  EXPECT_EQ(
      first.dump(),
      R"({"kind":3,"range":{"start":{"line":3,"character":4},"end":{"line":4,"character":9}},)"
      R"("selectionRange":{"start":{"line":3,"character":4},"end":{"line":3,"character":4}},"children":[)"
      R"({"name":"Run","kind":0,"range":{"start":{"line":3,"character":4},"end":{"line":3,"character":10}},)"
      R"("selectionRange":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}}},)"
      R"({"name":"Stop","kind":0,"range":{"start":{"line":4,"character":4},"end":{"line":4,"character":9}},)"
      R"("selectionRange":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}}}]})");
  EXPECT_EQ(nodes[1].name, "\u2060");
  ASSERT_EQ(nodes[1].children.size(), 1u);
  EXPECT_EQ(nodes[1].children[0].name, "");
}

TEST(DocumentSymbols, MergedRecordMembersInOrder) {
  // The empty optionals, `detail` and `children` among them, are absent from the text below, while
  // ranges that were not set are still written as zeros.
  protocol::MergedDocumentSymbol leaf{
      "X", std::nullopt, 8, std::nullopt, file_url("/tmp/U.pas"), {}, {}, std::nullopt};
  EXPECT_EQ(
      protocol::write(leaf).dump(),
      R"({"name":"X","kind":8,"uri":"file:///tmp/U.pas","range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},)"
      R"("selectionRange":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}}})");
  protocol::MergedDocumentSymbol parent{"T",
                                        std::string("= class"),
                                        5,
                                        std::nullopt,
                                        file_url("/tmp/U.pas"),
                                        {},
                                        {},
                                        std::vector<protocol::MergedDocumentSymbol>{leaf}};
  json j = protocol::write(parent);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it)
    keys.push_back(it.key());
  // The parent has both `detail` and `children`, which shows their places in the order: second and
  // last.
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "detail", "kind", "uri", "range",
                                            "selectionRange", "children"}));
  EXPECT_EQ(j["children"].size(), 1u);
}

// ---- Workspace symbols ----

TEST(WorkspaceSymbols, NoActiveProjectAnswersEmpty) {
  auto sink = std::make_shared<TestLogSink>();
  // The sink is set before the server is made and removed before the check, so it covers the
  // server's whole start and the one request.
  set_log_sink(sink);
  Server server;
  // Without a project this request answers with an empty list and one log line, where hover
  // answers with an error.
  EXPECT_EQ(server.result("workspace/symbol", json{{"query", "T"}}), json::array());
  set_log_sink(nullptr);
  EXPECT_EQ(sink->count_containing("No active project"), 1u);
  server.expect_clean();
}

TEST(WorkspaceSymbols, MatchesAreLocatedAtTheirNames) {
  Server server;
  server.load(fixture_path("Geo.dproj"));
  EXPECT_EQ(server.result("workspace/symbol", json{{"query", "zzqqxx"}}), json::array());
  json found = server.result("workspace/symbol", json{{"query", "TCircle"}});
  ASSERT_FALSE(found.empty()) << found.dump();
  const json &circle = found[0];
  EXPECT_EQ(circle["name"], "TCircle");
  EXPECT_EQ(circle["kind"], 5);
  EXPECT_FALSE(circle.contains("containerName")) << circle.dump();
  // Two members, the URI and the range: the location has no selection range here.
  EXPECT_EQ(circle["location"].size(), 2u);
  EXPECT_EQ(circle["location"]["uri"], file_url(fixture_path("GeoShapes.pas")).href());
  Position name = byte_position(fixture_path("GeoShapes.pas"), "TCircle = class");
  EXPECT_EQ(circle["location"]["range"]["start"]["line"], name.line);
  EXPECT_EQ(circle["location"]["range"]["start"]["character"], name.character);
  // `TCircle` has 7 letters, so the range covers the name alone and not the whole declaration.
  EXPECT_EQ(circle["location"]["range"]["end"]["character"], name.character + 7);
  // A dotted query finds the member through its type, and the type is then named as the container.
  json draw = server.result("workspace/symbol", json{{"query", "TCircle.Draw"}});
  ASSERT_FALSE(draw.empty());
  EXPECT_EQ(draw[0]["containerName"], "TCircle") << draw.dump();
}

TEST(WorkspaceSymbols, MoreThan256MatchesGive256) {
  // The process id in the directory's name keeps test runs that overlap from using the same files.
  fs::path dir = fs::temp_directory_path() / ("qs-workspace-symbols-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The project file is a copy of the fixture's with the first `Geo.dpk`, 7 characters, replaced
  // by the new package name. If the fixture no longer contained it, `replace` would throw. Each of
  // these streams is a temporary that closes at the end of its statement, so the files are
  // complete before the load.
  std::ofstream(dir / "Many.dproj")
      << read_file(fixture_path("Geo.dproj"))
             .replace(read_file(fixture_path("Geo.dproj")).find("Geo.dpk"), 7, "Many.dpk");
  std::ofstream(dir / "Many.dpk")
      << "package Many;\n\ncontains\n  ManyConsts in 'ManyConsts.pas';\n\nend.\n";
  std::string unit = "unit ManyConsts;\n\ninterface\n\nconst\n";
  // All 300 constants match the query, 44 more than the limit, so the answer must be cut.
  for (int i = 0; i < 300; ++i)
    unit += "  Limit" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  unit += "\nimplementation\n\nend.\n";
  std::ofstream(dir / "ManyConsts.pas") << unit;
  {
    // The server lives in a block of its own and is gone before the directory it works on is
    // deleted.
    Server server;
    server.load((dir / "Many.dproj").string());
    json found = server.result("workspace/symbol", json{{"query", "Limit"}});
    EXPECT_EQ(found.size(), 256u);
    for (const auto &s : found)
      EXPECT_TRUE(s["name"].get<std::string>().starts_with("Limit")) << s.dump();
  }
  fs::remove_all(dir);
}

// ---- Type hierarchy ----

TEST(TypeHierarchy, PrepareThenSupertypesAndSubtypes) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  Server server;
  server.load(fixture_path("Geo.dproj"));
  std::string shapes = fixture_path("GeoShapes.pas");
  json items =
      server.result("textDocument/prepareTypeHierarchy",
                    position_params(shapes, byte_position(shapes, "TCircle = class", 0, 2)));
  ASSERT_EQ(items.size(), 1u) << items.dump();
  const json &circle = items[0];
  std::vector<std::string> keys;
  for (auto it = circle.begin(); it != circle.end(); ++it)
    keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "kind", "detail", "uri", "range",
                                            "selectionRange", "data"}));
  EXPECT_EQ(circle["name"], "TCircle");
  EXPECT_EQ(circle["kind"], 5);
  // The key names the project, the unit and the type. The client sends the item back with it, and
  // the later requests find the symbol through this text alone.
  EXPECT_EQ(circle["data"], "Geo:GeoShapes|GeoShapes.TCircle");
  server.expect_clean();

  json supers = server.result("typeHierarchy/supertypes", json{{"item", circle}});
  ASSERT_EQ(supers.size(), 1u) << supers.dump();
  EXPECT_EQ(supers[0]["name"], "TShape");
  // The item from the previous answer is passed on as it is, which shows that items from
  // `supertypes` carry a usable key as well.
  json subs = server.result("typeHierarchy/subtypes", json{{"item", supers[0]}});
  std::vector<std::string> names;
  for (const auto &s : subs)
    names.push_back(s["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"TCircle", "TSquare"}));
  EXPECT_EQ(server.result("typeHierarchy/subtypes", json{{"item", circle}}), json::array());

  // Members: the overridden member and the overriding ones.
  json draw = server.result("textDocument/prepareTypeHierarchy",
                            position_params(shapes, byte_position(shapes, "Draw; virtual", 0, 1)));
  ASSERT_EQ(draw.size(), 1u);
  // For a member the hierarchy consists of overrides: the two classes that override `Draw` give
  // one item each.
  json overriders = server.result("typeHierarchy/subtypes", json{{"item", draw[0]}});
  EXPECT_EQ(overriders.size(), 2u) << overriders.dump();

  // Items without readable data answer [] without a log line; a removed unit with one.
  json without = circle;
  without.erase("data");
  EXPECT_EQ(server.result("typeHierarchy/supertypes", json{{"item", without}}), json::array());
  // A missing key and keys of the wrong type are quietly treated as "nothing found", as the count
  // of zero log lines confirms.
  for (json data : {json(nullptr), json(7), json::object()}) {
    json item = circle;
    item["data"] = data;
    EXPECT_EQ(server.result("typeHierarchy/subtypes", json{{"item", item}}), json::array());
  }
  EXPECT_EQ(sink->count_containing("Failed to decode symbol key"), 0u);
  json removed = circle;
  // This key has the right form but names a unit the project does not have. Each of the two
  // requests logs it once, hence the count of 2.
  removed["data"] = "Geo:GeoRemoved|GeoRemoved.TCircle";
  EXPECT_EQ(server.result("typeHierarchy/supertypes", json{{"item", removed}}), json::array());
  EXPECT_EQ(server.result("typeHierarchy/subtypes", json{{"item", removed}}), json::array());
  set_log_sink(nullptr);
  EXPECT_EQ(
      sink->count_containing("Failed to decode symbol key: 'Geo:GeoRemoved|GeoRemoved.TCircle'"),
      2u);
  // The records outlive the removal of the sink. Level and target are checked too, so a changed
  // log category would fail here.
  for (const auto &r : sink->records())
    if (r.message.starts_with("Failed to decode symbol key")) {
      EXPECT_EQ(r.level, Level::Error);
      EXPECT_EQ(r.target, "kestrine_server::server::type_hierarchy");
    }
  // No symbol under the position: [] and no cursor.
  EXPECT_EQ(server.result("textDocument/prepareTypeHierarchy", position_params(shapes, {1, 0})),
            json::array());
  server.expect_clean();
}

} // namespace

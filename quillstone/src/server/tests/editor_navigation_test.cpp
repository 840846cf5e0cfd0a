// Structure, enclosing element, element resolution and comment folding through the
// router of the shipped server, on a package whose unit pulls declarations in from an
// include file and has a line with "ä" before a declaration, and a unit with unscoped,
// scoped and anonymous enumerations.
#include <algorithm>
#include <filesystem>
#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "kestrine/db/storage.h"
#include "quillstone/server/run.h"
#include "quillstone/server/structure.h"

using namespace kestrine::server;
using lsp_transport::Request;
using lsp_transport::RequestId;
namespace fs = std::filesystem;

namespace {

std::string fixture_path(std::string_view name) {
  return (std::filesystem::absolute("tests/fixtures/editor") / std::string(name))
      .lexically_normal()
      .string();
}
std::string fixture_uri(std::string_view name) {
  return whatwg_url::Url::from_file_path(fixture_path(name))->href();
}

const std::string kUnit = "Notes.Units.pas";

class Editor : public ::testing::Test {
protected:
  void SetUp() override {
    quillstone::server::register_editor_requests(router);
    state.initialize(*read_initialize_params(json::parse(
        R"({"capabilities":{},"initializationOptions":{"toolchain":{"kind":"delphi","version":"12"},"envVars":{"PATH":"/usr/bin"}}})")));
    auto loaded = load_workspace(
        state,
        protocol::LoadWorkspaceParams{{{*whatwg_url::Url::parse(fixture_uri("Notes.dproj"))}}});
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    ASSERT_EQ(protocol::write(*loaded)["failures"], json::array());
  }

  json ask(std::string method, json params) {
    auto r =
        router.handle_request(state, Request{RequestId(1), std::move(method), std::move(params)});
    if (r.error) {
      ADD_FAILURE() << r.error->message;
      return nullptr;
    }
    return r.result.value_or(nullptr);
  }
  json document(const std::string &name = kUnit) { return json{{"uri", fixture_uri(name)}}; }
  json enclosing(uint32_t line, uint32_t character) {
    return ask("quillStone/enclosingElement",
               json{{"textDocument", document()},
                    {"position", {{"line", line}, {"character", character}}}});
  }
  json element_id_at(uint32_t line, uint32_t character) {
    json e = enclosing(line, character)["element"];
    return e.is_null() ? e : e["elementId"];
  }

  ServerState state{quillstone::server::server_settings("6.2.0.1027")};
  Router router;
};

TEST_F(Editor, StructureNodesOfIncludedDeclarationsCarryTheIncludeFile) {
  json nodes = ask("quillStone/structure", json{{"textDocument", document()}});
  ASSERT_TRUE(nodes.is_array());
  std::map<std::string, json> by_name;
  for (const auto &n : nodes)
    by_name[n["name"].get<std::string>()] = n;
  ASSERT_TRUE(by_name.contains("TIncluded"));
  EXPECT_EQ(by_name["TIncluded"]["location"]["uri"], fixture_uri("Notes.Decls.inc"));
  EXPECT_EQ(by_name["TIncluded"]["location"]["range"]["start"]["line"], 1);
  EXPECT_EQ(by_name["TCounter"]["location"]["uri"], fixture_uri(kUnit));
  // Markers after symbols; a marker has exactly the members of a bare node.
  bool marker_seen = false;
  for (const auto &n : nodes) {
    bool marker = n["kind"] == 3;
    EXPECT_FALSE(marker_seen && !marker) << n.dump();
    marker_seen = marker_seen || marker;
    EXPECT_FALSE(n.contains("tags"));
  }
  ASSERT_TRUE(marker_seen);
  const json &last = nodes.back();
  std::vector<std::string> keys;
  for (auto it = last.begin(); it != last.end(); ++it)
    keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"name", "kind", "visibility", "location", "isOverload"}));
  EXPECT_EQ(last["visibility"], 4);
}

TEST_F(Editor, EnclosingElementTable) {
  struct Case {
    uint32_t line, character;
    json element_id;
  } cases[] = {
      // A local variable and a nested routine give the routine they belong to.
      {20, 4, "Notes.Units.TCounter.Add"},
      {22, 4, "Notes.Units.TCounter.Add"},
      {28, 6, "Notes.Units.Twice"},
      // "{ä}" is four bytes: the declaration runs from byte 4 to byte 40 on its line, and
      // both ends lie inside it.
      {14, 4, "Notes.Units.Twice"},
      {14, 40, "Notes.Units.Twice"},
      {14, 41, nullptr},
      {14, 3, nullptr},
      // Past the line's end is a later line; past the file's end is no element.
      {15, 0, nullptr},
      {9999, 0, nullptr},
  };
  for (const auto &c : cases)
    EXPECT_EQ(element_id_at(c.line, c.character), c.element_id) << c.line << ":" << c.character;
  json none = enclosing(9999, 7);
  EXPECT_EQ(
      none.dump(),
      R"({"element":null,"range":{"start":{"line":9999,"character":0},"end":{"line":10000,"character":0}}})");
}

TEST_F(Editor, ResolveElementFindsTheSameLocationAndNeverInternsIds) {
  json answer = enclosing(22, 4);
  json resolved = ask("quillStone/resolveElement",
                      json{{"textDocument", {{"uri", fixture_uri(kUnit)}, {"version", 3}}},
                           {"elementId", answer["element"]["elementId"]}});
  EXPECT_EQ(resolved, answer["element"]["location"]);

  json included = ask("quillStone/resolveElement",
                      json{{"textDocument", document()}, {"elementId", "Notes.Units.TIncluded"}});
  EXPECT_EQ(included["uri"], fixture_uri("Notes.Decls.inc"));

  // Ids the unit does not hold: another letter case, another unit's, made-up ones. None
  // of them adds a key to the database.
  ask("quillStone/resolveElement",
      json{{"textDocument", document()}, {"elementId", "Notes.Units.TCounter"}});
  uint32_t keys = state.analysis_host().db().storage().sym_key_table.size();
  EXPECT_TRUE(ask("quillStone/resolveElement",
                  json{{"textDocument", document()}, {"elementId", "notes.units.tcounter.add"}})
                  .is_null());
  EXPECT_TRUE(ask("quillStone/resolveElement",
                  json{{"textDocument", document()}, {"elementId", "System.TObject"}})
                  .is_null());
  for (int i = 0; i < 200; ++i)
    EXPECT_TRUE(
        ask("quillStone/resolveElement",
            json{{"textDocument", document()}, {"elementId", "Made.Up.Id" + std::to_string(i)}})
            .is_null());
  EXPECT_EQ(state.analysis_host().db().storage().sym_key_table.size(), keys);
}

// The members of an unscoped enumeration are also names of the unit, but the structure
// offers each element once, under its type, and every id it offers resolves, loads and
// saves.
TEST_F(Editor, EveryIdOfTheStructureResolvesLoadsAndSaves) {
  const std::string unit = "Notes.Kinds.pas";
  json nodes = ask("quillStone/structure", json{{"textDocument", document(unit)}});
  ASSERT_TRUE(nodes.is_array());
  std::vector<std::string> top, ids;
  std::function<void(const json &)> collect = [&](const json &list) {
    for (const auto &n : list) {
      if (n.contains("elementId"))
        ids.push_back(n["elementId"]);
      if (n.contains("children"))
        collect(n["children"]);
    }
  };
  collect(nodes);
  for (const auto &n : nodes)
    if (n["kind"] != 3)
      top.push_back(n["name"]);
  EXPECT_EQ(top, (std::vector<std::string>{"TChange", "TScoped", "TFlags", "cFirst", "THidden"}));
  // No unit-level name of an element; the elements of the set's anonymous enumeration,
  // which has no type to hold them, are left out as the document symbols leave them out.
  for (const char *member : {"caAdded", "skOne", "hiOne", "fxA"})
    EXPECT_EQ(std::count(ids.begin(), ids.end(), std::string("Notes.Kinds.") + member), 0)
        << member;
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "Notes.Kinds.TChange.caAdded"), 1);

  fs::path scratch = fs::temp_directory_path() / ("qs-structure-ids-" + std::to_string(::getpid()));
  fs::create_directories(scratch);
  for (const std::string &id : ids) {
    SCOPED_TRACE(id);
    json at =
        ask("quillStone/resolveElement", json{{"textDocument", document(unit)}, {"elementId", id}});
    EXPECT_EQ(at["uri"], fixture_uri(unit)) << at.dump();
    json loaded = ask("quillStone/load", json{{"textDocument", document(unit)},
                                              {"elementId", id},
                                              {"layout", "compact"},
                                              {"outputPath", (scratch / "Page.html").string()},
                                              {"mode", "design"},
                                              {"contentEditable", true}});
    EXPECT_TRUE(loaded.is_null()) << loaded.dump();
    json saved =
        ask("quillStone/save", json{{"textDocument", {{"uri", fixture_uri(unit)}, {"version", 1}}},
                                    {"elementId", id},
                                    {"html", "Told."},
                                    {"isSummary", true},
                                    {"format", {{"maxWidth", 0}}}});
    EXPECT_TRUE(saved.is_object()) << saved.dump();
    if (saved.is_object()) {
      EXPECT_EQ(saved["documentChanges"][0]["textDocument"]["uri"], fixture_uri(unit));
    }
  }
  fs::remove_all(scratch);
}

TEST_F(Editor, FoldingRangesCountBytesAndLeaveIncludeCommentsToTheIncludeFile) {
  json ranges = ask("quillStone/foldingRange", json{{"textDocument", document()}});
  // One range per comment of the main file: TCounter's (with "ä", 43 bytes before its
  // line break) and Add's; the include file's comment is not among them.
  std::vector<std::string> shown;
  for (const auto &r : ranges)
    shown.push_back(r.dump());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{
                       R"({"start":{"line":10,"character":4},"end":{"line":11,"character":0}})",
                       R"({"start":{"line":7,"character":2},"end":{"line":8,"character":0}})",
                   }));
}

TEST(StructureNode, KindsVisibilitiesAndTheLocationRecordedLast) {
  EXPECT_EQ(quillstone::server::structure_visibility(0), 0);
  EXPECT_EQ(quillstone::server::structure_visibility(5), 5);
  EXPECT_EQ(quillstone::server::structure_visibility(6), 5); // Automated shows as Published

  kestrine::analysis::AnalysisHost host;
  auto file = host.db().intern_source_file(kestrine::db::SourceFilePath{"/src/My Unit.pas"});
  auto snapshot = host.snapshot();
  auto loc = [&](uint32_t line) {
    return kestrine::db::ResolvedLoc{file, {{line, 0}, {line + 2, 4}}, {{line, 10}, {line, 14}}};
  };
  kestrine::analysis::StructureItem method;
  method.name = kestrine::db::CompactText("Draw");
  method.kind = 1;
  method.visibility = 6;
  method.documentation_id = kestrine::db::CompactText("M:U.TShape.Draw");
  method.declaration = loc(3);
  method.implementation = loc(40);
  kestrine::analysis::StructureItem type;
  type.name = kestrine::db::CompactText("TShape");
  type.kind = 11;
  type.documentation_id = kestrine::db::CompactText("T:U.TShape");
  type.declaration = loc(2);
  type.children.push_back(method);
  kestrine::analysis::StructureItem marker;
  marker.name = kestrine::db::CompactText("implementation section");
  marker.declaration = loc(30);

  json node = write(quillstone::server::to_structure_node(snapshot, type));
  EXPECT_EQ(node["kind"], 5);
  EXPECT_EQ(node["elementId"], "U.TShape");
  EXPECT_EQ(node["location"]["uri"], "file:///src/My%20Unit.pas");
  EXPECT_EQ(node["location"]["range"]["start"]["line"], 2);
  const json &child = node["children"][0];
  EXPECT_EQ(child["elementId"], "U.TShape.Draw");
  EXPECT_EQ(child["visibility"], 5);
  EXPECT_EQ(child["location"]["range"]["start"]["line"], 40); // the implementation, recorded last
  EXPECT_FALSE(child.contains("children"));
  json bare = write(quillstone::server::to_structure_node(snapshot, marker));
  EXPECT_EQ(
      bare.dump(),
      R"({"name":"implementation section","kind":3,"visibility":4,"location":{"uri":"file:///src/My%20Unit.pas",)"
      R"("range":{"start":{"line":30,"character":0},"end":{"line":32,"character":4}},)"
      R"("selectionRange":{"start":{"line":30,"character":10},"end":{"line":30,"character":14}}},"isOverload":false})");
}

} // namespace

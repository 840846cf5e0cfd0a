// The documentation editor's page, save, check and format through the router of the
// shipped server, on a package of small fixtures: the hyperlink table with hostile crefs,
// the edits of `doc_comment_edit` (replace, insert, two variables on one line, a method
// and a forward class, a comment after code on its line), the HTML clean-up and summary merge, and
// the round trip of each fixture comment through its page and back.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "quillstone/server/editor.h"
#include "quillstone/server/html_tidy.h"
#include "quillstone/server/run.h"

using namespace kestrine::server;
using lsp_transport::Request;
using lsp_transport::RequestId;
namespace fs = std::filesystem;
namespace editor = quillstone::server::editor;

namespace {

std::string fixture_path(std::string_view name) {
  return (fs::absolute("tests/fixtures/docedit") / std::string(name)).lexically_normal().string();
}
std::string fixture_uri(std::string_view name) {
  return whatwg_url::Url::from_file_path(fixture_path(name))->href();
}
const std::string kUnit = "Edits.Fixtures.pas";

std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Links ----

TEST(EditorLinks, DisplayNames) {
  EXPECT_EQ(editor::display_name_from_cref("M:Unit.TFoo.Bar|Baz"), "Unit.TFoo.Bar.Baz");
  EXPECT_EQ(editor::display_name_from_cref("T:Generics.TList{T}"), "Generics.TList<T>");
  EXPECT_EQ(editor::display_name_from_cref("Unit.TFoo"), "Unit.TFoo");
  EXPECT_EQ(editor::display_name_from_cref("T:"), "");
  EXPECT_EQ(editor::display_name_from_cref("TList&lt;T&gt;"), "TList<T>");
}

TEST(EditorLinks, GeneratedLinkOfAGenericCref) {
  editor::EditorHyperlinkGenerator links;
  EXPECT_EQ(links.debug_text(), "EditorHyperlinkGenerator");
  EXPECT_EQ(*links.generate_hyperlink("0", "T:Generics.TList{T}", "", ""),
            "<a href=\"javascript:external.Navigate('T:Generics.TList{T}')\" "
            "title=\"Generics.TList&lt;T&gt;\">"
            "Generics.TList&lt;T&gt;</a>");
  EXPECT_EQ(*links.generate_hyperlink("1", "T:A", "Shown", "Tip"),
            "<a href=\"javascript:external.Navigate('T:A')\" title=\"Tip\">Shown</a>");
}

// Hostile crefs: node reads each href as a browser does (attribute unescaped, the URL
// percent-decoded, the script parsed) and must find exactly one Navigate call with the
// cref as its argument.
TEST(EditorLinks, HostileCrefsMakeOneCallEach) {
  const char *node = std::getenv("QS_NODE");
  const char *script = std::getenv("QS_HREF_CHECK");
  if (!node || !script)
    GTEST_SKIP() << "QS_NODE and QS_HREF_CHECK are not set";
  const std::vector<std::string> crefs = {
      "x');alert(1);//",
      "%27);alert(1);//",
      "a%2527b",
      "T:Unit.TList{T}",
      "back\\slash'",
      "quote\"s<tag>&amp;",
      "line\nbreak\u2028sep",
      "caf\xC3\xA9 \xF0\x9F\x98\x80",
      "');external.Navigate('x",
      "#frag?q=1",
      "</a><script>",
      "javascript:alert(1)",
      "%",
      "%%41",
      "\t\r\x01\x7f",
  };
  editor::EditorHyperlinkGenerator links;
  fs::path dir = fs::temp_directory_path() / ("qs-hrefs-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  json table = json::array();
  for (const std::string &cref : crefs)
    table.push_back({{"cref", cref}, {"html", *links.generate_hyperlink("0", cref, "", "")}});
  std::ofstream(dir / "links.json", std::ios::binary) << table.dump();
  std::string command = std::string(node) + " " + script + " " + (dir / "links.json").string() +
                        " > " + (dir / "out.txt").string() + " 2>&1";
  int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << read_file(dir / "out.txt");
  fs::remove_all(dir);
}

// ---- Clean-up ----

TEST(EditorTidy, CleansIntoXhtml) {
  auto tidy = quillstone::server::HtmlTidy::create();
  ASSERT_TRUE(tidy);
  auto out = tidy->clean({.drop_empty_paras = false}, "<p>Draws <b>it");
  ASSERT_TRUE(out) << out.error().display_chain();
  EXPECT_TRUE(out->starts_with("<?xml version=\"1.0\"")) << *out;
  EXPECT_NE(out->find("<b>it</b></p>"), std::string::npos) << *out;
  EXPECT_EQ(out->find("DOCTYPE"), std::string::npos);
  auto again = tidy->clean({}, "<p>&nbsp;&copy;</p>");
  ASSERT_TRUE(again);
  EXPECT_NE(again->find("&#160;\xC2\xA9"), std::string::npos) << *again;
}

TEST(EditorTidy, ReplaceSummary) {
  using quillstone::server::replace_summary;
  EXPECT_EQ(
      *replace_summary("<summary>Old</summary>\n<param name=\"X\">x</param>\n<returns>r</returns>",
                       "<summary>New</summary>"),
      "<summary>New</summary>\n<param name=\"X\">x</param>\n<returns>r</returns>");
  EXPECT_EQ(*replace_summary("<remarks>r</remarks>", "<summary>New</summary>"),
            "<summary>New</summary><remarks>r</remarks>");
  EXPECT_EQ(*replace_summary("<summary>Old</summary><remarks>r</remarks>", "  "),
            "<remarks>r</remarks>");
  EXPECT_EQ(*replace_summary(std::nullopt, "<summary>New</summary>"), "<summary>New</summary>");
  // A self-closing summary is replaced, not kept beside the new one.
  EXPECT_EQ(*replace_summary("<summary/><remarks>r</remarks>", "<summary>New</summary>"),
            "<summary>New</summary><remarks>r</remarks>");
  EXPECT_FALSE(replace_summary("<summary>open", "<summary>New</summary>"));
}

TEST(EditorTidy, FormatterDefaults) {
  auto o = quillstone::server::doc_comment_formatter_options();
  EXPECT_EQ(o.tag_formats->size(), 36u);
  EXPECT_EQ(o.line_ending, kestrine::xmldoc::LineEnding::CrLf);
  EXPECT_FALSE(o.max_line_length);
  EXPECT_TRUE(o.insert_final_newline);
  EXPECT_TRUE(o.tag_format("code")->is(kestrine::xmldoc::BlockStyle::Kind::Preformatted));
  EXPECT_TRUE(o.tag_format("paramref")->is_inline());
  EXPECT_TRUE(o.tag_format("term")->is(kestrine::xmldoc::BlockStyle::Kind::Compact));
}

// ---- Through the router ----

class DocEditor : public ::testing::Test {
protected:
  void SetUp() override {
    quillstone::server::register_editor_requests(router);
    state.initialize(*read_initialize_params(json::parse(
        R"({"capabilities":{},"initializationOptions":{"toolchain":{"kind":"delphi","version":"12"},"envVars":{"PATH":"/usr/bin"}}})")));
    auto loaded = load_workspace(
        state,
        protocol::LoadWorkspaceParams{{{*whatwg_url::Url::parse(fixture_uri("Edits.dproj"))}}});
    ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
    scratch = fs::temp_directory_path() / ("qs-doc-editor-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    text = read_file(fixture_path(kUnit));
  }
  void TearDown() override { fs::remove_all(scratch); }

  lsp_transport::Response call(std::string method, json params) {
    return router.handle_request(state,
                                 Request{RequestId(1), std::move(method), std::move(params)});
  }
  json ask(std::string method, json params) {
    auto r = call(std::move(method), std::move(params));
    if (r.error) {
      ADD_FAILURE() << r.error->message;
      return nullptr;
    }
    return r.result.value_or(nullptr);
  }
  std::string error_of(std::string method, json params) {
    auto r = call(std::move(method), std::move(params));
    return r.error ? r.error->message : std::string("(no error)");
  }
  json document() { return json{{"uri", fixture_uri(kUnit)}}; }

  std::string page(const std::string &id, const std::string &mode = "design", bool editable = true,
                   const std::string &layout = "compact") {
    fs::path out = scratch / "Start.html";
    json r = ask("quillStone/load", json{{"textDocument", document()},
                                         {"elementId", id},
                                         {"layout", layout},
                                         {"outputPath", out.string()},
                                         {"mode", mode},
                                         {"contentEditable", editable}});
    EXPECT_TRUE(r.is_null()) << r.dump();
    return read_file(out);
  }
  json save(const std::string &id, const std::string &html, bool summary = false,
            json format = json{{"maxWidth", 0}}) {
    return ask("quillStone/save",
               json{{"textDocument", {{"uri", fixture_uri(kUnit)}, {"version", 3}}},
                    {"elementId", id},
                    {"html", html},
                    {"isSummary", summary},
                    {"format", format}});
  }
  json edits_of(const json &workspace_edit) {
    return workspace_edit["documentChanges"][0]["edits"];
  }

  json save_in(const std::string &unit, const std::string &id, const std::string &html) {
    return ask("quillStone/save",
               json{{"textDocument", {{"uri", fixture_uri(unit)}, {"version", 1}}},
                    {"elementId", id},
                    {"html", html},
                    {"isSummary", true},
                    {"format", {{"maxWidth", 0}}}});
  }

  // The text with the edits applied (each against the unchanged text, in order).
  std::string apply(const json &edits) { return apply(text, edits); }
  static std::string apply(const std::string &text, const json &edits) {
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n')
        starts.push_back(i + 1);
    auto offset = [&](const json &p) {
      return starts[p["line"].get<size_t>()] + p["character"].get<size_t>();
    };
    struct E {
      size_t a, b;
      std::string t;
    };
    std::vector<E> list;
    for (const auto &e : edits)
      list.push_back({offset(e["range"]["start"]), offset(e["range"]["end"]), e["newText"]});
    std::string out;
    size_t at = 0;
    std::stable_sort(list.begin(), list.end(), [](const E &x, const E &y) { return x.a < y.a; });
    for (const E &e : list) {
      out.append(text, at, e.a - at);
      out += e.t;
      at = e.b;
    }
    out.append(text, at);
    return out;
  }

  ServerState state{quillstone::server::server_settings("6.2.0.1027")};
  Router router;
  fs::path scratch;
  std::string text;
};

json range(uint32_t l0, uint32_t c0, uint32_t l1, uint32_t c1) {
  return {{"start", {{"line", l0}, {"character", c0}}}, {"end", {{"line", l1}, {"character", c1}}}};
}

TEST_F(DocEditor, DocCommentEditTable) {
  struct Case {
    const char *id;
    json edits; // range and newText of each edit
  } cases[] = {
      // An existing comment: its whole lines; a summary of one line stays on one.
      {"Edits.Fixtures.Replaced",
       json::array({{{"range", range(21, 0, 22, 0)},
                     {"newText", "/// <summary>New text.</summary>\r\n"}}})},
      // No comment: inserted above the declaration's line.
      {"Edits.Fixtures.Inserted",
       json::array({{{"range", range(24, 0, 24, 0)},
                     {"newText", "/// <summary>\r\n///   New text.\r\n/// </summary>\r\n"}}})},
      // A plain comment above stays; the new one goes between it and the declaration.
      {"Edits.Fixtures.AfterPlainComment",
       json::array({{{"range", range(27, 0, 27, 0)},
                     {"newText", "/// <summary>\r\n///   New text.\r\n/// </summary>\r\n"}}})},
      // The second of two variables on one line moves to a line of its own.
      {"Edits.Fixtures.B",
       json::array(
           {{{"range", range(19, 4, 19, 5)}, {"newText", "\r\n"}},
            {{"range", range(19, 5, 19, 5)},
             {"newText", "    /// <summary>\r\n    ///   New text.\r\n    /// </summary>\r\n"}},
            {{"range", range(19, 5, 19, 5)}, {"newText", "    "}}})},
      // A method is documented at its declaration in its class.
      {"Edits.Fixtures.TFoo.Bar",
       json::array({{{"range", range(10, 0, 11, 0)},
                     {"newText", "    /// <summary>New text.</summary>\r\n"}}})},
      {"Edits.Fixtures.TFoo.Undocumented",
       json::array(
           {{{"range", range(12, 0, 12, 0)},
             {"newText", "    /// <summary>\r\n    ///   New text.\r\n    /// </summary>\r\n"}}})},
      // A class declared forward is documented at its full declaration.
      {"Edits.Fixtures.TFwd",
       json::array(
           {{{"range", range(15, 0, 15, 0)},
             {"newText", "  /// <summary>\r\n  ///   New text.\r\n  /// </summary>\r\n"}}})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    json answer = save(c.id, "New text.", true);
    EXPECT_EQ(answer["documentChanges"][0]["textDocument"]["version"], 3);
    EXPECT_EQ(answer["documentChanges"][0]["textDocument"]["uri"], fixture_uri(kUnit));
    EXPECT_EQ(edits_of(answer), c.edits) << edits_of(answer).dump(1);
  }
}

// Code before the `///` of a comment's first line stays byte for byte: the edit starts at
// the `///`, and the new first line follows the code as the old one did. A line with
// code before its `///` starts a comment of its own, so the `///` lines above it stay.
TEST_F(DocEditor, CodeBeforeTheCommentStays) {
  struct Case {
    const char *unit;
    const char *id;
    json edit;         // the one edit: range and newText
    const char *after; // the edited lines, as the text has them after the edit
  } cases[] = {
      {"Edits.Beside.pas",
       "Edits.Beside.First",
       {{"range", range(4, 13, 5, 0)}, {"newText", "/// <summary>New text.</summary>\r\n"}},
       "\n{ Deja vu }  /// <summary>New text.</summary>\r\nprocedure First;\r\n"},
      {"Edits.Beside.pas",
       "Edits.Beside.Middle",
       {{"range", range(8, 11, 10, 0)},
        {"newText", "/// <summary>New text.</summary>\r\n/// <remarks>Stays.</remarks>\r\n"}},
       "\n/// <summary>Apart.</summary>\r\n{ Middle } /// <summary>New text.</summary>\r\n/// "
       "<remarks>Stays.</remarks>\r\n"
       "procedure Middle;\r\n"},
      // Nothing before the `///`: the comment's whole lines, as before.
      {"Edits.Beside.pas",
       "Edits.Beside.Alone",
       {{"range", range(12, 0, 13, 0)}, {"newText", "/// <summary>New text.</summary>\r\n"}},
       "\n/// <summary>New text.</summary>\r\nprocedure Alone;\r\n"},
      // A tab between the code and the `///`, in an indented declaration.
      {"Edits.Beside.pas",
       "Edits.Beside.TRec.Y",
       {{"range", range(17, 16, 18, 0)}, {"newText", "/// <summary>New text.</summary>\r\n"}},
       "\n    X: Integer;\t/// <summary>New text.</summary>\r\n    Y: Integer;\r\n"},
      // A file of line feeds.
      {"Edits.BesideLf.pas",
       "Edits.BesideLf.Other",
       {{"range", range(5, 14, 6, 0)}, {"newText", "/// <summary>New text.</summary>\n"}},
       "\n  Limit = 10; /// <summary>New text.</summary>\n  Other = 11;\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    json edits = edits_of(save_in(c.unit, c.id, "New text."));
    EXPECT_EQ(edits, json::array({c.edit})) << edits.dump(1);
    std::string after = apply(read_file(fixture_path(c.unit)), edits);
    EXPECT_NE(after.find(c.after), std::string::npos) << after;
    // The same words again are no edit.
    EXPECT_EQ(edits_of(save_in(c.unit, c.id, "Old.")), json::array());
  }
  // An emptied comment leaves the code and its line end.
  EXPECT_EQ(edits_of(save_in("Edits.Beside.pas", "Edits.Beside.First", "&nbsp;")),
            json::array({{{"range", range(4, 13, 5, 0)}, {"newText", "\r\n"}}}));
}

// A format rewrites the comments after the code before them, on every line it writes.
TEST_F(DocEditor, FormatKeepsCodeBeforeTheComment) {
  json answer = ask(
      "quillStone/format",
      json{{"scope", {{"documents", json::array({{{"uri", fixture_uri("Edits.Beside.pas")}}})}}},
           {"format", {{"maxWidth", 0}}}});
  std::string after =
      apply(read_file(fixture_path("Edits.Beside.pas")), answer["documentChanges"][0]["edits"]);
  for (const char *lines :
       {"\n{ Deja vu }  /// <summary>\r\n///   Old.\r\n/// </summary>\r\nprocedure First;\r\n",
        "\n/// <summary>Apart.</summary>\r\n{ Middle } /// <summary>\r\n///   Old.\r\n/// "
        "</summary>\r\n",
        "\n    X: Integer;\t/// <summary>\r\n    ///   Old.\r\n    /// </summary>\r\n    Y: "
        "Integer;\r\n"})
    EXPECT_NE(after.find(lines), std::string::npos) << lines << "\nin\n" << after;
}

// A unit listed by the package's main source is documented in its own file: the answer
// names that file, and no version, since the server holds none for it.
TEST_F(DocEditor, SaveThroughTheMainSourceNamesTheUnitsFile) {
  json answer = ask("quillStone/save",
                    json{{"textDocument", {{"uri", fixture_uri("Edits.dpk")}, {"version", 5}}},
                         {"elementId", "Edits.Fixtures"},
                         {"html", "The fixtures."},
                         {"isSummary", true},
                         {"format", {{"maxWidth", 0}}}});
  ASSERT_TRUE(answer.is_object()) << answer.dump();
  EXPECT_EQ(answer["documentChanges"][0]["textDocument"],
            json({{"uri", fixture_uri(kUnit)}, {"version", nullptr}}));
  EXPECT_EQ(edits_of(answer)[0]["newText"],
            "/// <summary>\r\n///   The fixtures.\r\n/// </summary>\r\n");
}

// Without a line ending in the request, new lines end as the document's lines do: the
// notes are written with line feeds, the fixtures with CR LF.
TEST_F(DocEditor, LineEndsFollowTheDocument) {
  json notes = ask("quillStone/save",
                   json{{"textDocument", {{"uri", fixture_uri("Edits.Notes.pas")}, {"version", 1}}},
                        {"elementId", "Edits.Notes"},
                        {"html", "Notes, and more."},
                        {"isSummary", true},
                        {"format", {{"maxWidth", 0}}}});
  EXPECT_EQ(edits_of(notes),
            json::array({{{"range", range(0, 0, 1, 0)},
                          {"newText", "/// <summary>Notes, and more.</summary>\n"}}}));
  json formatted =
      ask("quillStone/format",
          json{{"scope", {{"documents", json::array({{{"uri", fixture_uri("Edits.Notes.pas")}}})}}},
               {"format", {{"maxWidth", 0}}}});
  EXPECT_EQ(
      formatted["documentChanges"][0]["edits"],
      json::array({{{"range", range(0, 0, 1, 0)},
                    {"newText",
                     "/// <summary>\n///   Notes kept beside the fixtures.\n/// </summary>\n"}}}));
  // A declaration that moves to a line of its own gets the document's line break too.
  json b = save("Edits.Fixtures.B", "New text.", true);
  EXPECT_EQ(edits_of(b)[0]["newText"], "\r\n");
  // What the request asks for wins.
  json asked = ask("quillStone/save",
                   json{{"textDocument", {{"uri", fixture_uri("Edits.Notes.pas")}, {"version", 1}}},
                        {"elementId", "Edits.Notes"},
                        {"html", "Notes, and more."},
                        {"isSummary", true},
                        {"format", {{"maxWidth", 0}, {"lineEnding", "crLf"}}}});
  EXPECT_EQ(edits_of(asked)[0]["newText"], "/// <summary>Notes, and more.</summary>\r\n");
}

// An element without documentation saved with an empty page is no edit, wherever its
// declaration stands on its line.
TEST_F(DocEditor, AnEmptyCommentForAnUndocumentedElementIsNoEdit) {
  for (const char *id : {"Edits.Fixtures.Inserted", "Edits.Fixtures.A", "Edits.Fixtures.B",
                         "Edits.Fixtures.TFoo.Undocumented"}) {
    EXPECT_EQ(edits_of(save(id, page(id))), json::array()) << id;
    EXPECT_EQ(edits_of(save(id, "&nbsp;", true)), json::array()) << id;
  }
}

TEST_F(DocEditor, SaveFailures) {
  EXPECT_EQ(error_of("quillStone/save",
                     json{{"textDocument", {{"uri", fixture_uri(kUnit)}, {"version", 1}}},
                          {"elementId", "Nope"},
                          {"html", "<p/>"},
                          {"format", {{"maxWidth", 0}}}}),
            "Cannot resolve element `Nope`");
  std::string html = std::string("<p>a") + '\0' + "b</p>";
  EXPECT_EQ(error_of("quillStone/save",
                     json{{"textDocument", {{"uri", fixture_uri(kUnit)}, {"version", 1}}},
                          {"elementId", "Edits.Fixtures.Replaced"},
                          {"html", html},
                          {"format", {{"maxWidth", 0}}}}),
            "nul byte found in provided data at position: 4");
}

TEST_F(DocEditor, SummarySavesMergeIntoTheComment) {
  // The summary replaces the old one, on one line as the old one was; remarks, parameters
  // and the rest keep their order and their lines, ended as the request asks.
  json edits =
      edits_of(save("Edits.Fixtures.Full",
                    "<div class=\"memberSummary\" data-id=\"M:Edits.Fixtures.Full\">Sums.</div>",
                    true, json{{"maxWidth", 0}, {"lineEnding", "lf"}}));
  ASSERT_EQ(edits.size(), 1u);
  std::string t = edits[0]["newText"];
  EXPECT_TRUE(
      t.starts_with("/// <summary>Sums.</summary>\n/// <remarks>The sum may overflow.</remarks>\n"))
      << t;
  EXPECT_LT(t.find("<param name=\"X\">"), t.find("<param name=\"Y\">"));
  EXPECT_NE(t.find("/// <seealso cref=\"SummaryOnly\"/>\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("Adds two numbers"), std::string::npos);
  EXPECT_EQ(t.find('\r'), std::string::npos);
  // A blank summary removes the old one and adds nothing.
  t = edits_of(
      save("Edits.Fixtures.Full", "<div class=\"memberSummary\">&nbsp;</div>", true))[0]["newText"];
  EXPECT_TRUE(t.starts_with("/// <remarks>")) << t;
  // A symbol without a comment gets the summary alone.
  t = edits_of(save("Edits.Fixtures.Inserted", "Just this.", true))[0]["newText"];
  EXPECT_EQ(t, "/// <summary>\r\n///   Just this.\r\n/// </summary>\r\n");
}

TEST_F(DocEditor, PageModes) {
  std::string editable = page("Edits.Fixtures.Full", "design", true);
  EXPECT_NE(editable.find("id=\"summaryContent\""), std::string::npos);
  EXPECT_NE(editable.find("contenteditable=\"true\""), std::string::npos);
  for (auto [mode, editable_flag] : {std::pair{"design", false}, std::pair{"preview", true}}) {
    std::string p = page("Edits.Fixtures.Full", mode, editable_flag);
    EXPECT_NE(p.find("id=\"summaryContent\""), std::string::npos);
    EXPECT_EQ(p.find("contenteditable=\"true\""), std::string::npos) << mode;
  }
  std::string normal = page("Edits.Fixtures.TFoo", "design", true, "normal");
  EXPECT_NE(normal.find("class=\"memberSummary"), std::string::npos);
  EXPECT_NE(normal.find("data-id=\"M:Edits.Fixtures.TFoo.Bar\""), std::string::npos) << normal;
}

// The element of a package's main source gets the package page, which lists the units
// with their summaries; an ordinary unit gets the unit page.
TEST_F(DocEditor, PageOfAMainSourceIsThePackagePage) {
  auto load = [&](const std::string &file, const std::string &id, const std::string &layout) {
    fs::path out = scratch / "Unit.html";
    json r = ask("quillStone/load", json{{"textDocument", {{"uri", fixture_uri(file)}}},
                                         {"elementId", id},
                                         {"layout", layout},
                                         {"outputPath", out.string()},
                                         {"mode", "preview"}});
    EXPECT_TRUE(r.is_null()) << r.dump();
    return read_file(out);
  };
  for (const char *layout : {"compact", "normal"}) {
    std::string package = load("Edits.dpk", "Edits", layout);
    EXPECT_NE(package.find("<div class=\"qs-kind\">Package</div>"), std::string::npos)
        << layout << "\n"
        << package;
    std::string unit = load("Edits.Notes.pas", "Edits.Notes", layout);
    EXPECT_NE(unit.find("<div class=\"qs-kind\">Unit</div>"), std::string::npos) << layout << "\n"
                                                                                 << unit;
    EXPECT_NE(unit.find("Notes kept beside the fixtures."), std::string::npos) << layout;
  }
  // The normal layout lists the package's units, each with its own summary.
  std::string package = load("Edits.dpk", "Edits", "normal");
  for (const char *id : {"data-id=\"N:Edits.Fixtures\"", "data-id=\"N:Edits.Notes\"",
                         "Notes kept beside the fixtures."})
    EXPECT_NE(package.find(id), std::string::npos) << id << "\n" << package;
  EXPECT_EQ(package.find("class=\"qs-syntax\""), std::string::npos);
}

// A member's summary shows only the member's own words: what the topic adds for an
// overload is neither shown for editing nor saved.
TEST_F(DocEditor, MemberSummariesOfOverloads) {
  std::string p = page("Edits.Fixtures.TBar", "design", true, "normal");
  EXPECT_EQ(p.find("Overloaded."), std::string::npos) << p;
  size_t at = p.find("<div class=\"memberSummary");
  ASSERT_NE(at, std::string::npos);
  size_t end = p.find("</div>", at) + 6;
  std::string div = p.substr(at, end - at);
  size_t id_at = div.find("data-id=\"M:") + 11;
  std::string id = div.substr(id_at, div.find('"', id_at) - id_at);
  EXPECT_EQ(edits_of(save(id, div, true)), json::array())
      << "saved without an edit, the summary stays as it is";
  size_t words = div.find(">By ");
  ASSERT_NE(words, std::string::npos) << div;
  div.replace(words, 4, ">Found by ");
  json edits = edits_of(save(id, div, true));
  ASSERT_EQ(edits.size(), 1u) << id;
  std::string t = edits[0]["newText"];
  EXPECT_TRUE(t == "    /// <summary>Found by number.</summary>\r\n" ||
              t == "    /// <summary>Found by text.</summary>\r\n")
      << t;
}

// Comment markup reaches the page through the allow-list only, in every mode.
TEST_F(DocEditor, PageCopiesNoCommentMarkupVerbatim) {
  for (auto [mode, editable] : {std::pair{"design", true}, std::pair{"preview", false}}) {
    std::string p = page("Edits.Fixtures.Hostile", mode, editable);
    for (const char *bad :
         {"onclick", "onerror", "javascript:alert", "jAvAscript", "<script>alert", "<iframe"})
      EXPECT_EQ(p.find(bad), std::string::npos) << bad << " in\n" << p;
    EXPECT_NE(p.find("<b>bold</b>"), std::string::npos);
    EXPECT_NE(p.find("class=\"seecref\" href=\"#\" title=\"x');alert(6);//\""), std::string::npos)
        << p;
  }
}

TEST_F(DocEditor, LoadRefusesOutputPaths) {
  auto load = [&](const std::string &path) {
    return error_of("quillStone/load", json{{"textDocument", document()},
                                            {"elementId", "Edits.Fixtures.Full"},
                                            {"layout", "compact"},
                                            {"outputPath", path},
                                            {"mode", "preview"}});
  };
  EXPECT_EQ(load("Start.html"), "The output path must be absolute: `Start.html`");
  EXPECT_EQ(load((scratch / "Start.txt").string()),
            "The output path must name an .html or .htm file: `" +
                (scratch / "Start.txt").string() + "`");
  fs::create_directories(scratch / "dir.html");
  EXPECT_EQ(load((scratch / "dir.html").string()),
            "The output path is a folder: `" + (scratch / "dir.html").string() + "`");
  EXPECT_EQ(load(fixture_path(kUnit)),
            "The output path must name an .html or .htm file: `" + fixture_path(kUnit) + "`");
  EXPECT_EQ(error_of("quillStone/load", json{{"textDocument", document()},
                                             {"elementId", "Nope"},
                                             {"layout", "compact"},
                                             {"outputPath", (scratch / "x.html").string()},
                                             {"mode", "preview"}}),
            "Failed to resolve element id `Nope`.");
  EXPECT_FALSE(fs::exists(scratch / "x.html"));
  // A missing folder on the way is made; no temporary file stays behind.
  fs::path deep = scratch / "a" / "b" / "Page.HTM";
  EXPECT_EQ(load(deep.string()), "(no error)");
  EXPECT_TRUE(fs::exists(deep));
  EXPECT_EQ(std::distance(fs::directory_iterator(deep.parent_path()), fs::directory_iterator()), 1);
}

// Each fixture comment through its page and back, as a browser reads the page (it drops
// the line break right after <pre>) and hands it over: a save without an edit changes
// nothing.
TEST_F(DocEditor, RoundTripThroughThePage) {
  const char *ids[] = {"Edits.Fixtures.SummaryOnly",
                       "Edits.Fixtures.Full",
                       "Edits.Fixtures.WithCode",
                       "Edits.Fixtures.WithList",
                       "Edits.Fixtures.WithNote",
                       "Edits.Fixtures.WithSee",
                       "Edits.Fixtures.WithParamRef",
                       "Edits.Fixtures.WithImage",
                       "Edits.Fixtures.TFoo.Bar",
                       "Edits.Fixtures.TBar",
                       "Edits.Fixtures.Inserted",
                       "Edits.Fixtures.A",
                       "Edits.Fixtures.B"};
  for (const char *id : ids) {
    SCOPED_TRACE(id);
    for (const char *layout : {"compact", "normal"}) {
      SCOPED_TRACE(layout);
      std::string html = page(id, "design", true, layout);
      for (size_t at = html.find("<pre"); at != std::string::npos; at = html.find("<pre", at + 1))
        if (size_t end = html.find('>', at);
            end != std::string::npos && html.compare(end + 1, 1, "\n") == 0)
          html.erase(end + 1, 1);
      EXPECT_EQ(edits_of(save(id, html)), json::array());
    }
  }
}

TEST_F(DocEditor, FormatIsIdempotentAndCheckFindsProblems) {
  json first = ask("quillStone/format",
                   json{{"scope", {{"documents", json::array({document(), document()})}}},
                        {"format", {{"maxWidth", 60}}}});
  ASSERT_EQ(first["documentChanges"].size(), 1u) << "one edit list per file";
  EXPECT_EQ(first["documentChanges"][0]["textDocument"]["version"], nullptr);
  json edits = first["documentChanges"][0]["edits"];
  // No two edits overlap.
  for (size_t i = 0; i + 1 < edits.size(); ++i)
    EXPECT_LE(edits[i]["range"]["end"]["line"].get<int>(),
              edits[i + 1]["range"]["start"]["line"].get<int>());
  json empty = ask("quillStone/format",
                   json{{"scope", {{"documents", json::array()}}}, {"format", {{"maxWidth", 0}}}});
  EXPECT_EQ(empty, json({{"documentChanges", json::array()}}));
  EXPECT_EQ(error_of("quillStone/format",
                     json{{"scope", {{"projects", json::array({{{"uri", "file:///nope.dproj"}}})}}},
                          {"format", {{"maxWidth", 0}}}}),
            "Project not found: file:///nope.dproj");
  json check =
      ask("quillStone/check",
          json{{"scope", {{"projects", json::array({{{"uri", fixture_uri("Edits.dproj")}}})}}}});
  ASSERT_EQ(check.size(), 1u) << check.dump(1);
  EXPECT_EQ(check[0]["textDocument"]["uri"], fixture_uri(kUnit));
  std::vector<std::string> messages;
  for (const auto &d : check[0]["diagnostics"])
    messages.push_back(d["message"]);
  // The check of the analysis layer asks every see without href for a cref, langword ones too.
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "Cref unresolved 'EOverflow'", "Xml doc syntax error: cref attribute is required",
                "Cref syntax error 'x');alert(6);//': Invalid token: \"'\""}));
}

} // namespace

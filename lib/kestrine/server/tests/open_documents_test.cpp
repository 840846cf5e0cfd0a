// Editor buffers: their text replaces the file's, and a close brings the disk's back.
#include <gtest/gtest.h>

#include "kestrine/server/workspace/open_documents.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "workspace_test_support.h"

using namespace kestrine;
using namespace kestrine::server;
using namespace kestrine::server::testing;

namespace {

// Document notifications are handed straight to their handlers, without a loop or a transport, and
// the effect is read back from the database. Each helper builds the JSON a client would send,
// passes it through the record reader and calls the handler on the one `state` of the fixture, so
// reader and handler are tested together. Two effects are watched separately: the text of the file
// and its membership in the set of open files. The second needs an active project, so tests that
// depend on it load `App.dproj` first.
class OpenDocuments : public ::testing::Test {
protected:
  OpenDocuments() { initialize(state); }
  db::Database &db() { return state.analysis_host().db(); }
  void open(std::string_view uri, std::string text) {
    // The reader's result is dereferenced without a check, so the helper is for well-formed values
    // only; tests of refused input call the reader themselves.
    did_open_text_document(
        state, *read_did_open_text_document_params(json{
                   {"textDocument",
                    {{"uri", uri}, {"languageId", "pascal"}, {"version", 1}, {"text", text}}}}));
  }
  // `changes` is passed on untouched, which lets a test send one change, several or none.
  void change(std::string_view uri, json changes) {
    did_change_text_document(
        state, *read_did_change_text_document_params(json{
                   {"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}}));
  }
  void close(std::string_view uri) {
    did_close_text_document(
        state, *read_did_close_text_document_params(json{{"textDocument", {{"uri", uri}}}}));
  }
  // The id is looked up anew on each call, and the URI must lead to a known file because the
  // result is dereferenced.
  types::SourceFileId file(std::string_view relative) {
    return *state.file_id_for_uri(fixture_url(relative));
  }
  bool is_open(types::SourceFileId f) { return db().open_files().files.contains(f); }
  ServerState state{shipped_settings()};
};

TEST_F(OpenDocuments, WithoutAProjectTheTextIsSetButTheFileIsNotOpen) {
  std::string uri = fixture_url("Lib/LibUnit.pas").href();
  open(uri, "unit LibUnit; interface implementation end.");
  EXPECT_EQ(db().source_file_text(file("Lib/LibUnit.pas")),
            "unit LibUnit; interface implementation end.");
  EXPECT_FALSE(is_open(file("Lib/LibUnit.pas")));
}

TEST_F(OpenDocuments, OpenChangeCloseWithAnActiveProject) {
  ASSERT_TRUE(load_workspace(state, protocol::LoadWorkspaceParams{{{fixture_url("App.dproj")}}})
                  .has_value());
  // This is a copy, taken before the first open replaces the text, so that it can be compared
  // after the close.
  const std::string disk = db().source_file_text(file("Lib/LibUnit.pas"));
  std::string uri = fixture_url("Lib/LibUnit.pas").href();
  open(uri, "unit LibUnit; { edited }");
  // Opening the same document twice replaces the buffer's entry and does not add one: the set
  // still holds one file below.
  open(uri, "unit LibUnit; { edited again }");
  EXPECT_TRUE(
      is_open(file("Lib/LibUnit.pas"))); // a file outside the group takes the active project
  EXPECT_EQ(db().open_files().files.size(), 1u);

  // The range covers just the four characters of `unit`. Were it applied, the rest of the old text
  // would remain after the new; instead the sent text becomes the whole document.
  change(
      uri,
      json::parse(
          R"([{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":4}},"text":"unit LibUnit;"}])"));
  EXPECT_EQ(db().source_file_text(file("Lib/LibUnit.pas")),
            "unit LibUnit;"); // the whole text, whatever the range

  // Two changes at once and an empty list each give one warning, which makes the expected 2. The
  // change to `untitled:x` has a single entry, so it does not count towards them. None of the
  // three alters the text of the open file.
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  change(uri, json::parse(R"([{"text":"a"},{"text":"b"}])"));
  change(uri, json::array());
  change("untitled:x", json::parse(R"([{"text":"c"}])"));
  set_log_sink(nullptr);
  EXPECT_EQ(db().source_file_text(file("Lib/LibUnit.pas")), "unit LibUnit;");
  EXPECT_EQ(sink->count_containing("Expected one whole-document change"), 2u);

  close(uri);
  EXPECT_FALSE(is_open(file("Lib/LibUnit.pas")));
  EXPECT_EQ(db().source_file_text(file("Lib/LibUnit.pas")),
            disk); // the unsaved text went with the buffer
}

TEST_F(OpenDocuments, AUriWithoutAFilePathIsAWarning) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  // Open and close of such a URI leave one record between them, not two, and nothing enters the
  // set of open files.
  open("untitled:x", "unit X;");
  close("untitled:x");
  set_log_sink(nullptr);
  auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "Failed to convert text document uri to file path.");
  ASSERT_EQ(records[0].fields.size(), 1u);
  EXPECT_EQ(records[0].fields[0].key, "e");
  EXPECT_EQ(records[0].fields[0].value, "Failed to convert uri to file path. `untitled:x`");
  EXPECT_TRUE(db().open_files().files.empty());
}

TEST_F(OpenDocuments, VersionsAreTimesInUnixSecondsBeyondThe32BitRange) {
  ASSERT_TRUE(load_workspace(state, protocol::LoadWorkspaceParams{{{fixture_url("App.dproj")}}})
                  .has_value());
  std::string uri = fixture_url("Lib/LibUnit.pas").href();
  // The first value is the largest signed 32-bit integer, the second is one more, and the third is
  // the start of the year 2100 in Unix seconds. A version cut to 32 bits would show from the
  // second round on.
  for (int64_t version : {int64_t{2147483647}, int64_t{2147483648}, int64_t{4102444800}}) {
    // The version is part of the text, so a round cannot pass on what the previous round left
    // behind. The change adds a space for the same reason.
    std::string text = "unit LibUnit; { " + std::to_string(version) + " }";
    auto opened = read_did_open_text_document_params(
        json{{"textDocument",
              {{"uri", uri}, {"languageId", "pascal"}, {"version", version}, {"text", text}}}});
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_EQ(opened->text_document.version, version);
    did_open_text_document(state, std::move(*opened));
    EXPECT_EQ(db().source_file_text(file("Lib/LibUnit.pas")), text);

    // The nested braces after `contentChanges` build an array with one object, the single
    // whole-document change that the handler expects.
    auto changed = read_did_change_text_document_params(
        json{{"textDocument", {{"uri", uri}, {"version", version}}},
             {"contentChanges", {{{"text", text + " "}}}}});
    ASSERT_TRUE(changed.has_value()) << changed.error();
    EXPECT_EQ(changed->text_document.version, version);
    did_change_text_document(state, std::move(*changed));
    EXPECT_EQ(db().source_file_text(file("Lib/LibUnit.pas")), text + " ");
  }
  // A fraction is refused by the reader, so no handler is called; the error names the 64-bit type.
  auto fraction = read_did_change_text_document_params(
      json{{"textDocument", {{"uri", uri}, {"version", 1.5}}}, {"contentChanges", json::array()}});
  ASSERT_FALSE(fraction.has_value());
  EXPECT_EQ(fraction.error(), "invalid type: floating point `1.5`, expected i64");
}

} // namespace

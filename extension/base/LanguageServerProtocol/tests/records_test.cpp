// The records' JSON: the goldens of what the extension sends, lines 1-based inside and
// 0-based on the wire, enumerations as numbers, null for values that are absent, and the
// server's own answers (its symbol goldens, its update records) read back.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "golden_records.h"
#include "language_server_protocol/messages/message_types.h"
#include "language_server_protocol/messages/protocols.h"

namespace language_server_protocol::testing {
namespace {

namespace fs = std::filesystem;
using corvane::json::serialization::ParseJson;
using corvane::json::serialization::TJsonNamingMode;
using corvane::json::serialization::TJsonSerializer;
using corvane::json::serialization::TypeOf;
using nlohmann::ordered_json;

// Binary mode keeps line ends as the file has them, so a comparison with a serialized record is
// exact to the byte. When the file cannot be opened, nothing is copied and the result is empty
// instead of an error: a missing golden shows up as a failed comparison in the calling test.
std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives back the text of the exception that `call` raises. A call that returns normally yields no
// text, so a comparison with an expected message, or a search for part of one, fails. Exceptions
// that do not derive from corvane::Exception pass through and fail the test by themselves.
std::string Raised(const std::function<void()> &call) {
  try {
    call();
  } catch (const corvane::Exception &e) {
    return e.ToString();
  }
  return "";
}

// LowerFirstLetter is what turns a member such as Severity into the key "severity"; the literals
// expected below are all spelled that way.
TJsonSerializer Serializer() { return TJsonSerializer(TJsonNamingMode::LowerFirstLetter); }

// QS_UPDATE_GOLDENS=1 rewrites the files from the records.
TEST(Goldens, EachRecordIsWrittenAsItsFileHoldsIt) {
  TJsonSerializer s = Serializer();
  // The variable's presence decides, not its value: setting it to 0 rewrites the files as well.
  bool update = std::getenv("QS_UPDATE_GOLDENS") != nullptr;
  for (const Golden &golden : Goldens()) {
    // The path is relative, so the test has to run from the directory that contains tests/golden.
    fs::path path = fs::path("tests/golden") / golden.file;
    // The golden files end in a newline that the serializer does not write, so it is added before
    // the comparison.
    std::string written = golden.write(s) + "\n";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before ReadFile opens it again. In this mode the comparison therefore shows only that
    // the write reached the disk.
    if (update)
      std::ofstream(path, std::ios::binary) << written;
    EXPECT_EQ(written, ReadFile(path)) << golden.file << " (QS_UPDATE_GOLDENS=1 rewrites it)";
  }
}

TEST(Goldens, TheHandshakeCarriesTheEnvironmentAsOneObjectInItsOrder) {
  auto params = ParseJson(ReadGolden("initialize_params.json"));
  EXPECT_TRUE(params["rootPath"].is_null());
  EXPECT_TRUE(params["rootUri"].is_null());
  EXPECT_EQ(params["capabilities"]["general"]["positionEncodings"], ordered_json::array({"utf-8"}));
  const auto &options = params["initializationOptions"];
  EXPECT_EQ(options["delphiVersion"], "");
  EXPECT_EQ(options["baseRegKey"], "");
  // The keys are collected as a sequence because lookups by name would not notice a changed order.
  // PATH before BDS is not alphabetical, so a container that sorts its keys would fail here.
  std::vector<std::string> names;
  for (const auto &[name, value] : options["envVars"].items())
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"PATH", "BDS"}));
  EXPECT_EQ(options["envVars"]["PATH"], "C:\\x");
  EXPECT_EQ(options["envVars"]["BDS"], "C:\\y");
  // A full-text change: no range, no range length, the whole text.
  auto change = ParseJson(ReadGolden("did_change_text_document.json"));
  // An assertion, not an expectation: the next lines index element 0 and need it to exist.
  ASSERT_EQ(change["contentChanges"].size(), 1u);
  EXPECT_TRUE(change["contentChanges"][0]["range"].is_null());
  EXPECT_TRUE(change["contentChanges"][0]["rangeLength"].is_null());
}

TEST(Positions, LinesAreOneBasedInsideAndZeroBasedOnTheWire) {
  TJsonSerializer s = Serializer();
  EXPECT_EQ(s.Serialize(TPosition::Create(1, 0)), R"({"line":0,"character":0})");
  EXPECT_EQ(s.Serialize(TRange::Create(3, 2, 12, 40)),
            R"({"start":{"line":2,"character":2},"end":{"line":11,"character":40}})");
  struct Case {
    const char *json;
    TPosition read;
  } cases[] = {
      {R"({"line":4,"character":7})", {5, 7}},
      {R"({"line":0,"character":0})", {1, 0}},
      {R"({"character":3})", {0, 3}},             // absent: the default stays
      {R"({"line":null,"character":3})", {0, 3}}, // null: the same
      {R"({"line":2147483646,"character":0})", {2147483647, 0}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(s.Deserialize<TPosition>(ParseJson(c.json)), c.read) << c.json;
  // Digits inside a JSON string are not converted to a number. The error names the member, and its
  // first line ends in \r\n on every platform.
  EXPECT_EQ(Raised([&] { s.Deserialize<TPosition>(ParseJson(R"({"line":"4"})")); }),
            "Deserialize error.\r\nmember \"line\": a JSON string cannot be read as a line number");
  // One more than the largest case above: adding one to this value would overflow a signed 32-bit
  // line, so it is refused, not wrapped to a negative number.
  EXPECT_EQ(
      Raised([&] { s.Deserialize<TPosition>(ParseJson(R"({"line":2147483647})")); }),
      "Deserialize error.\r\nmember \"line\": 2147483647 is out of the range of a line number");
  // The position checks in this file depend on this operator, so it is also shown to tell apart
  // two positions that differ in the character alone.
  EXPECT_TRUE(TPosition::Create(2, 3) == TPosition::Create(2, 3));
  EXPECT_FALSE(TPosition::Create(2, 3) == TPosition::Create(2, 4));
}

TEST(Enumerations, TravelAsTheirOrdinals) {
  TJsonSerializer s = Serializer();
  // Manual travels as 1. The serializer also escapes slashes, so "/u" is written as "\/u", which a
  // JSON reader takes as the same string.
  EXPECT_EQ(s.Serialize(TUpdateCheckRequestParams{TUpdateCheckMode::Manual, true, "/u"}),
            R"({"mode":1,"autoDownload":true,"updatesDir":"\/u"})");
  TDiagnostic warning;
  warning.Severity = TDiagnosticSeverity::Warning;
  // Severities count from 1 in the protocol, not from 0, so Warning must come out as 2 and
  // Information as 3.
  EXPECT_NE(s.Serialize(warning).find(R"("severity":2)"), std::string::npos);
  auto read = s.Deserialize<TDiagnostic>(
      ParseJson(R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":4}},)"
                R"("severity":3,"code":"W1002","source":"quillstone","message":"m","extra":1})"));
  EXPECT_EQ(read.Severity, TDiagnosticSeverity::Information);
  EXPECT_EQ(read.Code, "W1002");
  EXPECT_EQ(read.Range.End, TPosition::Create(1, 4));

  // Visibility is optional because its ordinal 0 is a real value, svStrictPrivate; only a missing
  // or null member means that none is known. Kind 26 and visibility 6 are the highest ordinals
  // accepted.
  struct Case {
    const char *json;
    TSymbolKind kind;
    std::optional<TSymbolVisibility> visibility;
  } cases[] = {
      {R"({"kind":0})", TSymbolKind::skUnknown, std::nullopt},
      {R"({"kind":5,"visibility":0})", TSymbolKind::skClass, TSymbolVisibility::svStrictPrivate},
      {R"({"kind":26,"visibility":6})", TSymbolKind::skTypeParameter,
       TSymbolVisibility::svAutomated},
      {R"({"kind":22,"visibility":null})", TSymbolKind::skEnumMember, std::nullopt},
  };
  for (const Case &c : cases) {
    auto symbol = s.Deserialize<TSymbolInfo>(ParseJson(c.json));
    EXPECT_EQ(symbol.Kind, c.kind) << c.json;
    EXPECT_EQ(symbol.Visibility, c.visibility) << c.json;
  }
  // One past the last ordinal, 27 for kinds and 7 for visibilities, is refused instead of being
  // cast to an enumerator that does not exist. Only the start of the message is compared, up to
  // where it names the enumeration.
  EXPECT_NE(Raised([&] {
              s.Deserialize<TSymbolInfo>(ParseJson(R"({"kind":27})"));
            }).find("member \"kind\": 27 is not a value of"),
            std::string::npos);
  EXPECT_NE(Raised([&] {
              s.Deserialize<TSymbolInfo>(ParseJson(R"({"visibility":7})"));
            }).find("member \"visibility\": 7 is not a value of"),
            std::string::npos);
}

TEST(Nullables, AbsentValuesAreWrittenAsNull) {
  TJsonSerializer s = Serializer();
  // A record left at its defaults still writes every member: optional ones as null, plain strings
  // as "", and the environment as an empty object. The position encoding utf-8 is offered without
  // the caller setting it.
  EXPECT_EQ(s.Serialize(TInitializeParams{}),
            R"({"clientInfo":null,"rootPath":null,"rootUri":null,)"
            R"("capabilities":{"general":{"positionEncodings":["utf-8"]}},)"
            R"("initializationOptions":{"toolchain":null,"delphiVersion":"","baseRegKey":"",)"
            R"("envVars":{}}})");
  EXPECT_EQ(s.Serialize(TVersionedTextDocumentIdentifier{"file:///a.pas", std::nullopt}),
            R"({"uri":"file:\/\/\/a.pas","version":null})");
  EXPECT_EQ(s.Serialize(TTextDocumentContentChangeEvent{TRange::Create(1, 0, 1, 2), 2, "ab"}),
            R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":2}},)"
            R"("rangeLength":2,"text":"ab"})");
  TProjectInfo bare;
  // Two fragments are checked, so members between them can change without touching this test. The
  // brace in the second one pins activeConfiguration as the last member. The main source is a
  // plain string and is written as "", while its document is optional and becomes null.
  std::string project = s.Serialize(bare);
  EXPECT_NE(project.find(R"("mainSource":"","mainSourceDocument":null,"configurations":[],)"
                         R"("platforms":[],)"),
            std::string::npos)
      << project;
  EXPECT_NE(project.find(R"("activeConfiguration":null})"), std::string::npos) << project;
}

TEST(Answers, TheServersAnswersAreRead) {
  TJsonSerializer s = Serializer();
  auto result = s.Deserialize<TInitializeResult>(ParseJson(
      R"({"capabilities":{"positionEncoding":"utf-8","textDocumentSync":1,"hoverProvider":true},)"
      R"("serverInfo":{"name":"quillstone"}})"));
  // Sync kind 1 means that each change carries the whole text, which is the form the change golden
  // has.
  EXPECT_EQ(result.Capabilities.TextDocumentSync, TTextDocumentSyncKind::Full);

  // The size of 5000000000 is above 4294967295, the most that 32 bits hold, so a narrower field
  // would not give it back. The null releaseNotesUrl is there to be read as an empty string.
  const std::string info =
      R"({"version":"6.2.1.0","releaseDate":"2025-03-01","releaseNotes":{"kind":"markdown","value":"# x"},)"
      R"("releaseNotesUrl":null,"downloadUrl":"https://u.example.com/S.exe","fileName":"S.exe",)"
      R"("fileSize":5000000000,"checksum":"ab"})";
  auto response = s.Deserialize<TUpdateCheckResponse>(ParseJson(
      R"({"appName":"Quillstone","currentVersion":"6.2.0.1027","minorUpdate":)" + info +
      R"(,"majorUpdate":null,"releaseNotesHtmlPath":"/u/ReleaseNotes.html","verifiedInstallerPath":null})"));
  TUpdateInfo update;
  update.FileName = "left over";
  ASSERT_TRUE(response.TryGetMinorUpdate(update));
  EXPECT_EQ(update.Version, "6.2.1.0");
  EXPECT_EQ(update.ReleaseNotesUrl, "");
  EXPECT_EQ(update.FileSize, 5000000000u);
  // At this point the record still holds the minor update with the file name S.exe. When there is
  // no major update the call returns false and also resets its argument, so data of one update
  // cannot be taken for the other's.
  EXPECT_FALSE(response.TryGetMajorUpdate(update));
  EXPECT_EQ(update.FileName, ""); // emptied
  EXPECT_EQ(response.ReleaseNotesHtmlPath, "/u/ReleaseNotes.html");
  EXPECT_FALSE(response.VerifiedInstallerPath);
}

// The server's own goldens of its symbol answers.
TEST(Answers, TheServersSymbolGoldensAreRead) {
  TJsonSerializer s = Serializer();
  for (const char *name : {"document_symbols_GeoShapes.json", "document_symbols_GeoNested.json",
                           "document_symbols_sample_shapes.json"}) {
    auto json = ParseJson(ReadFile(fs::path(QS_SERVER_GOLDEN_DIR) / name));
    auto symbols = s.Deserialize<std::vector<TSymbolInfo>>(json);
    // The sizes must agree before the loop indexes both sides by the same `i`.
    ASSERT_EQ(symbols.size(), json.size()) << name;
    for (size_t i = 0; i < symbols.size(); ++i) {
      EXPECT_EQ(symbols[i].Name, json[i]["name"]) << name;
      EXPECT_EQ(static_cast<int>(symbols[i].Kind), json[i]["kind"].get<int>()) << name;
      // The server may leave out "detail"; the record then holds an empty string, which is what
      // the fallback of value() stands for.
      EXPECT_EQ(symbols[i].Detail, json[i].value("detail", "")) << name;
    }
  }
  // Ranges come in with 1-based lines; children and each symbol's file with them.
  std::function<void(const TMergedDocumentSymbol &, const ordered_json &)> same =
      [&](const TMergedDocumentSymbol &symbol, const ordered_json &json) {
        EXPECT_EQ(symbol.Name, json["name"]);
        EXPECT_EQ(static_cast<int>(symbol.Kind), json["kind"].get<int>());
        EXPECT_EQ(symbol.Uri, json["uri"]);
        // Only lines are shifted by one; the character in the next check is compared as it stands.
        EXPECT_EQ(symbol.Range.Start.Line, json["range"]["start"]["line"].get<int>() + 1);
        EXPECT_EQ(symbol.Range.End.Character, json["range"]["end"]["character"].get<int>());
        EXPECT_EQ(symbol.SelectionRange.Start.Line,
                  json["selectionRange"]["start"]["line"].get<int>() + 1);
        // A symbol without children may lack the key, and that counts as an empty list. The
        // conditional makes a temporary copy, whose life the reference extends to the end of the
        // lambda, so the loop can use it.
        const ordered_json &children =
            json.contains("children") ? json["children"] : ordered_json::array();
        // Within the lambda a failed assertion leaves only the current call, not the whole test:
        // the comparison goes on with the next sibling. It still keeps the loop from indexing past
        // the shorter list.
        ASSERT_EQ(symbol.Children.size(), children.size()) << symbol.Name;
        for (size_t i = 0; i < children.size(); ++i)
          same(symbol.Children[i], children[i]);
      };
  // Counts top-level symbols that have children. Were there none in the goldens, the recursion in
  // `same` would never run and the test would pass without checking nesting.
  size_t with_children = 0;
  for (const char *name :
       {"merged_document_symbols_GeoShapes.json", "merged_document_symbols_GeoNested.json"}) {
    auto json = ParseJson(ReadFile(fs::path(QS_SERVER_GOLDEN_DIR) / name));
    auto symbols = s.Deserialize<std::vector<TMergedDocumentSymbol>>(json);
    ASSERT_EQ(symbols.size(), json.size()) << name;
    for (size_t i = 0; i < symbols.size(); ++i) {
      same(symbols[i], json[i]);
      with_children += symbols[i].Children.empty() ? 0 : 1;
    }
  }
  EXPECT_GT(with_children, 0u);
}

TEST(Protocols, TheTwentySevenMessageTypesAreRegisteredInOrder) {
  std::vector<std::string> methods;
  // Registration calls back with one type at a time, and the method names are kept in the order of
  // those calls. Comparing the whole list catches a missing, extra, doubled or moved type, so a
  // new message needs an entry here at its position.
  messages::TLanguageServerProtocols().RegisterProtocols(
      [&](corvane::jsonrpc::TRequestOrNotificationClass type) {
        methods.emplace_back(type->Method());
      });
  EXPECT_EQ(methods, (std::vector<std::string>{
                         "initialize",
                         "initialized",
                         "shutdown",
                         "exit",
                         "$/cancelRequest",
                         "textDocument/documentSymbol",
                         "corvane/textDocument/mergedDocumentSymbol",
                         "workspace/symbol",
                         "textDocument/hover",
                         "textDocument/definition",
                         "textDocument/typeDefinition",
                         "corvane/textDocument/base",
                         "corvane/textDocument/derivedSymbols",
                         "textDocument/implementation",
                         "corvane/textDocument/containingDeclaration",
                         "corvane/workspace/didOpenProjectGroup",
                         "corvane/workspace/didCloseProjectGroup",
                         "corvane/workspace/didChangeActiveProject",
                         "corvane/workspace/didChangeProject",
                         "textDocument/didOpen",
                         "textDocument/didClose",
                         "textDocument/didChange",
                         "corvane/update/check",
                         "corvane/update/download",
                         "textDocument/prepareTypeHierarchy",
                         "typeHierarchy/supertypes",
                         "typeHierarchy/subtypes",
                     }));
  auto initialize = MessageType<TInitializeRequestType>();
  EXPECT_TRUE(initialize->IsRequest());
  // The addresses are compared, not the contents: TypeOf has to return the same descriptor object
  // for a type wherever it is called.
  EXPECT_EQ(initialize->ParamsType(), &TypeOf<TInitializeParams>());
  EXPECT_EQ(initialize->ResponseType(), &TypeOf<TInitializeResult>());
  EXPECT_EQ(initialize->ResponseErrorDataType(), &TypeOf<TInitializeError>());
  auto hover = MessageType<THoverRequestType>();
  // The answer is optional because a server replies null where there is nothing to show. A null
  // error data type means that the message declares none, unlike initialize above.
  EXPECT_EQ(hover->ResponseType(), &TypeOf<std::optional<THover>>());
  EXPECT_EQ(hover->ResponseErrorDataType(), nullptr);
  auto cancel = MessageType<TCancelRequestNotificationType>();
  EXPECT_TRUE(cancel->IsNotification());
  EXPECT_EQ(cancel->ParamsType(), &TypeOf<TCancelParams>());
}

} // namespace
} // namespace language_server_protocol::testing

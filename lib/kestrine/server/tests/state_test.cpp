// Documents and projects of a request, and the initialize handler.
#include <future>

#include <gtest/gtest.h>

#include "kestrine/server/server_state.h"

using namespace kestrine;
using namespace kestrine::server;

namespace {

// The initialize answer is built from these two values: the capabilities come back with
// positionEncoding added, and the version appears in serverInfo.
ServerSettings shipped_settings() {
  ServerSettings s;
  s.capabilities = json{{"textDocumentSync", 1}};
  s.version = "6.2.0.1027";
  return s;
}

// Dereferences the parse result unchecked, so it may be given only texts that parse as URLs.
TextDocumentIdentifier doc(std::string_view uri) {
  return TextDocumentIdentifier{*whatwg_url::Url::parse(uri)};
}

// Both the JSON and the params have to be readable here, since the result is dereferenced without
// a check; this helper is not for refusal cases.
InitializeParams params(const char *text) { return *read_initialize_params(json::parse(text)); }

// All three parse as URLs and fail only at the step to a file path: an opaque scheme, a scheme
// other than file, and a file URL with a foreign host. The two lookups word the same failure
// differently, so each text is compared in full.
TEST(DocumentsOfARequest, UrisWithoutAPathAreNamedInTheError) {
  ServerState state(shipped_settings());
  struct Case {
    const char *uri;
    const char *url_error;
  } cases[] = {
      {"untitled:Untitled-1", "Failed to convert url to file path: `untitled:Untitled-1`"},
      {"http://example.com/a.pas",
       "Failed to convert url to file path: `http://example.com/a.pas`"},
      {"file://server/share/a.pas",
       "Failed to convert url to file path: `file://server/share/a.pas`"},
  };
  for (const auto &c : cases) {
    auto url = *whatwg_url::Url::parse(c.uri);
    EXPECT_EQ(state.file_id_for_uri(url).error().display(), c.url_error);
    EXPECT_EQ(state.file_id_for_owned_uri(url).error().display(),
              std::string("Failed to convert uri to file path. `") + c.uri + "`");
  }
  // A refused URI must leave no entry, or a later lookup could find a file id that was never given
  // out.
  EXPECT_TRUE(state.uri_files.empty());
}

TEST(DocumentsOfARequest, EachUriTextIsOneCacheEntryOfTheSameFile) {
  ServerState state(shipped_settings());
  // The blank of the second URI is percent-encoded while parsing, so it serializes like the first.
  // In the third, the host localhost is dropped, but %55 stays as written and only becomes U when
  // the path is decoded. That gives two texts, hence two cache entries, and one file.
  auto a = state.file_id_for_uri(*whatwg_url::Url::parse("file:///tmp/qs%20server/Unit1.pas"));
  auto b = state.file_id_for_uri(*whatwg_url::Url::parse("file:///tmp/qs server/Unit1.pas"));
  auto c = state.file_id_for_uri(
      *whatwg_url::Url::parse("file://localhost/tmp/qs%20server/%55nit1.pas"));
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, *c);
  EXPECT_EQ(state.uri_files.size(), 2u); // the first two have one serialization
  // The text was seen before, so this lookup has to give the same id again.
  EXPECT_EQ(*state.file_id_for_uri(*whatwg_url::Url::parse("file:///tmp/qs%20server/Unit1.pas")),
            *a);
}

// Nothing was loaded or opened in this state, so the document belongs to no project and there is
// no active one to fall back on; the error names the second lack.
TEST(DocumentsOfARequest, NoProjectAndNoActiveProject) {
  ServerState state(shipped_settings());
  EXPECT_EQ(state.project_file_for_uri(doc("file:///tmp/Unit1.pas")).error().display(),
            "No active project.");
}

TEST(DocumentsOfARequest, AFailedRequestLeavesNoSnapshotBehind) {
  ServerState state(shipped_settings());
  // The failing call comes first on purpose: its early return is the path on which a snapshot
  // could be left alive.
  ASSERT_FALSE(state.project_file_for_uri(doc("file:///tmp/Unit1.pas")).has_value());
  // A write waits for every snapshot; with none left it returns at once.
  auto write = std::async(std::launch::async,
                          [&] { state.analysis_host().db().set_open_files(db::OpenFiles{}); });
  EXPECT_EQ(write.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// UTF-8 is taken whenever the client offers it, even behind utf-16 in its list. The offer must
// match letter for letter, so "UTF-8" does not count, and a missing list or a missing general part
// gives utf-16.
TEST(Initialize, PositionEncodingByExactOffer) {
  struct Case {
    const char *params;
    const char *encoding;
  } cases[] = {
      {R"({"capabilities":{"general":{"positionEncodings":["utf-16","utf-8"]}}})", "utf-8"},
      {R"({"capabilities":{"general":{"positionEncodings":["UTF-8"]}}})", "utf-16"},
      {R"({"capabilities":{"general":{}}})", "utf-16"},
      {R"({"capabilities":{}})", "utf-16"},
  };
  for (const auto &c : cases) {
    ServerState state(shipped_settings());
    json result = state.initialize(params(c.params));
    EXPECT_EQ(result["capabilities"]["positionEncoding"], c.encoding) << c.params;
    // The answer and the state must agree, since a client would otherwise count columns in one
    // unit and the server in the other.
    EXPECT_EQ(state.position_encoding() == PositionEncoding::Utf8,
              std::string(c.encoding) == "utf-8");
  }
}

// Compares the whole dumped answer, so an added, missing or reordered member fails the test. The
// client's own name is kept in the state and not echoed.
TEST(Initialize, AnswersExactlyTheShippedCapabilitiesAndWhoItIs) {
  ServerState state(shipped_settings());
  json result = state.initialize(
      params(R"({"capabilities":{},"clientInfo":{"name":"Neovim","version":"0.7.2"}})"));
  EXPECT_EQ(result.dump(), R"({"capabilities":{"positionEncoding":"utf-16","textDocumentSync":1},)"
                           R"("serverInfo":{"name":"Quillstone","version":"6.2.0.1027"}})");
  EXPECT_EQ(state.client_info->name, "Neovim");
}

TEST(Initialize, ToolchainFallbacksAndAnEnvironmentLogNamingOnlyVariables) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  {
    ServerState state(shipped_settings());
    // Four initializations on one state, each for another outcome: a toolchain kind that is not
    // supported, a version text that does not parse, options of the wrong shape, and a trace
    // value. The first three send no trace, which leaves it Off.
    state.initialize(params(
        R"({"capabilities":{},"initializationOptions":{"toolchain":{"kind":"fpc","version":"11"},
                                "envVars":{"BDS":"/opt/secret-value"}}})"));
    state.initialize(params(
        R"({"capabilities":{},"initializationOptions":{"toolchain":{"kind":"delphi","version":"12.0"}}})"));
    state.initialize(params(R"({"capabilities":{},"initializationOptions":[1]})"));
    EXPECT_EQ(*state.trace, TraceValue::Off);
    state.initialize(params(R"({"capabilities":{},"trace":"verbose"})"));
    EXPECT_EQ(*state.trace, TraceValue::Verbose);
  }
  set_log_sink(nullptr);
  // Each text is expected exactly once over the four calls, so a call without a toolchain must not
  // report a fallback.
  EXPECT_EQ(sink->count_containing("Unsupported toolchain kind: Fpc. Fallback to Delphi 12."), 1u);
  EXPECT_EQ(
      sink->count_containing("Failed to parse Delphi version string: 12.0. Fallback to Delphi 12."),
      1u);
  EXPECT_EQ(sink->count_containing("1 variables: [BDS]"), 1u);
  // Environment values can hold private data, so the log may name BDS but not show what it is set
  // to. Only records of the server's own target are checked.
  for (const auto &r : sink->records()) {
    if (r.target == kServerLogTarget) {
      EXPECT_EQ(r.message.find("secret-value"), std::string::npos) << r.message;
    }
  }
  EXPECT_EQ(sink->count_containing("Initialization options are not read"), 1u);
}

TEST(Initialize, ASecondInitializeStartsFromACleanState) {
  ServerState state(shipped_settings());
  state.initialize(params(R"({"capabilities":{"general":{"positionEncodings":["utf-8"]}}})"));
  ASSERT_TRUE(state.file_id_for_uri(*whatwg_url::Url::parse("file:///tmp/Unit1.pas")).has_value());
  // A made-up id with no project behind it; it only has to be set, so that the second initialize
  // has something to clear.
  state.active_project = types::ProjectId::from_u32(3);
  // Offers no encoding, so Utf16 below shows that the Utf8 of the first call was not carried over.
  state.initialize(params(R"({"capabilities":{}})"));
  EXPECT_TRUE(state.uri_files.empty());
  EXPECT_FALSE(state.active_project);
  EXPECT_EQ(state.position_encoding(), PositionEncoding::Utf16);
  EXPECT_FALSE(state.client_info.has_value());
}

// Versions with a point are known with and without it, so "10.4" and "104" are one. The match is
// whole and exact: "1" is no prefix match, "xe7" fails by case, and "12.0" is not taken for "12".
TEST(CompilerNames, ShortNamesAndIdeIdentifiersAsClientsSendThem) {
  using V = env::CompilerVersion;
  struct Case {
    const char *text;
    std::optional<V> version;
  } cases[] = {
      {"12", V::Delphi12},     {"10", V::Delphi10},        {"10.4", V::Delphi104},
      {"104", V::Delphi104},   {"10.1", V::Delphi101},     {"101", V::Delphi101},
      {"10.3", V::Delphi103},  {"103", V::Delphi103},      {"XE7", V::DelphiXE7},
      {"2010", V::Delphi2010}, {"13", V::Delphi13},        {"xe7", std::nullopt},
      {"12.0", std::nullopt},  {"Delphi12", std::nullopt}, {"1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(compiler_from_short_name(c.text), c.version) << c.text;
}

// Delphi104 differs from the fallback, Delphi 12, so the option shows that the text was really
// understood. The absence of the log text confirms that no fallback ran.
TEST(Initialize, TheExtensionsVersionIdentifierIsUnderstood) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  ServerState state(shipped_settings());
  state.initialize(params(
      R"({"capabilities":{},"initializationOptions":{"toolchain":{"kind":"delphi","version":"104"}}})"));
  set_log_sink(nullptr);
  EXPECT_EQ(state.analysis_host().db().env_options().compiler_version,
            env::CompilerVersion::Delphi104);
  EXPECT_EQ(sink->count_containing("Failed to parse Delphi version string"), 0u);
}

} // namespace

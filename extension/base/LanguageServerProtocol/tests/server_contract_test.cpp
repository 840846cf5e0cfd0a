// The contract with the server, checked against the server's own code: its readers accept
// every golden the extension writes and read the values meant, the extension reads what
// the server's update writers produce, and both sides convert paths and URIs alike.
#include <gtest/gtest.h>

#include "golden_records.h"
#include "kestrine/server/convert.h"
#include "kestrine/server/lsp_records.h"
#include "kestrine/server/protocol/initialization_records.h"
#include "kestrine/server/protocol/workspace_notifications.h"
#include "kestrine/server/workspace/open_documents.h"
#include "quillstone/server/update_records.h"
#include "uri_cases.h"

namespace language_server_protocol::testing {
namespace {

namespace server = kestrine::server;
namespace protocol = kestrine::server::protocol;
using corvane::json::serialization::ParseJson;
using corvane::json::serialization::TJsonNamingMode;
using corvane::json::serialization::TJsonSerializer;
using SJson = server::json_read::json;

// Parses the golden with the server's JSON type, which its readers take. The bytes are the ones
// that the golden test holds the extension's writer to, so both sides are tied to the same text.
SJson Golden(const std::string &file) { return SJson::parse(ReadGolden(file)); }

TEST(ServerContract, TheHandshakeIsReadWithItsToolchainAndEnvironment) {
  auto params = server::read_initialize_params(Golden("initialize_params.json"));
  // The readers return either a record or an error. Asserting first keeps the accesses below from
  // touching a result that holds no record, and prints the server's own reason for the refusal.
  ASSERT_TRUE(params) << params.error();
  ASSERT_TRUE(params->client_info);
  EXPECT_EQ(params->client_info->name, "Quillstone - Tessaly");
  EXPECT_EQ(params->client_info->version, "6.2.0.1027");
  EXPECT_TRUE(server::offers_utf8_positions(params->capabilities));
  ASSERT_TRUE(params->initialization_options);
  // Reading takes two steps: the first reader hands on the initialization options as they came,
  // and this second one interprets them. Both have to accept the golden for the handshake to work.
  auto options = protocol::read_initialization_options(*params->initialization_options);
  ASSERT_TRUE(options) << options.error();
  ASSERT_TRUE(options->toolchain);
  EXPECT_EQ(options->toolchain->kind, protocol::ToolchainKind::Delphi);
  EXPECT_EQ(options->toolchain->version, "12");
  EXPECT_EQ(options->toolchain->arch, protocol::ToolchainArch::X64);
  EXPECT_EQ(options->toolchain->reg_key, "Software\\Embarcadero\\BDS\\23.0");
  ASSERT_TRUE(options->env_vars);
  EXPECT_EQ(*options->env_vars, (protocol::TextMap{{"PATH", "C:\\x"}, {"BDS", "C:\\y"}}));
}

TEST(ServerContract, TheWorkspaceNotificationsAreRead) {
  auto open = protocol::read_did_open_project_group_params(Golden("did_open_project_group.json"));
  ASSERT_TRUE(open) << open.error();
  const auto &group = open->project_group;
  EXPECT_EQ(group.name, "Sample");
  // The server's spelling of the URI is compared with the one the extension makes from the same
  // path, so a difference in escaping would show here.
  EXPECT_EQ(group.uri.href(), FilePathToUri(kGroupPath));
  // Both projects are taken by index below, so their number is asserted first.
  ASSERT_EQ(group.projects.size(), 2u);
  const auto &core = group.projects[0];
  EXPECT_EQ(core.name, "AcmeCore");
  EXPECT_FALSE(core.main_source); // "" is no main source
  EXPECT_FALSE(core.main_source_document);
  EXPECT_FALSE(core.active_configuration);
  const auto &app = group.projects[1];
  EXPECT_EQ(app.main_source->href(), FilePathToUri("/home/u/Sample/SampleApp.dpr"));
  ASSERT_TRUE(app.main_source_document);
  EXPECT_EQ(app.main_source_document->version, kLateVersion); // kept past 2^31
  EXPECT_EQ(app.configurations, (std::vector<std::string>{"Debug", "Release"}));
  EXPECT_EQ(app.current_platform, "Win64");
  ASSERT_TRUE(app.active_configuration);
  EXPECT_EQ(app.active_configuration->platform, "Win64");
  // The defines stay one string; the semicolon does not split them into several values.
  EXPECT_EQ(*app.active_configuration->properties,
            (protocol::TextMap{{"DCC_Define", "DEBUG;ONLY64"}}));
  EXPECT_TRUE(group.dependencies.empty());
  ASSERT_TRUE(open->active_project);
  // The active project is sent as a record of its own and belongs to the group through its URI,
  // here that of the second project.
  EXPECT_EQ(open->active_project->uri.href(), app.uri.href());

  auto close =
      protocol::read_did_close_project_group_params(Golden("did_close_project_group.json"));
  ASSERT_TRUE(close) << close.error();
  EXPECT_EQ(close->project_group.uri.href(), FilePathToUri(kGroupPath));
  auto active =
      protocol::read_did_change_active_project_params(Golden("did_change_active_project.json"));
  ASSERT_TRUE(active) << active.error();
  EXPECT_EQ(active->project.uri.href(), FilePathToUri("/home/u/Sample/AcmeCore.dproj"));
}

TEST(ServerContract, TheTextDocumentNotificationsAreRead) {
  auto open = server::read_did_open_text_document_params(Golden("did_open_text_document.json"));
  ASSERT_TRUE(open) << open.error();
  // The path makes a full round: the extension turned it into a URI when writing, and the server's
  // conversion must lead back to the same path.
  EXPECT_EQ(open->text_document.uri.to_file_path(), kUnitPath);
  EXPECT_EQ(open->text_document.language_id, "pascal");
  EXPECT_EQ(open->text_document.version, kLateVersion);
  // The expected text comes from the record behind the golden, not from a literal. That shows the
  // JSON escapes are undone exactly and lets the sample text change in one place.
  EXPECT_EQ(open->text_document.text, DidOpenTextDocument().TextDocument.Text);

  auto change =
      server::read_did_change_text_document_params(Golden("did_change_text_document.json"));
  ASSERT_TRUE(change) << change.error();
  // The change carries the version after the one the document was opened with.
  EXPECT_EQ(change->text_document.version, kLateVersion + 1);
  ASSERT_EQ(change->content_changes.size(), 1u);
  // The extension writes null for both members and the server must read them as absent, because a
  // change without a range replaces the whole text.
  EXPECT_FALSE(change->content_changes[0].range);
  EXPECT_FALSE(change->content_changes[0].range_length);
  EXPECT_EQ(change->content_changes[0].text, DidChangeTextDocument().ContentChanges[0].Text);

  auto close = server::read_did_close_text_document_params(Golden("did_close_text_document.json"));
  ASSERT_TRUE(close) << close.error();
  EXPECT_EQ(close->text_document.uri.to_file_path(), kUnitPath);

  // Line 1 of the extension is line 0 of the server.
  auto position = server::read_text_document_position_params(Golden("text_document_position.json"));
  ASSERT_TRUE(position) << position.error();
  EXPECT_EQ(position->position.line, 0u);
  EXPECT_EQ(position->position.character, 0u);
}

TEST(ServerContract, TheUpdateRequestsAreRead) {
  auto check =
      quillstone::server::read_update_check_request_params(Golden("update_check_request.json"));
  ASSERT_TRUE(check) << check.error();
  // The mode crosses as a bare number, so the two enumerations, declared separately on each side,
  // must agree on the value of Manual. Reordering either one breaks this check.
  EXPECT_EQ(check->mode, quillstone::update::UpdateCheckMode::Manual);
  EXPECT_FALSE(check->auto_download);
  auto download =
      quillstone::server::read_update_download_params(Golden("update_download_params.json"));
  ASSERT_TRUE(download) << download.error();
  EXPECT_FALSE(download->update.release_notes_url); // "" is read as none
  EXPECT_EQ(download->update.file_size, 1048576u);
  EXPECT_EQ(download->update.checksum, std::string(64, 'a'));
  // Taken from the sample record, so the expectation follows the golden when its directory
  // changes.
  EXPECT_EQ(download->updates_dir, UpdateDownload().UpdatesDir);
}

TEST(ServerContract, WhatTheServerAnswersOnUpdatesIsRead) {
  // The fields are given by position, so their order must match the server's struct. The size, 5
  // shifted left by 32, is 21474836480; its low 32 bits are all zero, so a cut to 32 bits would
  // read as 0 and be noticed.
  quillstone::update::UpdateInfo info{"6.2.1.0",
                                      "2025-03-01",
                                      std::string("# Notes"),
                                      std::nullopt,
                                      "https://updates.example.com/Setup.exe",
                                      "Setup.exe",
                                      uint64_t{5} << 32,
                                      std::string(64, 'b')};
  quillstone::update::UpdateCheckResponse response{
      "Quillstone", "6.2.0.1027", info, std::nullopt, "/u/ReleaseNotes.html", std::nullopt};
  auto written = quillstone::server::write_update_check_response(response);
  ASSERT_TRUE(written) << written.error();
  TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
  // The two sides use different JSON types, so the answer crosses as text, as it does between the
  // processes: dumped by the server's type and parsed again by the extension's.
  auto read = s.Deserialize<TUpdateCheckResponse>(ParseJson(written->dump()));
  EXPECT_EQ(read.AppName, "Quillstone");
  EXPECT_EQ(read.CurrentVersion, "6.2.0.1027");
  TUpdateInfo minor;
  ASSERT_TRUE(read.TryGetMinorUpdate(minor));
  EXPECT_EQ(minor.Version, "6.2.1.0");
  EXPECT_EQ(minor.ReleaseDate, "2025-03-01");
  // The server has no URL here, and the extension represents that as an empty string, not as an
  // optional.
  EXPECT_EQ(minor.ReleaseNotesUrl, "");
  EXPECT_EQ(minor.DownloadUrl, "https://updates.example.com/Setup.exe");
  EXPECT_EQ(minor.FileName, "Setup.exe");
  EXPECT_EQ(minor.FileSize, uint64_t{5} << 32);
  EXPECT_EQ(minor.Checksum, std::string(64, 'b'));
  // This call empties `minor` when there is no major update, so the checks on the minor update
  // have to come before it.
  EXPECT_FALSE(read.TryGetMajorUpdate(minor));
  EXPECT_EQ(read.ReleaseNotesHtmlPath, "/u/ReleaseNotes.html");
  EXPECT_FALSE(read.VerifiedInstallerPath);

  // What the client sends back for a download is what the server made.
  auto back = s.Deserialize<TUpdateInfo>(ParseJson(info.to_json().dump()));
  TUpdateDownloadParams params{"/u", back};
  auto download =
      quillstone::server::read_update_download_params(SJson::parse(s.Serialize(params)));
  ASSERT_TRUE(download) << download.error();
  info.release_notes.reset(); // the extension does not carry the notes
  // Equality covers all remaining fields at once. The missing notes URL survives because the
  // extension turns it into "" and the server reads "" as none again.
  EXPECT_EQ(download->update, info);
}

TEST(ServerContract, PathsAndUrisConvertAsTheServerConvertsThem) {
  // Each case is checked in both directions: the two sides must make the same URI from the path,
  // and then agree on the path they read from the case's URI.
  for (const UriRoundTrip &c : UriRoundTrips()) {
    auto uri = server::convert::file_uri_from_path(c.path);
    ASSERT_TRUE(uri) << c.path;
    EXPECT_EQ(FilePathToUri(c.path), uri->href()) << c.path;
    // The URI is wrapped in a minimal document identifier so that it passes through the server's
    // own record reader, as a URI in a message would.
    auto read = server::read_text_document_identifier(SJson{{"uri", c.uri}});
    ASSERT_TRUE(read) << read.error();
    std::optional<std::string> path = read->uri.to_file_path();
    // For cases marked otherwise the server finds no file path in the URI. Only that is checked
    // then; the extension's result is not compared.
    if (c.server_reads_path)
      EXPECT_EQ(UriToFilePath(c.uri), path) << c.uri;
    else
      EXPECT_FALSE(path) << c.uri;
  }
  for (const UriToPath &c : UrisToPaths()) {
    // Here the reader may refuse the URI outright. A refusal and a URI without a file path both
    // become "no path", which has to match the empty string that the extension returns in either
    // case.
    auto read = server::read_text_document_identifier(SJson{{"uri", c.uri}});
    std::optional<std::string> path = read ? read->uri.to_file_path() : std::nullopt;
    EXPECT_EQ(UriToFilePath(c.uri), path.value_or("")) << c.uri;
  }
  // A file URI needs an absolute path, so the server makes none from a relative one. The second
  // path shows that a backslash inside it does not make it count as absolute.
  for (const char *relative : {"a.pas", "Source\\a.pas"})
    EXPECT_FALSE(server::convert::file_uri_from_path(relative)) << relative;
}

} // namespace
} // namespace language_server_protocol::testing

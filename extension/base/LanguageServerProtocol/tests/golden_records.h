// The records behind the goldens in tests/golden: what the extension sends, as it sends
// it. The client's tests compare their JSON with the files; the contract tests hand the
// files to the server's readers.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/json/serializer.h"
#include "language_server_protocol/messages/initialize_records.h"
#include "language_server_protocol/messages/notification_params.h"
#include "language_server_protocol/messages/request_params.h"
#include "language_server_protocol/messages/update_records.h"
#include "language_server_protocol/uri.h"

namespace language_server_protocol::testing {

using namespace language_server_protocol::messages;

/// A document version past 2^31: the buffer's time in Unix seconds after 2038.
inline constexpr int64_t kLateVersion = (int64_t{1} << 31) + 1734;

inline const std::string kGroupPath = "/home/u/Sample/Sample.groupproj";
// The space in the file name is deliberate test data: in a file URI it has to appear as %20.
inline const std::string kUnitPath = "/home/u/Sample/Source/Acme Shapes.pas";

// The client's handshake test compares these values with initialize_params.json, so a change here
// needs the same change in that file. The backslashes also exercise JSON escaping.
inline TInitializeParams InitializeParams() {
  TInitializeParams p;
  p.ClientInfo = TClientInfo{"Quillstone - Tessaly", "6.2.0.1027"};
  p.InitializationOptions.Toolchain =
      TToolchainOptions{"delphi", "12", "x64", "Software\\Embarcadero\\BDS\\23.0"};
  p.InitializationOptions.EnvironmentVariables = {{"PATH", "C:\\x"}, {"BDS", "C:\\y"}};
  return p;
}

// Gives the defaults that both sample projects share; DidOpenProjectGroup then overrides what
// differs.
inline TProjectInfo ProjectInfo(const std::string &name, const std::string &main_source) {
  TProjectInfo p;
  p.Name = name;
  p.Uri = FilePathToUri("/home/u/Sample/" + name + ".dproj");
  p.Personality = "Delphi.Personality.12";
  p.ProjectGuid = "{8B4F0D2E-61C7-4A9B-9E35-D7A2C0F18B64}";
  p.ProjectType = "Application";
  p.ApplicationType = "Application";
  // An unknown main source stays an empty string. Without this case the result would be the URI of
  // the folder /home/u/Sample/, which looks like a real value.
  p.MainSource = main_source.empty() ? "" : FilePathToUri("/home/u/Sample/" + main_source);
  p.Configurations = {"Debug", "Release"};
  p.Platforms = {"Win32", "Win64"};
  p.CurrentConfig = "Debug";
  p.CurrentPlatform = "Win64";
  return p;
}

inline TDidOpenProjectGroupParams DidOpenProjectGroup() {
  TDidOpenProjectGroupParams p;
  p.ProjectGroup.Name = "Sample";
  p.ProjectGroup.Uri = FilePathToUri(kGroupPath);
  TProjectInfo app = ProjectInfo("SampleApp", "SampleApp.dpr");
  // The document reuses the project's MainSource as its URI, so both name the same file. The
  // version does not fit in 32 signed bits, so a reader that narrows it would change it.
  app.MainSourceDocument = TTextDocumentItem{app.MainSource, "pascal", kLateVersion,
                                             "program SampleApp;\r\nbegin\r\nend.\r\n"};
  app.ActiveConfiguration =
      TBuildConfigurationInfo{"Debug", "Win64", {{"DCC_Define", "DEBUG;ONLY64"}}};
  // Covers the sparse case: no main source, no document and no active configuration.
  TProjectInfo core = ProjectInfo("AcmeCore", ""); // no main source known
  core.ProjectType = "Package";
  core.ApplicationType = "Package";
  core.Platforms = {"Win32"};
  // Changed together with Platforms: the default "Win64" would otherwise name a platform missing
  // from the list.
  core.CurrentPlatform = "Win32";
  // The projects are copied here, so later changes to core or app would not reach the group. The
  // active project stands second, so a reader that simply takes the first one is noticed.
  p.ProjectGroup.Projects = {core, app};
  p.ActiveProject = TProjectIdentifier::Create(app.Uri);
  return p;
}

// The text holds Windows line ends and a letter outside ASCII, which takes two bytes in UTF-8, so
// its byte length and character count differ.
inline TDidOpenTextDocumentParams DidOpenTextDocument() {
  return {TTextDocumentItem{FilePathToUri(kUnitPath), "pascal", kLateVersion,
                            "unit Acme;\r\ninterface\r\n/// é\r\nimplementation\r\nend.\r\n"}};
}

inline TDidChangeTextDocumentParams DidChangeTextDocument() {
  TDidChangeTextDocumentParams p;
  p.TextDocument =
      TVersionedTextDocumentIdentifier::Create(FilePathToUri(kUnitPath), kLateVersion + 1);
  // No range is set, which in the protocol means that the text replaces the whole document.
  TTextDocumentContentChangeEvent whole;
  whole.Text = "unit Acme;\ninterface\nimplementation\nend.\n";
  p.ContentChanges = {whole};
  return p;
}

inline TUpdateDownloadParams UpdateDownload() {
  TUpdateDownloadParams p;
  p.UpdatesDir = "/home/u/.local/share/Corvane/Quillstone/6.0/Updates";
  // The values are matched to members by position. Several neighbours are strings, so reordering
  // the record's members could shift them without a compile error.
  p.Update = {
      "6.2.1.0", "2025-03-01",        "", "https://updates.example.com/Setup.exe", "Setup.exe",
      1048576,   std::string(64, 'a')};
  return p;
}

/// The text of the golden `file` (the tests run in the library's folder).
inline std::string ReadGolden(const std::string &file) {
  // A missing file gives an empty string; the handshake test then fails when it parses that as
  // JSON.
  std::ifstream in("tests/golden/" + file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// One golden: its file under tests/golden and the JSON the extension writes for it.
struct Golden {
  std::string file;
  std::function<std::string(corvane::json::serialization::TJsonSerializer &)> write;
};

// The record is captured by value, so the Golden can outlive the argument. The std::function hides
// the record's type, which lets different records share one vector.
template <class T> Golden MakeGolden(std::string file, T value) {
  return {std::move(file),
          [value](corvane::json::serialization::TJsonSerializer &s) { return s.Serialize(value); }};
}

// The records are built anew on each call. An entry added here needs a file of the same name under
// tests/golden.
inline std::vector<Golden> Goldens() {
  return {
      MakeGolden("initialize_params.json", InitializeParams()),
      MakeGolden("did_open_project_group.json", DidOpenProjectGroup()),
      MakeGolden("did_close_project_group.json",
                 TDidCloseProjectGroupParams{{FilePathToUri(kGroupPath)}}),
      MakeGolden("did_change_active_project.json",
                 TDidActivateProjectParams{
                     TProjectIdentifier::Create(FilePathToUri("/home/u/Sample/AcmeCore.dproj"))}),
      MakeGolden("did_open_text_document.json", DidOpenTextDocument()),
      MakeGolden("did_change_text_document.json", DidChangeTextDocument()),
      MakeGolden(
          "did_close_text_document.json",
          TDidCloseTextDocumentParams{TTextDocumentIdentifier::Create(FilePathToUri(kUnitPath))}),
      MakeGolden(
          "text_document_position.json",
          TTextDocumentPositionParams{TTextDocumentIdentifier::Create(FilePathToUri(kUnitPath)),
                                      TPosition::Create(1, 0)}),
      MakeGolden("cancel_params.json", TCancelParams{"7"}),
      MakeGolden("update_check_request.json",
                 TUpdateCheckRequestParams{TUpdateCheckMode::Manual, false,
                                           "/home/u/.local/share/Corvane/Quillstone/6.0/Updates"}),
      MakeGolden("update_download_params.json", UpdateDownload()),
  };
}

} // namespace language_server_protocol::testing

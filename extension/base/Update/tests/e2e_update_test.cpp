// The update manager against the real `quillstone server`, started through the
// extension's language client with an update settings file that points it at a loopback
// update service: a manual check shows the offer, Download ends with the verified
// installer inside the updates folder, and after a server restart a download follows a
// new check of the new server.
#include <cstdlib>
#include <fstream>

#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "corvane/update/update_texts.h"
#include "language_server_protocol/client/server_launcher.h"
#include "update_fakes.h"
#include "update_server_fixture.h"

namespace corvane::update::testing {
namespace {

namespace fixture = quillstone::update::testing;
namespace lsp = language_server_protocol;
using lsp::client::TLanguageClient;
using lsp::client::TLanguageServerLauncher;

class UpdateEndToEnd : public ::testing::Test {
protected:
  UpdateEndToEnd() {
    threading::SetMainThread(&main);
    const auto &s = server.settings();
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    settings["serviceUrl"] = s.service_url;
    settings["caFile"] = *s.extra_ca_file;
    settings["signingPublicKey"] = s.secrets.signing_public_key;
    std::ofstream(settings_file) << settings.dump();
  }
  ~UpdateEndToEnd() override {
    manager.reset();
    StopServer();
    EXPECT_TRUE(JoinTaskThreads(main));
    threading::SetMainThread(nullptr);
  }

  // A new server and a new manager on its client, as the extension makes them.
  void StartServer() {
    ::setenv("QUILLSTONE_UPDATE_SETTINGS", settings_file.c_str(), 1);
    client = launcher.Launch({QS_QUILLSTONE, "server"});
    ::unsetenv("QUILLSTONE_UPDATE_SETTINGS");
    client->StartListening();
    lsp::messages::TInitializeParams params;
    params.ClientInfo = lsp::messages::TClientInfo{"Quillstone - Tessaly", "6.1.0.0"};
    const char *path = std::getenv("PATH");
    params.InitializationOptions.EnvironmentVariables = {{"PATH", path ? path : "/usr/bin"}};
    client->Initialize(params, {});
    client->Initialized();
    service = std::make_unique<TUpdateService>(client->Connection());
    manager = std::make_unique<TUpdateManager>(
        *service, ui,
        TUpdateManagerSetup{.UpdatesDir = updates.string(),
                            .ScheduleFile = (dir.path() / "UpdateSchedule.ini").string(),
                            .Timer = std::make_unique<FakeTimer>(),
                            .OpenFolder = [this](const std::string &f) { opened.push_back(f); }});
    manager->ApplyOptions({.AutoCheck = true, .AutoDownload = false});
  }
  // A server restart frees the manager and its windows first.
  void StopServer() {
    manager.reset();
    service.reset();
    if (!client)
      return;
    client->Shutdown();
    client->Exit();
    client.reset();
  }

  // A manual check of the current server; the window shows its answer.
  const TUpdateCheckResponse &CheckAndShow() {
    size_t shown = ui.record.shown.size();
    manager->CheckNow();
    EXPECT_TRUE(main.Serve());
    EXPECT_EQ(ui.record.shown.size(), shown + 1)
        << "messages: " << ui.record.messages.size()
        << (ui.record.messages.empty() ? std::string() : " " + ui.record.messages.back());
    static const TUpdateCheckResponse none;
    return ui.record.shown.size() > shown ? ui.record.shown.back() : none;
  }

  // Download chosen in the window; waits for its end.
  std::string DownloadEnd() {
    ui.update_window->Close(TUpdateAction::Download);
    EXPECT_TRUE(main.Serve());
    return ui.record.download_ends.empty() ? "" : ui.record.download_ends.back();
  }

  CountingMainThread main;
  fixture::UpdateServer &server = fixture::update_server();
  ScratchDir dir;
  fs::path settings_file = dir.path() / "update.json";
  fs::path updates = dir.path() / "Corvane" / "Updates";
  jsonrpc::TPipeJsonRpcConnectionFactory factory;
  TLanguageServerLauncher launcher{&factory};
  std::unique_ptr<TLanguageClient> client;
  std::unique_ptr<TUpdateService> service;
  FakeUi ui;
  std::vector<std::string> opened;
  std::unique_ptr<TUpdateManager> manager;
};

TEST_F(UpdateEndToEnd, ManualCheckDownloadAndARestartThatNeedsANewCheck) {
  server.set_answer(200, fixture::answer(fixture::signed_offer(fixture::release_for(
                                             server, "Setup.exe", "6.2.0.0", "# 6.2\n\nFaster.")),
                                         "null"));
  StartServer();
  const TUpdateCheckResponse first = CheckAndShow();
  ASSERT_TRUE(first.MinorUpdate);
  EXPECT_EQ(UpdateAvailableMessage(first),
            "Quillstone - Tessaly 6.2.0.0 is available, you have " + first.CurrentVersion);
  EXPECT_FALSE(first.CurrentVersion.empty());
  ASSERT_TRUE(first.ReleaseNotesHtmlPath);
  EXPECT_EQ(*first.ReleaseNotesHtmlPath, (updates / "ReleaseNotes.html").string());
  EXPECT_TRUE(fs::exists(*first.ReleaseNotesHtmlPath));
  EXPECT_FALSE(first.VerifiedInstallerPath) << "a manual check downloads nothing";

  const std::string installer = (updates / "Setup.exe").string();
  EXPECT_EQ(DownloadEnd(), "completed " + installer);
  EXPECT_EQ(fs::file_size(installer), fixture::kInstallerBytes);
  EXPECT_EQ(ui.record.download_captions.back(), "Quillstone - Tessaly Update");
  ui.download_window->install(ui.download_window->installer);
  EXPECT_EQ(opened, std::vector<std::string>{updates.string()});

  // The restart: the manager and both windows go with the old server.
  EXPECT_EQ(ui.record.live_windows, 2);
  StopServer();
  EXPECT_EQ(ui.record.live_windows, 0);
  fs::remove(installer);
  StartServer();
  EXPECT_EQ(manager->UpdateWindow(), nullptr);
  EXPECT_EQ(manager->DownloadWindow(), nullptr);

  // The old answer's offer means nothing to the new server...
  auto stale = service->DownloadUpdate({updates.string(), *first.MinorUpdate}, {});
  EXPECT_TRUE(main.wait_until([&] { return stale->IsCompleted(); }, 20000));
  ASSERT_TRUE(stale->IsFaulted());
  EXPECT_NE(stale->GetException()->ToString().find("not offered by the last update check"),
            std::string::npos)
      << stale->GetException()->ToString();
  EXPECT_FALSE(fs::exists(installer));

  // ...so the download follows a check of its own.
  CheckAndShow();
  EXPECT_EQ(DownloadEnd(), "completed " + installer);
  EXPECT_EQ(fs::file_size(installer), fixture::kInstallerBytes);
}

} // namespace
} // namespace corvane::update::testing

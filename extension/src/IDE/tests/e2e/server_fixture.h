// The fake IDE over the real `quillstone server`: a project group from disk, the product
// client and its documentation provider, and the workspace synchronisation that keeps the
// server's documents equal to the fake IDE's buffers.
//
//   class MyTest : public ServerFixture {};
//   OpenGroup(SampleDir() / "Sample.groupproj");  StartServer();  StartSync();
//   auto *buffer = OpenUnit(SampleDir() / "Source" / "Acme.Geometry.Shapes.pas");
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "corvane/log/log.h"
#include "corvane/threading/thread_registry.h"
#include "fennick/testing/fake_ide.h"
#include "fennick/workspace_sync.h"
#include "group_tables.h"
#include "language_server_protocol/client/server_launcher.h"
#include "quillstone/client.h"
#include "quillstone/doc_provider.h"
#include "quillstone/workspace_host.h"
#include "support/log.h"

namespace quillstone::testing {

class ServerFixture : public ::testing::Test {
protected:
  ServerFixture() {
    kestrine::set_log_sink(sink);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Debug);
    dir = std::filesystem::temp_directory_path() /
          ("qs_ide_server_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const char *path = std::getenv("PATH");
    ide.environment_block = {{"PATH", path ? path : "/usr/bin"}};
  }
  ~ServerFixture() override {
    StopServer();
    EXPECT_TRUE(
        corvane::threading::ThreadRegistry::Instance().JoinAll(std::chrono::seconds(10)).empty());
    kestrine::set_log_sink(nullptr);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
    std::filesystem::remove_all(dir);
  }

  /// Without "..": the server answers canonical paths.
  static std::filesystem::path SampleDir() {
    return std::filesystem::weakly_canonical(QS_SAMPLE_DIR);
  }
  static std::filesystem::path SpringDir() {
    return std::filesystem::weakly_canonical(std::filesystem::path(QS_CORPUS_DIR) / "spring4d");
  }
  static std::string ReadAll(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  /// Opens the group in the fake IDE; a file that cannot be read fails the test.
  void OpenGroup(const std::filesystem::path &group_file) {
    std::vector<std::string> problems;
    ide.open_project_group(DescribeGroup(group_file.string(), problems));
    for (const std::string &problem : problems)
      ADD_FAILURE() << problem;
  }
  void StartServer() {
    auto launcher =
        std::make_shared<language_server_protocol::client::TLanguageServerLauncher>(&factory);
    client = std::make_unique<TQuillstoneClient>(
        launcher, TCommandLine{QS_QUILLSTONE, "server", "-v", "--log-file",
                               (dir / "server.log").string(), "--log-level", "info"});
    client->Start(workspace::CreateInitializeParams(ide));
    docs = std::make_shared<TDocProvider>(client.get());
  }
  /// Announces the group and the open units, and follows the buffers from then on.
  void StartSync() {
    sync = std::make_unique<fennick::workspace_sync::TWorkspaceSync>(
        *client->LanguageClient(), workspace::WorkspaceDescriber());
    registration = sync->Start();
  }
  /// Opens the unit with its text on disk in a buffer in front.
  fennick::testing::FakeSourceEditor *OpenUnit(const std::filesystem::path &unit) {
    auto *buffer = ide.open_file(unit.string(), ReadAll(unit));
    ide.set_top_view(&buffer->view());
    return buffer;
  }
  void StopServer() {
    if (registration)
      registration->Dispose();
    registration = nullptr;
    sync.reset();
    docs.reset();
    client.reset();
  }

  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  fennick::testing::FakeIde ide;
  std::filesystem::path dir;
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  std::unique_ptr<TQuillstoneClient> client;
  std::shared_ptr<IDocProvider> docs;
  std::unique_ptr<fennick::workspace_sync::TWorkspaceSync> sync;
  fennick::host::DisposableRef registration;
};

} // namespace quillstone::testing

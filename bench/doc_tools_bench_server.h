// The fake IDE over `quillstone server` for the documentation tools' benchmarks:
// Spring4D's Delphi 11 group opened, the product client started, the workspace
// synchronisation following the buffers.
//
//   bench::ServerSession session;
//   if (!session.Start(state)) return;                    // skips when the group is missing
//   auto *buffer = session.OpenUnit("Source/Base/Spring.ValueConverters.pas");
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "fennick/testing/fake_ide.h"
#include "fennick/workspace_sync.h"
#include "group_tables.h"
#include "language_server_protocol/client/server_launcher.h"
#include "language_server_protocol/uri.h"
#include "quillstone/client.h"
#include "quillstone/doc_provider.h"
#include "quillstone/workspace_host.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

inline std::string ReadAll(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ServerSession {
  ServerSession() {
    dir =
        std::filesystem::temp_directory_path() / ("qs_doc_tools_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  ~ServerSession() {
    if (registration)
      registration->Dispose();
    sync.reset();
    docs.reset();
    client.reset();
    std::filesystem::remove_all(dir);
  }

  static std::string GroupFile() {
    const char *env = std::getenv("QS_SPRING4D_GROUP");
    return env ? env : "/work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
  }
  /// The group's root folder joined with `relative`.
  static std::string Unit(const std::string &relative) {
    std::string group = GroupFile();
    return std::filesystem::weakly_canonical(group.substr(0, group.rfind("/Packages/")) + "/" +
                                             relative)
        .string();
  }

  /// Opens the group, starts the server and the synchronisation; false (the benchmark
  /// skipped) when the group cannot be described.
  bool Start(benchmark::State &state) {
    std::vector<std::string> problems;
    fennick::testing::ProjectGroupSpec spec =
        quillstone::testing::DescribeGroup(GroupFile(), problems);
    if (!problems.empty() || spec.projects.empty()) {
      state.SkipWithError(("cannot describe " + GroupFile()).c_str());
      return false;
    }
    ide.open_project_group(spec);
    auto launcher =
        std::make_shared<language_server_protocol::client::TLanguageServerLauncher>(&factory);
    client = std::make_unique<quillstone::TQuillstoneClient>(
        launcher, language_server_protocol::client::TCommandLine{QUILLSTONE_EXE, "server", "-v"});
    client->Start(quillstone::workspace::CreateInitializeParams(ide));
    docs = std::make_shared<quillstone::TDocProvider>(client.get());
    sync = std::make_unique<fennick::workspace_sync::TWorkspaceSync>(
        *client->LanguageClient(), quillstone::workspace::WorkspaceDescriber());
    registration = sync->Start();
    return true;
  }

  /// Opens the unit in a buffer in front and has the server parse it once.
  fennick::testing::FakeSourceEditor *OpenUnit(const std::string &relative) {
    std::string file = Unit(relative);
    auto *buffer = ide.open_file(file, ReadAll(file));
    ide.set_top_view(&buffer->view());
    docs->GetStructure({language_server_protocol::FilePathToUri(file)}, {})->GetResult();
    return buffer;
  }

  fennick::testing::FakeIde ide;
  std::filesystem::path dir;
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  std::unique_ptr<quillstone::TQuillstoneClient> client;
  std::shared_ptr<quillstone::IDocProvider> docs;
  std::unique_ptr<fennick::workspace_sync::TWorkspaceSync> sync;
  fennick::host::DisposableRef registration;
};

} // namespace bench

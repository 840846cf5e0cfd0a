// The two update requests the extension sends to the language server, which does the
// network work, verifies what it downloads and answers with file paths.
//
//   TUpdateService service(client->Connection());
//   auto task = service.CheckForUpdates({TUpdateCheckMode::Manual, true, updates_dir}, {});
//   task->GetResult().VerifiedInstallerPath;
//
// Tests give the manager a fake of `IUpdateService`.
#pragma once

#include <memory>

#include "corvane/jsonrpc/connection.h"
#include "corvane/threading/task.h"
#include "language_server_protocol/messages/update_records.h"

namespace corvane::update {

using language_server_protocol::messages::TUpdateCheckRequestParams;
using language_server_protocol::messages::TUpdateCheckResponse;
using language_server_protocol::messages::TUpdateDownloadParams;
using language_server_protocol::messages::TUpdateDownloadResponse;

class IUpdateService {
public:
  virtual ~IUpdateService() = default;
  /// Sends "corvane/update/check"; the task ends with the server's answer or its error.
  virtual std::shared_ptr<threading::ITask<TUpdateCheckResponse>>
  CheckForUpdates(const TUpdateCheckRequestParams &params,
                  const threading::TCancellationToken &token) = 0;
  /// Sends "corvane/update/download"; the token's cancellation is passed to the server.
  virtual std::shared_ptr<threading::ITask<TUpdateDownloadResponse>>
  DownloadUpdate(const TUpdateDownloadParams &params,
                 const threading::TCancellationToken &token) = 0;
};

/// The requests over a language client's connection, which must outlive this.
class TUpdateService final : public IUpdateService {
public:
  explicit TUpdateService(jsonrpc::TJsonRpcConnection &connection) : connection_(connection) {}

  std::shared_ptr<threading::ITask<TUpdateCheckResponse>>
  CheckForUpdates(const TUpdateCheckRequestParams &params,
                  const threading::TCancellationToken &token) override;
  std::shared_ptr<threading::ITask<TUpdateDownloadResponse>>
  DownloadUpdate(const TUpdateDownloadParams &params,
                 const threading::TCancellationToken &token) override;

private:
  jsonrpc::TJsonRpcConnection &connection_;
};

} // namespace corvane::update

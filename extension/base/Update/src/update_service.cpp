/*
 * Sends update checks and downloads as requests over the language server connection. Each call
 * pairs a message type with its parameter and response types and hands back the task of the
 * request, through which the caller learns the result or the failure and can follow a
 * cancellation.
 */
#include "corvane/update/update_service.h"

#include "language_server_protocol/messages/message_types.h"

namespace corvane::update {

namespace messages = language_server_protocol::messages;

std::shared_ptr<threading::ITask<TUpdateCheckResponse>>
TUpdateService::CheckForUpdates(const TUpdateCheckRequestParams &params,
                                const threading::TCancellationToken &token) {
  return connection_.SendRequestAsync<TUpdateCheckRequestParams, TUpdateCheckResponse>(
      messages::MessageType<messages::TUpdateCheckRequest>(), params, token);
}

std::shared_ptr<threading::ITask<TUpdateDownloadResponse>>
TUpdateService::DownloadUpdate(const TUpdateDownloadParams &params,
                               const threading::TCancellationToken &token) {
  return connection_.SendRequestAsync<TUpdateDownloadParams, TUpdateDownloadResponse>(
      messages::MessageType<messages::TUpdateDownloadRequest>(), params, token);
}

} // namespace corvane::update

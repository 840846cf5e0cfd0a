/*
 * Sends documentation requests to the language server and returns their answers as tasks. Each
 * public method wraps its arguments in the parameter type of one request and hands them to Send,
 * which takes the method name and result type from that request type. Callers see failures through
 * the task, including the case where no server is running.
 */
#include "quillstone/doc_provider.h"

#include "corvane/exceptions.h"

namespace quillstone {

using corvane::jsonrpc::MessageType;

template <class Request>
std::shared_ptr<ITask<typename Request::ResultT>>
TDocProvider::Send(typename Request::ParamsT params, const TCancellationToken &token) {
  using R = typename Request::ResultT;
  // The client is fetched for every request and not stored, so a server started or stopped between
  // two calls is noticed.
  TLanguageClient *client = client_ ? client_->LanguageClient() : nullptr;
  if (!client) {
    // Reported through the task like every other failure.
    auto failed = corvane::threading::TTask<R>::Create(
        []() -> R { throw corvane::EInvalidOpException("The server is not started."); }, token);
    // The task must be started, otherwise its exception would never be raised and a waiting caller
    // would not finish.
    failed->Start();
    return failed;
  }
  return client->Connection()
      .SendRequestAsync<typename Request::ParamsT, typename Request::ResultT>(
          MessageType<Request>(), std::move(params), token);
}

std::shared_ptr<ITask<std::vector<TDocumentStructureNode>>>
TDocProvider::GetStructure(const TTextDocumentIdentifier &document,
                           const TCancellationToken &token) {
  // Request's ResultT has to match the element type of the returned task; a mismatch fails to
  // compile here.
  return Send<TDocumentStructureRequest>(TDocumentStructureParams{document}, token);
}

std::shared_ptr<ITask<TEnclosingElementResponse>>
TDocProvider::GetEnclosingElement(const TTextDocumentPositionParams &params,
                                  const TCancellationToken &token) {
  return Send<TEnclosingElementRequest>(params, token);
}

std::shared_ptr<ITask<>> TDocProvider::LoadDocumentation(const TLoadDocumentationParams &params,
                                                         const TCancellationToken &token) {
  // The task carries no value; completion alone tells the caller that the request succeeded.
  return Send<TLoadDocumentationRequest>(params, token);
}

std::shared_ptr<ITask<TWorkspaceEdit>>
TDocProvider::SaveDocumentation(const TSaveDocumentationParams &params,
                                const TCancellationToken &token) {
  // The answer is a workspace edit, and this method does not apply it. That is left to the caller.
  return Send<TSaveDocumentationRequest>(params, token);
}

std::shared_ptr<ITask<std::optional<TSymbolLocation>>>
TDocProvider::ResolveElement(const TResolveElementParams &params, const TCancellationToken &token) {
  return Send<TResolveElementRequest>(params, token);
}

std::shared_ptr<ITask<std::vector<TRange>>>
TDocProvider::GetDocCommentRanges(const TTextDocumentIdentifier &document,
                                  const TCancellationToken &token) {
  return Send<TDocCommentFoldingRangeRequest>(TDocCommentFoldingRangeParams{document}, token);
}

std::shared_ptr<ITask<std::vector<TDocumentDiagnostics>>>
TDocProvider::CheckDoc(const TScope &scope, const TCancellationToken &token) {
  return Send<TCheckDocRequest>(TCheckDocParams{scope}, token);
}

std::shared_ptr<ITask<TWorkspaceEdit>> TDocProvider::FormatDoc(const TScope &scope,
                                                               const TDocCommentFormat &format,
                                                               const TCancellationToken &token) {
  // Scope and format are copied into the parameters, so the caller may change its own objects
  // afterwards.
  return Send<TFormatDocRequest>(TFormatDocParams{scope, format}, token);
}

} // namespace quillstone

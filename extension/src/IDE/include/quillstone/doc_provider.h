// The documentation tools' one way to the server: each operation sends one product request
// and hands back its started task.
//
//   std::shared_ptr<IDocProvider> docs = std::make_shared<TDocProvider>(&client);
//   auto task = docs->GetStructure({FilePathToUri(unit)}, token);
//   std::vector<TDocumentStructureNode> nodes = task->GetResult();   // may wait
//
// No state, no cache, no waiting: failures (the server's error, a closed connection, a
// cancellation) arrive through the task. Any thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "corvane/threading/cancellation.h"
#include "corvane/threading/task.h"
#include "quillstone/client.h"
#include "quillstone/protocol.h"

namespace quillstone {

using corvane::threading::ITask;
using corvane::threading::TCancellationToken;
using namespace quillstone::protocol;

class IDocProvider {
public:
  virtual ~IDocProvider() = default;
  virtual std::shared_ptr<ITask<std::vector<TDocumentStructureNode>>>
  GetStructure(const TTextDocumentIdentifier &document, const TCancellationToken &token) = 0;
  virtual std::shared_ptr<ITask<TEnclosingElementResponse>>
  GetEnclosingElement(const TTextDocumentPositionParams &params,
                      const TCancellationToken &token) = 0;
  /// Completes once the page is written; the locations the server answers are not kept.
  virtual std::shared_ptr<ITask<>> LoadDocumentation(const TLoadDocumentationParams &params,
                                                     const TCancellationToken &token) = 0;
  virtual std::shared_ptr<ITask<TWorkspaceEdit>>
  SaveDocumentation(const TSaveDocumentationParams &params, const TCancellationToken &token) = 0;
  virtual std::shared_ptr<ITask<std::optional<TSymbolLocation>>>
  ResolveElement(const TResolveElementParams &params, const TCancellationToken &token) = 0;
  virtual std::shared_ptr<ITask<std::vector<TRange>>>
  GetDocCommentRanges(const TTextDocumentIdentifier &document, const TCancellationToken &token) = 0;
  virtual std::shared_ptr<ITask<std::vector<TDocumentDiagnostics>>>
  CheckDoc(const TScope &scope, const TCancellationToken &token) = 0;
  virtual std::shared_ptr<ITask<TWorkspaceEdit>> FormatDoc(const TScope &scope,
                                                           const TDocCommentFormat &format,
                                                           const TCancellationToken &token) = 0;
};

class TDocProvider final : public IDocProvider {
public:
  /// Over `client`, not owned; it and its connection outlive every use of the provider.
  explicit TDocProvider(TQuillstoneClient *client) : client_(client) {}

  std::shared_ptr<ITask<std::vector<TDocumentStructureNode>>>
  GetStructure(const TTextDocumentIdentifier &document, const TCancellationToken &token) override;
  std::shared_ptr<ITask<TEnclosingElementResponse>>
  GetEnclosingElement(const TTextDocumentPositionParams &params,
                      const TCancellationToken &token) override;
  std::shared_ptr<ITask<>> LoadDocumentation(const TLoadDocumentationParams &params,
                                             const TCancellationToken &token) override;
  std::shared_ptr<ITask<TWorkspaceEdit>>
  SaveDocumentation(const TSaveDocumentationParams &params,
                    const TCancellationToken &token) override;
  std::shared_ptr<ITask<std::optional<TSymbolLocation>>>
  ResolveElement(const TResolveElementParams &params, const TCancellationToken &token) override;
  std::shared_ptr<ITask<std::vector<TRange>>>
  GetDocCommentRanges(const TTextDocumentIdentifier &document,
                      const TCancellationToken &token) override;
  std::shared_ptr<ITask<std::vector<TDocumentDiagnostics>>>
  CheckDoc(const TScope &scope, const TCancellationToken &token) override;
  std::shared_ptr<ITask<TWorkspaceEdit>> FormatDoc(const TScope &scope,
                                                   const TDocCommentFormat &format,
                                                   const TCancellationToken &token) override;

private:
  template <class Request>
  std::shared_ptr<ITask<typename Request::ResultT>> Send(typename Request::ParamsT params,
                                                         const TCancellationToken &token);

  TQuillstoneClient *client_;
};

} // namespace quillstone

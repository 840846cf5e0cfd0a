// A documentation provider for the structure tests: structure answers by file, a count of
// the requests per file, and units whose request never completes until it is cancelled.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "corvane/threading/task_exceptions.h"
#include "language_server_protocol/uri.h"
#include "quillstone/doc_provider.h"

namespace quillstone::testing {

using corvane::threading::TTask;
using protocol::TDocumentStructureNode;

// Makes a node whose id is "U." plus its name at whatever depth it is used: a symbol Inner placed
// below TList is still "U.Inner". The ids are built before name is moved from; after the move it
// could be empty.
inline TDocumentStructureNode Symbol(std::string name, language_server_protocol::TSymbolKind kind,
                                     std::vector<TDocumentStructureNode> children = {}) {
  TDocumentStructureNode node;
  node.ElementId = "U." + name;
  node.Cref = "U." + name;
  node.Name = std::move(name);
  node.Kind = kind;
  node.Children = std::move(children);
  return node;
}

// Answers GetStructure from the maps below and records what was asked. The other requests throw,
// so a tree that began to use one would show up in its test.
class TStructureDocProvider final : public IDocProvider {
public:
  // Held while a request is recorded and while Requests counts. Tests change the maps without it,
  // between requests; a task already running is not affected, as it works on copies.
  std::mutex mu;
  /// Answers by document URI; a URI without one answers no declarations.
  std::map<std::string, std::vector<TDocumentStructureNode>> answers;
  /// URIs whose request waits until its token is cancelled (then ends cancelled).
  std::set<std::string> stalled;
  /// URIs whose request fails with a server error.
  std::set<std::string> failing;
  std::map<std::string, int> requests;
  // One token per request, in the order asked, so a test can check afterwards whether a given
  // request was cancelled.
  std::vector<TCancellationToken> tokens;

  // Takes a file name and turns it into the URI under which GetStructure counts; a file not asked
  // for gives 0.
  int Requests(const std::string &file) {
    std::lock_guard lock(mu);
    auto it = requests.find(language_server_protocol::FilePathToUri(file));
    return it == requests.end() ? 0 : it->second;
  }

  std::shared_ptr<ITask<std::vector<TDocumentStructureNode>>>
  GetStructure(const TTextDocumentIdentifier &document, const TCancellationToken &token) override {
    std::lock_guard lock(mu);
    ++requests[document.Uri];
    tokens.push_back(token);
    bool stall = stalled.contains(document.Uri);
    bool fail = failing.contains(document.Uri);
    auto found = answers.find(document.Uri);
    std::vector<TDocumentStructureNode> answer =
        found == answers.end() ? std::vector<TDocumentStructureNode>{} : found->second;
    // The lambda copies the flags, the token and the answer, so it needs neither the lock nor this
    // object while it runs. Clearing stalled or failing later changes the next request, not this
    // one.
    auto task = TTask<std::vector<TDocumentStructureNode>>::Create([=] {
      // Failure is tested first: a URI in both sets fails at once and does not wait.
      if (fail)
        throw std::runtime_error("Internal error");
      // Polls each millisecond and ends on cancellation alone. A test that stalls a unit must see
      // to it that the token gets cancelled, or the task keeps running.
      while (stall && !token.IsCancellationRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (stall)
        throw corvane::threading::EOperationCanceled("Request canceled");
      return answer;
    });
    task->Start();
    return task;
  }

  // Being noreturn, it lets the overrides below end without a return value.
  [[noreturn]] static void Unused() { throw std::logic_error("not used by the structure tree"); }
  std::shared_ptr<ITask<TEnclosingElementResponse>>
  GetEnclosingElement(const TTextDocumentPositionParams &, const TCancellationToken &) override {
    Unused();
  }
  std::shared_ptr<ITask<>> LoadDocumentation(const TLoadDocumentationParams &,
                                             const TCancellationToken &) override {
    Unused();
  }
  std::shared_ptr<ITask<TWorkspaceEdit>> SaveDocumentation(const TSaveDocumentationParams &,
                                                           const TCancellationToken &) override {
    Unused();
  }
  std::shared_ptr<ITask<std::optional<TSymbolLocation>>>
  ResolveElement(const TResolveElementParams &, const TCancellationToken &) override {
    Unused();
  }
  std::shared_ptr<ITask<std::vector<TRange>>>
  GetDocCommentRanges(const TTextDocumentIdentifier &, const TCancellationToken &) override {
    Unused();
  }
  std::shared_ptr<ITask<std::vector<TDocumentDiagnostics>>>
  CheckDoc(const TScope &, const TCancellationToken &) override {
    Unused();
  }
  std::shared_ptr<ITask<TWorkspaceEdit>> FormatDoc(const TScope &, const TDocCommentFormat &,
                                                   const TCancellationToken &) override {
    Unused();
  }
};

} // namespace quillstone::testing

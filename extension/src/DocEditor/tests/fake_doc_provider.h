// A documentation provider for the page's tests: each request is recorded and answered
// from a queue of answers the test gives, at once or when the test releases it.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "corvane/threading/main_thread.h"
#include "corvane/threading/task_exceptions.h"
#include "quillstone/doc_provider.h"

namespace quillstone::editor::testing {

using corvane::threading::TTask;

/// An answer the test releases later: `Set` or `Fail`.
template <class T> class TGate {
public:
  void Set(T value) { promise_.set_value(std::move(value)); }
  void Fail(const std::string &message) {
    promise_.set_exception(std::make_exception_ptr(std::runtime_error(message)));
  }
  std::shared_future<T> Future() { return future_; }

private:
  std::promise<T> promise_;
  std::shared_future<T> future_ = promise_.get_future().share();
};

// Waits for the answer; a cancelled token ends the wait as the connection would.
template <class T>
std::shared_ptr<ITask<T>> Answer(std::shared_future<T> answer, TCancellationToken token) {
  auto task = TTask<T>::Create([answer, token] {
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
      if (token.IsCancellationRequested())
        throw corvane::threading::EOperationCanceled("Request canceled");
    return answer.get();
  });
  task->Start();
  return task;
}

template <class T> std::shared_future<T> Ready(T value) {
  std::promise<T> p;
  p.set_value(std::move(value));
  return p.get_future().share();
}

class TFakeDocProvider final : public IDocProvider {
public:
  std::mutex mu;
  std::vector<TLoadDocumentationParams> loads;
  std::vector<TSaveDocumentationParams> saves;
  std::vector<TTextDocumentPositionParams> lookups;
  std::vector<TResolveElementParams> resolves;
  /// Answers in order; when empty, a load succeeds, a save answers no edit, a lookup
  /// answers no element.
  std::deque<std::shared_future<bool>> load_answers;
  std::deque<std::shared_future<TWorkspaceEdit>> save_answers;
  std::deque<std::shared_future<TEnclosingElementResponse>> lookup_answers;
  std::deque<std::shared_future<std::optional<TSymbolLocation>>> resolve_answers;
  std::vector<TCancellationToken> save_tokens;
  /// Whether a load writes its page, "<html><body>element id</body></html>", at its output
  /// path before it answers, as the server does.
  bool write_pages = false;
  /// Called once the next save request is sent (on the caller's thread).
  std::function<void()> on_save;

  template <class T> static std::shared_future<T> Next(std::deque<std::shared_future<T>> &q) {
    if (q.empty())
      return Ready(T{});
    auto next = q.front();
    q.pop_front();
    return next;
  }

  std::shared_ptr<ITask<std::vector<TDocumentStructureNode>>>
  GetStructure(const TTextDocumentIdentifier &, const TCancellationToken &token) override {
    return Answer(Ready(std::vector<TDocumentStructureNode>{}), token);
  }
  std::shared_ptr<ITask<TEnclosingElementResponse>>
  GetEnclosingElement(const TTextDocumentPositionParams &params,
                      const TCancellationToken &token) override {
    std::shared_future<TEnclosingElementResponse> answer;
    {
      std::lock_guard lock(mu);
      lookups.push_back(params);
      answer = Next(lookup_answers);
    }
    corvane::threading::WakeMainThread(); // a test may wait for the request
    return Answer(answer, token);
  }
  std::shared_ptr<ITask<>> LoadDocumentation(const TLoadDocumentationParams &params,
                                             const TCancellationToken &token) override {
    std::shared_future<bool> answer;
    {
      std::lock_guard lock(mu);
      loads.push_back(params);
      answer = Next(load_answers);
    }
    if (write_pages) {
      std::filesystem::create_directories(std::filesystem::path(params.OutputPath).parent_path());
      std::ofstream(params.OutputPath, std::ios::binary)
          << "<html><body>" << params.ElementId << "</body></html>";
    }
    auto task = TTask<bool>::Create([answer, token] { return answer.get(); });
    task->Start();
    return task;
  }
  std::shared_ptr<ITask<TWorkspaceEdit>>
  SaveDocumentation(const TSaveDocumentationParams &params,
                    const TCancellationToken &token) override {
    std::lock_guard lock(mu);
    saves.push_back(params);
    save_tokens.push_back(token);
    auto task = Answer(Next(save_answers), token);
    if (auto hook = std::exchange(on_save, nullptr))
      hook();
    return task;
  }
  std::shared_ptr<ITask<std::optional<TSymbolLocation>>>
  ResolveElement(const TResolveElementParams &params, const TCancellationToken &token) override {
    std::lock_guard lock(mu);
    resolves.push_back(params);
    return Answer(Next(resolve_answers), token);
  }
  std::shared_ptr<ITask<std::vector<TRange>>>
  GetDocCommentRanges(const TTextDocumentIdentifier &, const TCancellationToken &token) override {
    return Answer(Ready(std::vector<TRange>{}), token);
  }
  std::shared_ptr<ITask<std::vector<TDocumentDiagnostics>>>
  CheckDoc(const TScope &, const TCancellationToken &token) override {
    return Answer(Ready(std::vector<TDocumentDiagnostics>{}), token);
  }
  std::shared_ptr<ITask<TWorkspaceEdit>> FormatDoc(const TScope &, const TDocCommentFormat &,
                                                   const TCancellationToken &token) override {
    return Answer(Ready(TWorkspaceEdit{}), token);
  }
};

} // namespace quillstone::editor::testing

// Fakes of the manager's seams: a service whose answers the test gives, windows and
// dialogs that record what they were told, and a main thread that counts the calls it
// served, so that a test waits for exactly the hand-overs it expects.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "corvane/threading/main_thread.h"
#include "corvane/threading/thread_registry.h"
#include "corvane/update/update_manager.h"
#include "corvane/update/update_service.h"
#include "corvane/update/update_windows.h"

namespace corvane::update::testing {

namespace fs = std::filesystem;

/// A main thread served by the test's thread that counts the posted calls it ran.
class CountingMainThread final : public threading::QueuedMainThread {
public:
  void post(std::function<void()> call) override {
    QueuedMainThread::post([this, call = std::move(call)] {
      call();
      ++served_;
    });
  }
  /// Serves calls until `count` more have run since the last serve; false after 10 s.
  bool Serve(size_t count = 1) {
    size_t target = seen_ + count;
    bool ok = wait_until([&] { return served_ >= target; }, 10000);
    seen_ = served_;
    return ok;
  }

private:
  size_t served_ = 0; // main thread only
  size_t seen_ = 0;
};

/// An answer the test gives later: a task that waits for it.
template <class R> class Pending {
public:
  Pending() : future_(promise_.get_future().share()) {}
  std::shared_ptr<threading::ITask<R>> Task(const threading::TCancellationToken &token) {
    auto task = threading::TTask<R>::Create([future = future_] { return future.get(); }, token);
    task->Start();
    return task;
  }
  void Answer(R value) {
    answered = true;
    promise_.set_value(std::move(value));
  }
  void Fail(const std::string &text) {
    answered = true;
    promise_.set_exception(std::make_exception_ptr(Exception(text)));
  }
  bool answered = false;

private:
  std::promise<R> promise_;
  std::shared_future<R> future_;
};

class FakeService final : public IUpdateService {
public:
  std::shared_ptr<threading::ITask<TUpdateCheckResponse>>
  CheckForUpdates(const TUpdateCheckRequestParams &params,
                  const threading::TCancellationToken &token) override {
    checks.push_back(params);
    check_answers.push_back(std::make_shared<Pending<TUpdateCheckResponse>>());
    return check_answers.back()->Task(token);
  }
  std::shared_ptr<threading::ITask<TUpdateDownloadResponse>>
  DownloadUpdate(const TUpdateDownloadParams &params,
                 const threading::TCancellationToken &token) override {
    downloads.push_back(params);
    download_tokens.push_back(token);
    download_answers.push_back(std::make_shared<Pending<TUpdateDownloadResponse>>());
    return download_answers.back()->Task(token);
  }

  std::vector<TUpdateCheckRequestParams> checks;
  std::vector<std::shared_ptr<Pending<TUpdateCheckResponse>>> check_answers;
  std::vector<TUpdateDownloadParams> downloads;
  std::vector<threading::TCancellationToken> download_tokens;
  std::vector<std::shared_ptr<Pending<TUpdateDownloadResponse>>> download_answers;

  /// Fails every request still waiting, so that no task thread is left behind.
  void FailTheRest() {
    for (auto &p : check_answers)
      if (!p->answered)
        p->Fail("The test is over");
    for (auto &p : download_answers)
      if (!p->answered)
        p->Fail("The test is over");
  }
};

/// What the fake windows were told, kept beyond the windows' life.
struct UiRecord {
  std::vector<std::string> messages;
  std::vector<TUpdateCheckResponse> shown; // each showing of the update window
  int update_window_fronts = 0;
  int download_window_fronts = 0;
  std::vector<std::string> download_captions;
  std::vector<std::string> download_ends; // "completed <path>" or "failed <text>"
  int live_windows = 0;
};

class FakeUpdateWindow final : public IUpdateAvailableWindow {
public:
  FakeUpdateWindow(UiRecord &record, IUpdateActionHandler &handler)
      : record_(record), handler(handler) {
    ++record_.live_windows;
  }
  ~FakeUpdateWindow() override { --record_.live_windows; }
  void ShowResponse(const TUpdateCheckResponse &response) override {
    response_ = response;
    showing = true;
    record_.shown.push_back(response);
  }
  bool IsShowing() const override { return showing; }
  void BringToFront() override { ++record_.update_window_fronts; }
  /// The user closes the window: by a button or, with none, by its close box.
  void Close(TUpdateAction action = TUpdateAction::RemindLater) {
    showing = false;
    handler.HandleUpdateAction(response_, action);
  }

  bool showing = false;

private:
  UiRecord &record_;
  IUpdateActionHandler &handler;
  TUpdateCheckResponse response_;
};

class FakeDownloadWindow final : public IDownloadUpdateWindow {
public:
  FakeDownloadWindow(UiRecord &record, IUpdateUi::TInstallHandler install)
      : record_(record), install(std::move(install)) {
    ++record_.live_windows;
  }
  ~FakeDownloadWindow() override { --record_.live_windows; }
  void StartDownload(const std::string &caption,
                     std::shared_ptr<threading::ICancellationTokenSource> source) override {
    record_.download_captions.push_back(caption);
    this->source = std::move(source);
    showing = true;
  }
  bool IsShowing() const override { return showing; }
  void BringToFront() override { ++record_.download_window_fronts; }
  void DownloadCompleted(const std::string &path) override {
    record_.download_ends.push_back("completed " + path);
    installer = path;
  }
  void DownloadFailed(const std::string &text) override {
    record_.download_ends.push_back("failed " + text);
  }
  /// The user cancels and confirms.
  void Cancel() {
    source->Cancel();
    showing = false;
  }

  bool showing = false;
  std::string installer;
  std::shared_ptr<threading::ICancellationTokenSource> source;

private:
  UiRecord &record_;

public:
  IUpdateUi::TInstallHandler install;
};

class FakeUi final : public IUpdateUi {
public:
  std::unique_ptr<IUpdateAvailableWindow>
  CreateUpdateAvailableWindow(IUpdateActionHandler &handler) override {
    auto window = std::make_unique<FakeUpdateWindow>(record, handler);
    update_window = window.get();
    return window;
  }
  std::unique_ptr<IDownloadUpdateWindow> CreateDownloadWindow(TInstallHandler install) override {
    auto window = std::make_unique<FakeDownloadWindow>(record, std::move(install));
    download_window = window.get();
    return window;
  }
  void ShowMessage(const std::string &text) override { record.messages.push_back(text); }

  UiRecord record;
  FakeUpdateWindow *update_window = nullptr;     // owned by the manager
  FakeDownloadWindow *download_window = nullptr; // owned by the manager
};

/// A folder of its own for each test, removed after it.
class ScratchDir {
public:
  ScratchDir() {
    path_ = fs::temp_directory_path() /
            ("qs_update_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() { fs::remove_all(path_); }
  const fs::path &path() const { return path_; }

private:
  fs::path path_;
};

/// Joins the threads of the tasks a test started, serving `main` meanwhile so that a
/// hand-over still on its way ends; false when some still run after 10 s.
inline bool JoinTaskThreads(threading::QueuedMainThread &main) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!threading::ThreadRegistry::Instance().JoinAll(std::chrono::milliseconds(20)).empty()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    main.run_pending();
  }
  return true;
}

} // namespace corvane::update::testing

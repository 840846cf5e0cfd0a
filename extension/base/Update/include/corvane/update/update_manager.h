// The extension's side of product updates: when to ask the server for a newer release,
// whether to tell the user, how often to remind, and what to do with the user's answer.
// The server does the network work and verifies what it downloads; nothing downloaded is
// ever run: "Install" shows the folder of the verified installer.
//
//   TUpdateManager manager(service, ui, {.UpdatesDir = dir, .ScheduleFile = file,
//                                        .Timer = std::make_unique<TQtTimer>(...)});
//   manager.ApplyOptions({.AutoCheck = true, .AutoDownload = true});
//   manager.Start();        // the first automatic check 5 minutes from now
//   manager.CheckNow();     // "Check for Updates..."
//
// Schedule: after a check that found nothing, the next one is 2 hours later; a failed
// automatic check doubles the wait up to 2 hours (10, 20, 40, 80, 120 minutes); once an
// update is found no further automatic check runs until the next start or a manual
// check. With AutoCheck off no automatic check is sent at all.
//
// Main thread only. Results arrive on the main thread; a result that arrives after the
// manager is gone is dropped, so a server restart frees the manager and its windows and a
// download always follows a check of the server that serves it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "corvane/clock.h"
#include "corvane/timer.h"
#include "corvane/update/update_schedule.h"
#include "corvane/update/update_service.h"
#include "corvane/update/update_windows.h"
#include "language_server_protocol/enums.h"

namespace corvane::update {

using language_server_protocol::TUpdateCheckMode;
using language_server_protocol::messages::TUpdateInfo;

/// The wait before the first automatic check after `Start`.
inline constexpr uint32_t kFirstCheckDelayMs = 300000;
/// The wait after a check that had a result, and the longest wait after a failure.
inline constexpr uint32_t kCheckIntervalMs = 7200000;

/// The user's update options.
struct TUpdateManagerOptions {
  bool AutoCheck = true;    ///< check on the schedule and tell of what is found
  bool AutoDownload = true; ///< let the server download an update an automatic check finds

  friend bool operator==(const TUpdateManagerOptions &, const TUpdateManagerOptions &) = default;
};

/// Where the manager keeps its files, and the seams tests replace.
struct TUpdateManagerSetup {
  std::string UpdatesDir;            ///< absolute; the server writes into it
  std::string ScheduleFile;          ///< UpdateSchedule.ini
  std::unique_ptr<ITimer> Timer;     ///< the schedule's timer; owned by the manager
  const Clock *TimeSource = nullptr; ///< null: `CurrentClock()`
  /// Opens a folder for the user; null: the desktop's opener (`ShellOpen`).
  std::function<void(const std::string &)> OpenFolder = {};
};

class TUpdateManager final : public IUpdateActionHandler {
public:
  /// Keeps `service` and `ui` (both outlive this) and the setup; reads the schedule file
  /// when it exists (an unreadable one is logged and read as empty). The timer is set to
  /// 5 minutes and stays off until `Start`. Null timer: `EArgumentNilException`.
  TUpdateManager(IUpdateService &service, IUpdateUi &ui, TUpdateManagerSetup setup);
  /// Frees the timer and both windows; results still on their way are dropped.
  ~TUpdateManager() override;
  TUpdateManager(const TUpdateManager &) = delete;
  TUpdateManager &operator=(const TUpdateManager &) = delete;

  void ApplyOptions(const TUpdateManagerOptions &options) { options_ = options; }
  const TUpdateManagerOptions &Options() const { return options_; }

  /// Turns the timer on: the first automatic check runs 5 minutes later.
  void Start();
  /// Turns the timer off; windows and checks under way stay.
  void Stop();
  /// The user's "Check for Updates...": `CheckForUpdates(Manual)`.
  void CheckNow() { CheckForUpdates(TUpdateCheckMode::Manual); }

  /// A window showing comes to the front instead of a check. Otherwise the timer stops
  /// and the check is sent; a manual check first resets the schedule in memory.
  void CheckForUpdates(TUpdateCheckMode mode);

  /// The update window's answer (IUpdateActionHandler).
  void HandleUpdateAction(const TUpdateCheckResponse &response, TUpdateAction action) override;

  const TUpdateSchedule &Schedule() const { return schedule_; }
  /// The timer, for hosts and tests that look at the schedule.
  const ITimer &Timer() const { return *timer_; }
  /// The windows made so far (null until first use).
  IUpdateAvailableWindow *UpdateWindow() const { return update_window_.get(); }
  IDownloadUpdateWindow *DownloadWindow() const { return download_window_.get(); }

private:
  struct Alive; // cleared by the destructor; late results check it on the main thread

  void OnTimer();
  void HandleCheckResult(TUpdateCheckMode mode,
                         const std::shared_ptr<threading::ITask<TUpdateCheckResponse>> &task);
  void CheckFailed(TUpdateCheckMode mode, const std::string &text);
  void StartDownload(const TUpdateCheckResponse &response, const TUpdateInfo &update);
  void DownloadEnded(uint64_t download,
                     const std::shared_ptr<threading::ITask<TUpdateDownloadResponse>> &task);
  void OpenInstaller(const std::string &installer_path);
  void SaveSchedule();
  TDateTime Now() const;

  IUpdateService &service_;
  IUpdateUi &ui_;
  std::string updates_dir_;
  std::string schedule_file_;
  std::unique_ptr<ITimer> timer_;
  const Clock *clock_;
  std::function<void(const std::string &)> open_folder_;
  TUpdateManagerOptions options_;
  TUpdateSchedule schedule_;
  std::unique_ptr<IUpdateAvailableWindow> update_window_;
  std::unique_ptr<IDownloadUpdateWindow> download_window_;
  std::shared_ptr<threading::ICancellationTokenSource> download_source_;
  uint64_t download_count_ = 0; ///< only the latest download reaches the window
  std::shared_ptr<Alive> alive_;
};

} // namespace corvane::update

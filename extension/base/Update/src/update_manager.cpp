/*
 * Runs the update cycle: a timer or the user starts a check, the answer may open the offer window,
 * and the choice made there starts a download, opens the installer's folder or postpones the
 * reminder. Service calls return tasks, whose ends are brought to the main thread, where the
 * windows, the timer and the schedule are used. The timer is switched off for each check, and the
 * outcome decides whether and at what interval it runs again. Callbacks that may outlive the
 * manager reach it through a shared Alive record.
 */
#include "corvane/update/update_manager.h"

#include <algorithm>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"
#include "corvane/log/log.h"
#include "corvane/shell.h"
#include "corvane/threading/main_thread.h"
#include "corvane/update/installer_path.h"
#include "corvane/update/update_texts.h"

namespace corvane::update {
namespace {

constexpr std::string_view kLogCategory = "Main";

using threading::TTaskStatus;

// What a failed request says: its inner exceptions' texts, else the aggregate's own.
std::string FailureText(const threading::ITask<> &task) {
  const threading::EAggregateException *error = task.GetException();
  if (!error)
    return task.IsCanceled() ? "Task Canceled" : "Task error.";
  std::string text;
  // Several inner exceptions give one line each; if none of them has a text, the aggregate's own
  // description is used.
  for (const auto &inner : error->InnerExceptions()) {
    if (!text.empty())
      text += "\r\n";
    text += ExceptionText(inner);
  }
  return text.empty() ? error->ToString() : text;
}

} // namespace

// Shared by the manager and its pending callbacks. The record lives as long as a callback holds
// it, so a callback can find Manager null after the manager is gone instead of using a dangling
// pointer.
struct TUpdateManager::Alive {
  TUpdateManager *Manager; ///< read and cleared on the main thread only
};

TUpdateManager::TUpdateManager(IUpdateService &service, IUpdateUi &ui, TUpdateManagerSetup setup)
    : service_(service), ui_(ui), updates_dir_(std::move(setup.UpdatesDir)),
      schedule_file_(std::move(setup.ScheduleFile)), timer_(std::move(setup.Timer)),
      clock_(setup.TimeSource ? setup.TimeSource : &CurrentClock()),
      open_folder_(std::move(setup.OpenFolder)), alive_(std::make_shared<Alive>(Alive{this})) {
  if (!timer_)
    throw EArgumentNilException("timer");
  if (!open_folder_)
    open_folder_ = [](const std::string &folder) { shell::ShellOpen(folder); };
  // A schedule that cannot be read is logged and the default one kept, so it does not stop the
  // manager from being created.
  try {
    schedule_ = ReadUpdateSchedule(schedule_file_);
  } catch (const Exception &e) {
    log::LogError(kLogCategory, "Cannot read the update schedule: {}", e.Message());
  }
  timer_->SetEnabled(false);
  timer_->SetInterval(kFirstCheckDelayMs);
  // The timer's callback holds a bare this, so the destructor has to remove it.
  timer_->SetOnTimer([this] { OnTimer(); });
}

TUpdateManager::~TUpdateManager() {
  // Cleared before anything else, so that callbacks set off by the cancelling or the freeing of
  // windows below find no manager.
  alive_->Manager = nullptr;
  timer_->SetEnabled(false);
  timer_->SetOnTimer(nullptr);
  if (download_source_)
    download_source_->Cancel(); // nothing is left to show its end
  download_window_.reset();
  update_window_.reset();
}

void TUpdateManager::Start() { timer_->SetEnabled(true); }

void TUpdateManager::Stop() { timer_->SetEnabled(false); }

TDateTime TUpdateManager::Now() const { return clock_->Now(); }

// Works as a single shot: the timer goes off here, and the handling of the check's result turns it
// on again where another check is due.
void TUpdateManager::OnTimer() {
  timer_->SetEnabled(false);
  if (!options_.AutoCheck) {
    // Nothing is sent while the user wants no automatic checks; the timer keeps its pace
    // so that turning them on again resumes the schedule.
    timer_->SetEnabled(true);
    return;
  }
  CheckForUpdates(TUpdateCheckMode::Auto);
}

// An open window takes the place of a new check: it is brought to the front and no request is
// sent. Otherwise both modes take the same path, and the mode decides how the outcome is reported.
void TUpdateManager::CheckForUpdates(TUpdateCheckMode mode) {
  if (update_window_ && update_window_->IsShowing()) {
    update_window_->BringToFront();
    return;
  }
  if (download_window_ && download_window_->IsShowing()) {
    download_window_->BringToFront();
    return;
  }
  timer_->SetEnabled(false);
  // A manual check drops earlier postponements, in memory at first; the file follows with the next
  // SaveSchedule().
  if (mode == TUpdateCheckMode::Manual)
    ResetSchedule(schedule_, Now());

  std::shared_ptr<threading::ITask<TUpdateCheckResponse>> task;
  // A folder that cannot be created or a request that cannot be sent is handled like a check that
  // failed later.
  try {
    utils::ForceDirectoriesOrRaise(updates_dir_);
    task = service_.CheckForUpdates({mode, options_.AutoDownload, updates_dir_}, {});
  } catch (const std::exception &) {
    CheckFailed(mode, ExceptionText(std::current_exception()));
    return;
  }
  task->ContinueWith(
      [alive = alive_, mode](const std::shared_ptr<threading::ITask<TUpdateCheckResponse>> &t) {
        // The inner lambda refers to the outer one's variables, so invoke() must not return before
        // it has run. Manager is tested there, on the main thread, where the destructor clears it.
        threading::MainThread().invoke([&] {
          if (alive->Manager)
            alive->Manager->HandleCheckResult(mode, t);
        });
      });
}

void TUpdateManager::HandleCheckResult(
    TUpdateCheckMode mode, const std::shared_ptr<threading::ITask<TUpdateCheckResponse>> &task) {
  if (task->GetStatus() != TTaskStatus::RanToCompletion) {
    CheckFailed(mode, FailureText(*task));
    return;
  }
  // Any answer ends the growing retry interval that CheckFailed() may have set.
  timer_->SetInterval(kCheckIntervalMs);
  TUpdateCheckResponse response = task->GetResult();
  std::optional<TUpdateInfo> update = OfferedUpdate(response);
  if (!update) {
    if (mode == TUpdateCheckMode::Manual)
      ui_.ShowMessage(UpToDateMessage(response));
    timer_->SetEnabled(true);
    return;
  }
  // An update was found: the timer stays off until the next start or a manual check.
  bool show = mode == TUpdateCheckMode::Manual ||
              (options_.AutoCheck && ShouldRemind(schedule_, update->Version, Now()));
  // An automatic check stays silent if automatic checks were turned off while it ran, or if this
  // version was postponed and its date has not come.
  if (!show)
    return;
  if (!update_window_)
    update_window_ = ui_.CreateUpdateAvailableWindow(*this);
  update_window_->ShowResponse(response);
}

void TUpdateManager::CheckFailed(TUpdateCheckMode mode, const std::string &text) {
  if (mode == TUpdateCheckMode::Manual) {
    ui_.ShowMessage(text);
    timer_->SetInterval(kCheckIntervalMs);
  } else {
    log::LogDebug(kLogCategory, "The automatic update check failed: {}", text);
    // Repeated automatic failures double the wait up to the regular interval: a wait of 1000 ms
    // becomes 2000, then 4000. A manual failure goes straight to the regular interval and is shown
    // to the user.
    timer_->SetInterval(std::min(timer_->GetInterval() * 2, kCheckIntervalMs));
  }
  timer_->SetEnabled(true);
}

void TUpdateManager::HandleUpdateAction(const TUpdateCheckResponse &response,
                                        TUpdateAction action) {
  // Picks the update by the same rule as the window's message, so the action applies to the
  // version the user saw.
  std::optional<TUpdateInfo> update = OfferedUpdate(response);
  if (!update)
    return;
  switch (action) {
  case TUpdateAction::Download: StartDownload(response, *update); break;
  case TUpdateAction::Install:
    ResetSchedule(schedule_, Now());
    SaveSchedule();
    // A missing path becomes an empty one, which InstallerFolderToOpen() refuses, so the user gets
    // a message.
    OpenInstaller(response.VerifiedInstallerPath.value_or(""));
    break;
  case TUpdateAction::RemindLater:
    RemindLater(schedule_, update->Version, Now());
    SaveSchedule();
    break;
  }
}

void TUpdateManager::StartDownload(const TUpdateCheckResponse &response,
                                   const TUpdateInfo &update) {
  // The window is created once and reused by later downloads. Its install handler holds the Alive
  // record, not the manager.
  if (!download_window_)
    download_window_ = ui_.CreateDownloadWindow([alive = alive_](const std::string &path) {
      if (alive->Manager)
        alive->Manager->OpenInstaller(path);
    });
  // The earlier download is cancelled before its source is replaced, as afterwards the manager
  // could no longer reach it.
  if (download_source_)
    download_source_->Cancel();
  download_source_ = threading::TCancellationTokenSource::Create();
  download_window_->StartDownload(UpdateCaption(response.AppName), download_source_);
  // Numbers the downloads so that a late end can be told apart. If download 1 ends after download
  // 2 has started, DownloadEnded() compares 1 with 2 and leaves the window alone.
  uint64_t download = ++download_count_;

  std::shared_ptr<threading::ITask<TUpdateDownloadResponse>> task;
  try {
    task = service_.DownloadUpdate({updates_dir_, update}, download_source_->GetToken());
  } catch (const std::exception &) {
    log::LogError(kLogCategory, "The update download could not be sent: {}",
                  ExceptionText(std::current_exception()));
    download_window_->DownloadFailed(std::string(kDownloadFailedText));
  }
  // Done even when the request could not be sent: choosing to download already settles the
  // reminder.
  ResetSchedule(schedule_, Now());
  SaveSchedule();
  if (!task)
    return;
  task->ContinueWith([alive = alive_, download](
                         const std::shared_ptr<threading::ITask<TUpdateDownloadResponse>> &t) {
    // post() may run the lambda after this callback has returned, so it holds copies, unlike the
    // invoke() of a check.
    threading::MainThread().post([alive, download, t] {
      if (alive->Manager)
        alive->Manager->DownloadEnded(download, t);
    });
  });
}

void TUpdateManager::DownloadEnded(
    uint64_t download, const std::shared_ptr<threading::ITask<TUpdateDownloadResponse>> &task) {
  if (download != download_count_ || !download_window_)
    return; // a later download took the window over
  if (task->GetStatus() == TTaskStatus::RanToCompletion) {
    download_window_->DownloadCompleted(task->GetResult().VerifiedInstallerPath);
    return;
  }
  // A cancelled download can also end as a failed task, so the source is asked as well; otherwise
  // the user would see an error for their own cancelling.
  if (task->IsCanceled() || (download_source_ && download_source_->IsCancellationRequested()))
    return; // the user cancelled it: nothing more to show
  log::LogError(kLogCategory, "The update download failed: {}", FailureText(*task));
  download_window_->DownloadFailed(std::string(kDownloadFailedText));
}

// Opens the folder that holds the installer and does not start the installer itself. A refused
// path or a folder that fails to open is logged and shown.
void TUpdateManager::OpenInstaller(const std::string &installer_path) {
  try {
    open_folder_(InstallerFolderToOpen(updates_dir_, installer_path));
  } catch (const Exception &e) {
    log::LogError(kLogCategory, "{}", e.Message());
    ui_.ShowMessage(e.Message());
  }
}

// A failed write is logged and goes no further; the schedule in memory stays in force for this
// run.
void TUpdateManager::SaveSchedule() {
  try {
    WriteUpdateSchedule(schedule_file_, schedule_);
  } catch (const Exception &e) {
    log::LogError(kLogCategory, "Cannot write the update schedule: {}", e.Message());
  }
}

} // namespace corvane::update

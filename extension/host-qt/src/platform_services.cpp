/*
 * Gives the extension its timers, program launching, environment and version facts on top of Qt
 * and the process environment. One table of version numbers serves both the parsing of a version
 * name and the registry key and program version reported later. A timer is tracked twice, by the
 * host's shared list and by the registration handed to the caller, and either side may end it
 * first. Opening and spawning either reach the desktop or, while recording, only note the request
 * and report success.
 */
#include "host_qt/platform_services.h"

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <algorithm>

#include <cstdlib>
#include <memory>

#include "kestrine/platform/default_application.h"

namespace quillstone::host_qt {

namespace fv = fennick::versions;

namespace {

// Folds only the letters A to Z; other bytes must match exactly. The size check comes first
// because the loop indexes both strings by the length of `a`.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

struct VersionNumbers {
  TIdeVersion version;
  std::string_view bds;
  std::string_view program;
};

// The registry and program versions of the IDEs the product has builds for.
constexpr VersionNumbers kNumbers[] = {
    {TIdeVersion::DelphiXE7, "15.0", "21.0"}, {TIdeVersion::DelphiXE8, "16.0", "22.0"},
    {TIdeVersion::Delphi10, "17.0", "23.0"},  {TIdeVersion::Delphi101, "18.0", "24.0"},
    {TIdeVersion::Delphi102, "19.0", "25.0"}, {TIdeVersion::Delphi103, "20.0", "26.0"},
    {TIdeVersion::Delphi104, "21.0", "27.0"}, {TIdeVersion::Delphi11, "22.0", "28.0"},
    {TIdeVersion::Delphi12, "23.0", "29.0"},  {TIdeVersion::Delphi13, "37.0", "37.0"},
};

// Null for a version that has no row, so callers must supply their own fallback.
const VersionNumbers *NumbersOf(TIdeVersion version) {
  for (const auto &n : kNumbers)
    if (n.version == version)
      return &n;
  return nullptr;
}

/// A timer's registration: disposing stops and frees the timer, once, and takes it off
/// the host's list. The host may have freed it already (`QtTimers::stop_all`).
class TimerRegistration final : public fennick::host::Disposable {
public:
  // The list is held weakly, so a registration may outlive the timers' owner; Dispose then skips
  // the list and still ends the timer.
  TimerRegistration(QTimer *timer, std::weak_ptr<std::vector<QPointer<QTimer>>> list)
      : timer_(timer), list_(std::move(list)) {}
  ~TimerRegistration() override { Dispose(); }
  void Dispose() override {
    QTimer *timer = timer_.data();
    // Cleared before anything else, so that a second Dispose, or the destructor after an explicit
    // one, finds null and returns. The pointer is also null once stop_all has deleted the timer.
    timer_.clear();
    if (timer == nullptr)
      return;
    if (auto list = list_.lock())
      std::erase_if(*list, [&](const QPointer<QTimer> &t) { return t.data() == timer; });
    timer->stop();
    // The tick (the extension's code) goes now; a tick that is running is kept until it
    // returns, and the timer itself goes when the event loop is back.
    timer->disconnect();
    // Dispose may be called from inside this timer's own tick, where deleting the timer at once
    // would pull it from under the signal being delivered.
    timer->deleteLater();
  }

private:
  QPointer<QTimer> timer_;
  std::weak_ptr<std::vector<QPointer<QTimer>>> list_;
};

} // namespace

kestrine::Result<TIdeVersion> ParseIdeVersion(std::string_view text) {
  // Collects the names passed over; if no row matches, it has grown to the full list shown in the
  // error.
  std::string known;
  for (const auto &n : kNumbers) {
    if (EqualsIgnoringCase(text, fv::IdeVersionId(n.version)) ||
        EqualsIgnoringCase(text, fv::IdeVersionName(n.version)))
      return n.version;
    if (!known.empty())
      known += ", ";
    known += fv::IdeVersionName(n.version);
  }
  return std::unexpected(
      kestrine::Error::format("Unknown IDE version '{}' (known: {})", text, known));
}

std::string_view BdsVersion(TIdeVersion version) {
  const VersionNumbers *n = NumbersOf(version);
  return n ? n->bds : std::string_view();
}

// The registration's destructor disposes as well, so the caller must keep what is returned for as
// long as the timer should tick.
fennick::host::DisposableRef QtTimers::start(uint32_t interval_ms, bool repeat,
                                             std::function<void()> tick) {
  auto *timer = new QTimer();
  timers_->emplace_back(timer);
  timer->setSingleShot(!repeat);
  // QTimer takes a signed int, so an interval of 4000000000 is cut to 2147483647 instead of
  // turning negative.
  timer->setInterval(static_cast<int>(std::min<uint32_t>(interval_ms, INT32_MAX)));
  auto registration = std::make_shared<TimerRegistration>(timer, timers_);
  QObject::connect(timer, &QTimer::timeout, timer, [tick = std::move(tick)] { tick(); });
  timer->start();
  return registration;
}

// A single-shot timer that has fired still counts until it is disposed, since firing does not
// delete it.
size_t QtTimers::live() const {
  return static_cast<size_t>(
      std::count_if(timers_->begin(), timers_->end(), [](const auto &t) { return !t.isNull(); }));
}

void QtTimers::stop_all() {
  // The shared list is emptied before the deletions. Deleting a timer destroys its tick, and if
  // that releases another registration, its Dispose edits the empty list and not the one being
  // walked.
  auto timers = std::move(*timers_);
  timers_->clear();
  for (auto &timer : timers)
    delete timer.data();
}

namespace {

/// Starts `program` detached, by argument vector, with the host's environment or
/// exactly `environment`.
kestrine::Result<void> Start(const std::string &program, const std::vector<std::string> &args,
                             const std::string &cwd,
                             const std::vector<corvane::utils::TEnvironmentPair> *environment) {
  QProcess process;
  process.setProgram(QString::fromStdString(program));
  QStringList arguments;
  for (const auto &arg : args)
    arguments << QString::fromStdString(arg);
  process.setArguments(arguments);
  process.setWorkingDirectory(QString::fromStdString(cwd));
  // A null pointer leaves the host's environment to be inherited. Otherwise pairs without a name
  // are dropped, and a repeated name keeps its last value.
  if (environment != nullptr) {
    QProcessEnvironment env;
    for (const auto &[name, value] : *environment)
      if (!name.empty())
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(env);
  }
  // Detached, the program keeps running after the local QProcess is destroyed; the result tells
  // only whether it started.
  if (!process.startDetached())
    return std::unexpected(kestrine::Error::format("Cannot start {}: {}", program,
                                                   process.errorString().toStdString()));
  return {};
}

} // namespace

kestrine::Result<void> QtShell::open(std::string_view target) {
  if (recording_) {
    opened_.emplace_back(target);
    return {};
  }
  return kestrine::platform::open_with_default_application(target);
}

kestrine::Result<void> QtShell::spawn(const std::string &program,
                                      const std::vector<std::string> &args,
                                      const std::string &cwd) {
  if (recording_) {
    // The nullopt records an inherited environment, which stays distinct from an explicit list,
    // even an empty one.
    spawned_.push_back({program, args, cwd, std::nullopt});
    return {};
  }
  return Start(program, args, cwd, nullptr);
}

kestrine::Result<void>
QtShell::spawn_with_environment(const std::string &program, const std::vector<std::string> &args,
                                const std::string &cwd,
                                const std::vector<corvane::utils::TEnvironmentPair> &environment) {
  if (recording_) {
    spawned_.push_back({program, args, cwd, environment});
    return {};
  }
  return Start(program, args, cwd, &environment);
}

std::vector<corvane::utils::TEnvironmentPair> QtEnvironment::block() const {
  return corvane::utils::GetEnvironmentVariables();
}

std::string QtEnvironment::user_data_dir() const {
  const char *xdg = std::getenv("XDG_DATA_HOME");
  // An empty variable counts as unset, so HOME "/home/u" then gives "/home/u/.local/share".
  if (xdg != nullptr && *xdg != '\0')
    return xdg;
  const char *home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.local/share";
}

std::string QtProductInfo::program_version() const {
  const VersionNumbers *n = NumbersOf(version_);
  return std::string(n ? n->program : "0.0") + ".0.0";
}

std::string QtProductInfo::base_key() const {
  return "Software\\Embarcadero\\BDS\\" + std::string(BdsVersion(version_));
}

} // namespace quillstone::host_qt

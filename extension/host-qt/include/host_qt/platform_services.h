// The host's platform services: timers on the Qt event loop, the shell (argument vectors,
// never a command string), the environment and what the IDE tells about itself.
//
//   QtTimers timers;   timers.start(2000, false, [] { flush(); });   // once, in 2 s
//   QtShell shell;     shell.spawn("/opt/q/bin/QuillstoneWizard", {"Sample.qsproj"}, "/p");
//   ParseIdeVersion("Delphi 12") -> TIdeVersion::Delphi12   (also "Delphi12")
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fennick/host/platform.h"
#include "fennick/versions.h"
#include "support/error.h"

namespace quillstone::host_qt {

using fennick::versions::TIdeVersion;

/// The IDE version a command line names, by identifier ("Delphi12") or display name
/// ("Delphi 12"), ASCII case ignored; an error naming the known versions otherwise.
kestrine::Result<TIdeVersion> ParseIdeVersion(std::string_view text);

/// The registry version of an IDE ("23.0" for Delphi 12); empty for versions before XE7,
/// which the product has no build for.
std::string_view BdsVersion(TIdeVersion version);

class QtTimers final : public fennick::host::Timers {
public:
  ~QtTimers() override { stop_all(); }
  fennick::host::DisposableRef start(uint32_t interval_ms, bool repeat,
                                     std::function<void()> tick) override;
  /// The timers not yet disposed (one that ticked once still holds its tick).
  size_t live() const;
  /// Stops and frees every timer not yet disposed (their ticks are code of an extension
  /// that goes away).
  void stop_all();

private:
  std::shared_ptr<std::vector<QPointer<QTimer>>> timers_ =
      std::make_shared<std::vector<QPointer<QTimer>>>();
};

/// A program the shell started (or would have started, when recording).
struct SpawnRecord {
  std::string program;
  std::vector<std::string> args;
  std::string cwd;
  /// The program's whole environment; none when it got the host's.
  std::optional<std::vector<corvane::utils::TEnvironmentPair>> environment;
};

class QtShell final : public fennick::host::Shell {
public:
  kestrine::Result<void> open(std::string_view target) override;
  kestrine::Result<void> spawn(const std::string &program, const std::vector<std::string> &args,
                               const std::string &cwd) override;
  /// Starts it with exactly `environment`, set by the host itself (no `env` program).
  kestrine::Result<void>
  spawn_with_environment(const std::string &program, const std::vector<std::string> &args,
                         const std::string &cwd,
                         const std::vector<corvane::utils::TEnvironmentPair> &environment) override;

  /// Tests: programs and documents are recorded instead of started.
  void set_recording(bool recording) { recording_ = recording; }
  const std::vector<SpawnRecord> &spawned() const { return spawned_; }
  const std::vector<std::string> &opened() const { return opened_; }

private:
  bool recording_ = false;
  std::vector<SpawnRecord> spawned_;
  std::vector<std::string> opened_;
};

class QtEnvironment final : public fennick::host::Environment {
public:
  std::vector<corvane::utils::TEnvironmentPair> block() const override;
  std::string user_data_dir() const override;
};

class QtProductInfo final : public fennick::host::ProductInfo {
public:
  QtProductInfo(TIdeVersion version, std::string bin_folder, std::string app)
      : version_(version), bin_folder_(std::move(bin_folder)), app_(std::move(app)) {}
  TIdeVersion version() const { return version_; }

  std::string bin_folder() const override { return bin_folder_; }
  /// The product version of the IDE program ("29.0.0.0" for Delphi 12).
  std::string program_version() const override;
  /// "Software\Embarcadero\BDS\23.0" for Delphi 12.
  std::string base_key() const override;
  /// The IDE of this host is installed in English.
  std::optional<std::string> install_language() const override { return "EN"; }
  /// The IDE program: this host.
  std::optional<std::string> app() const override { return app_; }

private:
  TIdeVersion version_;
  std::string bin_folder_;
  std::string app_;
};

} // namespace quillstone::host_qt

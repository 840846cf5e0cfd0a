// The host's platform services beside the main thread and the clock of the extension's
// runtime (`corvane::threading::MainThread`, `corvane::CurrentClock`):
//
//   auto tick = host.timers()->start(2000, false, [] { flush(); });   // once, in 2 s
//   host.shell()->spawn("/opt/q/bin/QuillstoneWizard", {"-import:/p/a.dproj"}, "/opt/q/ide");
//   host.product_info()->bin_folder()   -> "/opt/q/bin"
//
// Everything here is called on the main thread unless a member says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/file_utils.h"
#include "fennick/host/disposable.h"
#include "support/error.h"

namespace fennick::host {

class Timers {
public:
  virtual ~Timers() = default;
  /// Calls `tick` on the main thread after `interval_ms`, again every `interval_ms` when
  /// `repeat`, until the answer is disposed. Disposing stops it; a second time does nothing.
  virtual DisposableRef start(uint32_t interval_ms, bool repeat, std::function<void()> tick) = 0;
};

class Shell {
public:
  virtual ~Shell() = default;
  /// Opens a document or an address with the user's default application.
  virtual kestrine::Result<void> open(std::string_view target) = 0;
  /// Starts `program` (a full path, used as given) with `args` after argv[0] in the folder
  /// `cwd`, without a shell, and does not wait for it. Fails when it cannot be started.
  virtual kestrine::Result<void> spawn(const std::string &program,
                                       const std::vector<std::string> &args,
                                       const std::string &cwd) = 0;
  /// As `spawn`, with `environment` as the program's whole environment instead of the
  /// IDE's. The default starts it through `/usr/bin/env -i` (an argument vector still);
  /// a host that can set a child's environment itself overrides it.
  virtual kestrine::Result<void>
  spawn_with_environment(const std::string &program, const std::vector<std::string> &args,
                         const std::string &cwd,
                         const std::vector<corvane::utils::TEnvironmentPair> &environment);
};

class Environment {
public:
  virtual ~Environment() = default;
  /// The IDE's environment block, as its child processes get it.
  virtual std::vector<corvane::utils::TEnvironmentPair> block() const = 0;
  /// The per-user data folder (`$XDG_DATA_HOME`, else `~/.local/share`).
  virtual std::string user_data_dir() const = 0;
};

/// What the running IDE tells about itself. The build's own constants (version
/// identifier, architecture, compiler) are in `fennick/ide.h`.
class ProductInfo {
public:
  virtual ~ProductInfo() = default;
  /// The IDE's "bin" folder.
  virtual std::string bin_folder() const = 0;
  /// The IDE program's file version, "29.0.53571.9782".
  virtual std::string program_version() const = 0;
  /// The IDE's base registry key, "Software\\Embarcadero\\BDS\\23.0".
  virtual std::string base_key() const = 0;
  /// The values "InstallLanguage" and "App" under the base key; none when the key or the
  /// value is absent.
  virtual std::optional<std::string> install_language() const = 0;
  virtual std::optional<std::string> app() const = 0;
};

} // namespace fennick::host

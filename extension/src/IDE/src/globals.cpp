/*
 * Builds the paths of the settings, pages, logs and updates as plain strings under one base
 * folder. The parts are joined without a separator being added, so BaseDir has to end in a slash:
 * from "/d/" come "/d/Logs/" and "/d/Logs/quillstone-server.log".
 */
#include "quillstone/globals.h"

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "corvane/file_utils.h"

namespace quillstone::globals {

std::string TLocations::BaseDir() {
  return corvane::utils::GetLocalAppDataPath() + std::string(kProductDataFolder);
}

// Looks only at the first character and touches nothing on disk. The path methods do not call it,
// so it has to run before they are relied on.
void TLocations::RequireAbsoluteBaseDir() {
  std::string base = BaseDir();
  if (base.front() != '/')
    throw corvane::EInOutError(
        fmt::format("Cannot place the settings and logs: neither XDG_DATA_HOME nor HOME names an "
                    "absolute folder (got \"{}\")",
                    base));
}

std::string TLocations::StartPage() { return BaseDir() + "Start.html"; }
std::string TLocations::ExplorerPage() { return BaseDir() + "Explorer.html"; }
std::string TLocations::LogsDir() { return BaseDir() + "Logs/"; }
std::string TLocations::ServerLogFile() { return LogsDir() + "quillstone-server.log"; }
std::string TLocations::ClientLogFile() { return LogsDir() + "quillstone-client.log"; }
std::string TLocations::SettingsFile() { return BaseDir() + "Settings.ini"; }
std::string TLocations::UpdateScheduleFile() { return BaseDir() + "UpdateSchedule.ini"; }
std::string TLocations::UpdatesDir() { return BaseDir() + "Updates"; }
std::string TLocations::LastRunFile() { return BaseDir() + "LastRun.ini"; }

} // namespace quillstone::globals

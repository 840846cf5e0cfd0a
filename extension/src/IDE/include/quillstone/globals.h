// The extension's per-user files, all below one folder of the user's data folder.
//
//   TLocations::BaseDir()        -> "/home/u/.local/share/Corvane/Quillstone/6.0/"
//   TLocations::ServerLogFile()  -> BaseDir() + "Logs/quillstone-server.log"
//   TLocations::UpdatesDir()     -> BaseDir() + "Updates"   (no trailing "/")
//
// Each path is the base folder and a fixed name joined as text; nothing here touches the
// file system.
#pragma once

#include <string>
#include <string_view>

namespace quillstone::globals {

/// The product's folder below the user's data folder.
inline constexpr std::string_view kProductDataFolder = "Corvane/Quillstone/6.0/";

class TLocations {
public:
  TLocations() = delete;

  /// `GetLocalAppDataPath` followed by `kProductDataFolder`; relative ("Corvane/...")
  /// when no data folder is known.
  static std::string BaseDir();
  /// Raises `EInOutError` when `BaseDir` is not absolute, so that no per-user file lands
  /// in the IDE's working folder.
  static void RequireAbsoluteBaseDir();

  static std::string StartPage();
  /// The documentation explorer's own page, so that it never shows or saves the inspector's.
  static std::string ExplorerPage();
  static std::string LogsDir();
  static std::string ServerLogFile();
  static std::string ClientLogFile();
  static std::string SettingsFile();
  static std::string UpdateScheduleFile();
  static std::string UpdatesDir();
  static std::string LastRunFile();
};

} // namespace quillstone::globals

// The per-user locations, from an absolute data folder only.
#include "quillstone/globals.h"

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "data_home.h"

namespace quillstone::globals {
namespace {

// Checks how the per-user paths are put together and which environment values can supply their
// base folder. Every path extends one base, which is built from the environment when asked for. A
// relative XDG_DATA_HOME is passed over in favour of HOME, and without an absolute folder in
// either, RequireAbsoluteBaseDir throws.
TEST(TLocations, EveryFileIsBelowTheProductFolder) {
  testing::ScopedDataHome home;
  std::string base = home.base();
  EXPECT_EQ(TLocations::BaseDir(), base);
  // The base already ends in a slash, so names are appended directly. LogsDir ends in a slash too
  // but UpdatesDir does not, which matters to code that joins a file name to either.
  struct Case {
    std::string actual, expected;
  } cases[] = {
      {TLocations::StartPage(), base + "Start.html"},
      {TLocations::ExplorerPage(), base + "Explorer.html"},
      {TLocations::LogsDir(), base + "Logs/"},
      {TLocations::ServerLogFile(), base + "Logs/quillstone-server.log"},
      {TLocations::ClientLogFile(), base + "Logs/quillstone-client.log"},
      {TLocations::SettingsFile(), base + "Settings.ini"},
      {TLocations::UpdateScheduleFile(), base + "UpdateSchedule.ini"},
      {TLocations::UpdatesDir(), base + "Updates"},
      {TLocations::LastRunFile(), base + "LastRun.ini"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.actual, c.expected);
  EXPECT_NO_THROW(TLocations::RequireAbsoluteBaseDir());
  EXPECT_FALSE(std::filesystem::exists(base)); // nothing here makes folders
}

TEST(TLocations, WithoutAnAbsoluteDataFolderThereIsNoBase) {
  testing::ScopedDataHome home;
  // Null removes a variable, while an empty string sets it to nothing; both count as no folder,
  // and so does the relative ann.
  struct Case {
    const char *xdg;
    const char *home;
    const char *base; // null: no absolute base folder
  } cases[] = {
      {nullptr, "/home/ann", "/home/ann/.local/share/Corvane/Quillstone/6.0/"},
      {"relative/data", "/home/ann", "/home/ann/.local/share/Corvane/Quillstone/6.0/"},
      {nullptr, nullptr, nullptr},
      {"relative/data", nullptr, nullptr},
      {nullptr, "", nullptr},
      {nullptr, "ann", nullptr},
  };
  for (const auto &c : cases) {
    // The environment belongs to the whole process, so each row sets or clears both variables and
    // inherits nothing from the row before.
    c.xdg ? ::setenv("XDG_DATA_HOME", c.xdg, 1) : ::unsetenv("XDG_DATA_HOME");
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    if (c.base) {
      EXPECT_EQ(TLocations::BaseDir(), c.base);
      EXPECT_NO_THROW(TLocations::RequireAbsoluteBaseDir());
      continue;
    }
    try {
      TLocations::RequireAbsoluteBaseDir();
      ADD_FAILURE() << "no error for HOME=" << (c.home ? c.home : "(unset)");
    } catch (const corvane::EInOutError &e) {
      EXPECT_NE(
          std::string(e.what()).find("neither XDG_DATA_HOME nor HOME names an absolute folder"),
          std::string::npos)
          << e.what();
    }
  }
}

} // namespace
} // namespace quillstone::globals

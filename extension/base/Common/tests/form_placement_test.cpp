// Window places kept in an INI section.
#include "corvane/form_placement.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace corvane::forms {
namespace {

namespace fs = std::filesystem;

TEST(FormPlacement, RoundTripThroughTheFile) {
  fs::path dir = fs::temp_directory_path() / ("corvane-placement-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "LastRun.ini").string();
  TFormPlacement saved{-1200, 35, 640, 480, kWindowStateMaximized};
  {
    // This scope ends the writing object, so the check below reads what UpdateFile put on disk and
    // not values still in memory.
    ini::TMemIniFile ini(path);
    saved.SaveToIni(ini, "TfrmDocExplorer");
    ini.UpdateFile();
  }
  ini::TMemIniFile ini(path);
  EXPECT_EQ(
      ini.ToText(),
      "[TfrmDocExplorer]\r\nLeft=-1200\r\nTop=35\r\nWidth=640\r\nHeight=480\r\nWindowState=2\r\n");
  TFormPlacement loaded;
  // The section was saved as "TfrmDocExplorer"; the lookup ignores letter case.
  EXPECT_TRUE(loaded.LoadFromIni(ini, "tfrmdocexplorer"));
  EXPECT_EQ(loaded, saved);
  fs::remove_all(dir);
}

TEST(FormPlacement, MissingSectionOrKeys) {
  fs::path dir = fs::temp_directory_path() / ("corvane-placement2-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string path = (dir / "LastRun.ini").string();
  // Left and Top are missing and Height is not a number, so only Width can be read.
  std::ofstream(path) << "[TfrmAbout]\nWidth=300\nHeight=abc\n";
  ini::TMemIniFile ini(path);
  const TFormPlacement designed{10, 20, 471, 246, 0};
  TFormPlacement placement = designed;
  EXPECT_FALSE(placement.LoadFromIni(ini, "TfrmDocExplorer"));
  EXPECT_EQ(placement, designed); // unchanged
  // A section that exists replaces every field. The designed 10, 20 and 246 do not serve as
  // defaults, so a caller wanting them must keep its own copy.
  EXPECT_TRUE(placement.LoadFromIni(ini, "TfrmAbout"));
  EXPECT_EQ(placement, (TFormPlacement{0, 0, 300, 0, 0})); // each missing or bad key is 0
  fs::remove_all(dir);
}

} // namespace
} // namespace corvane::forms

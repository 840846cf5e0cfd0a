// The place of a window as the extension keeps it between sessions, in a section of an
// INI file named after the window's class:
//
//   [TfrmDocExplorer]
//   Left=120
//   Top=80
//   Width=640
//   Height=480
//   WindowState=2
//
// The forms layer reads it from a window and applies it to one; this record only holds
// and stores it.
#pragma once

#include <cstdint>
#include <string_view>

#include "corvane/ini_file.h"

namespace corvane::forms {

/// `WindowState` of a maximised window; every other state is stored as 0.
inline constexpr int32_t kWindowStateMaximized = 2;

struct TFormPlacement {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t WindowState = 0;

  /// Reads "Left", "Top", "Width", "Height" and "WindowState" (each 0 when missing) and
  /// returns true; false, the record unchanged, when the section does not exist.
  bool LoadFromIni(const ini::TMemIniFile &ini, std::string_view section);
  /// Writes the five values under the same keys; the caller saves the file.
  void SaveToIni(ini::TMemIniFile &ini, std::string_view section) const;

  friend bool operator==(const TFormPlacement &, const TFormPlacement &) = default;
};

} // namespace corvane::forms

/*
 * Reads and writes a window's position, size and state as integers in one INI section. A missing
 * section leaves the fields untouched and returns false, a missing or malformed value becomes 0,
 * and saving changes the TMemIniFile in memory only.
 */
#include "corvane/form_placement.h"

namespace corvane::forms {

bool TFormPlacement::LoadFromIni(const ini::TMemIniFile &ini, std::string_view section) {
  if (!ini.SectionExists(section))
    return false;
  Left = ini.ReadInteger(section, "Left", 0);
  Top = ini.ReadInteger(section, "Top", 0);
  Width = ini.ReadInteger(section, "Width", 0);
  Height = ini.ReadInteger(section, "Height", 0);
  WindowState = ini.ReadInteger(section, "WindowState", 0);
  return true;
}

void TFormPlacement::SaveToIni(ini::TMemIniFile &ini, std::string_view section) const {
  ini.WriteInteger(section, "Left", Left);
  ini.WriteInteger(section, "Top", Top);
  ini.WriteInteger(section, "Width", Width);
  ini.WriteInteger(section, "Height", Height);
  ini.WriteInteger(section, "WindowState", WindowState);
}

} // namespace corvane::forms

// The running IDE: this build's product constants, the product information the IDE
// reports, and lookups in its main menu.
//
//   GetIdeProductInfo()   -> {Version "Delphi 12", Language "EN", App "..."}
//   FindToolsMenu(menu)   -> index of the item named "ToolsMenu" (any letter case)
//   ExtensionModulePath() -> "/opt/quillstone/ide/libquillstone-ide.so"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fennick/host/ui.h"

namespace fennick::ide {

/// This build's IDE architecture and the compiler number it passes to the wizard.
inline constexpr std::string_view kIdeArchitecture = "x64";
inline constexpr int kCompilerVersion = 27;
inline constexpr std::string_view kToolsMenuName = "ToolsMenu";

/// The core package of this build's IDE version.
std::string_view CorePackageName();

struct TIdeProductInfo {
  std::string Version;  // display name of the build's IDE version
  std::string Language; // "InstallLanguage" under the IDE's base key; empty when absent
  std::string App;      // "App" under the IDE's base key; empty when absent
};

/// Reads the product information from the installed services root; only the version
/// when the IDE offers no product information.
TIdeProductInfo GetIdeProductInfo();

/// The first direct child of `item` whose name equals `name` case-insensitively.
host::MenuItem *FindMenuItem(host::MenuItem &item, std::string_view name);
/// The index of the first top-level item whose name equals `name` case-insensitively.
std::optional<size_t> FindMainMenuItem(const host::MainMenu &menu, std::string_view name);
/// The index of the Tools menu.
std::optional<size_t> FindToolsMenu(const host::MainMenu &menu);

/// The absolute file of the module (library or program) that holds `address`; empty
/// when the system cannot tell.
std::string ModulePathOf(const void *address);
/// The file of the module that holds the kit's code.
std::string ExtensionModulePath();

} // namespace fennick::ide

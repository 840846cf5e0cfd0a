/*
 * Turns the host's arguments into a settings record, and works out where the extension library
 * lies relative to the program's own folder.
 */
#include "host_qt/command_line.h"

#include <CLI/CLI.hpp>

#include <filesystem>

#include "host_qt/platform_services.h"

namespace quillstone::host_qt {

kestrine::Result<CommandLine> ParseCommandLine(int argc, const char *const *argv) {
  CLI::App app("The Qt host that plays the IDE for the Quillstone extension", "quillstone-host");
  CommandLine line;
  std::string version;
  app.add_option("--group", line.group, "The project group (.groupproj) or project to open");
  app.add_option("--ide-version", version, "The IDE version the host plays (default Delphi 12)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &) {
    // Help has to be caught ahead of ParseError, its base class in CLI11, or asking for help would
    // come back as an error.
    line.help = true;
    line.help_text = app.help();
    return line;
  } catch (const CLI::ParseError &error) {
    return std::unexpected(kestrine::Error(error.what()));
  }
  if (!version.empty()) {
    auto parsed = ParseIdeVersion(version);
    if (!parsed)
      return std::unexpected(parsed.error());
    line.version = *parsed;
  }
  return line;
}

// For "/opt/q/bin" the result is "/opt/q/ide/libquillstone-ide.so"; with a trailing slash the
// parent would be "bin" itself.
std::string DefaultExtensionLibrary(const std::string &bin_folder) {
  return (std::filesystem::path(bin_folder).parent_path() / "ide" / "libquillstone-ide.so")
      .string();
}

} // namespace quillstone::host_qt

// The host program's command line.
//
//   quillstone-host --group examples/sample/Sample.groupproj --ide-version "Delphi 12"
//   -> {group "examples/sample/Sample.groupproj", version Delphi12}
#pragma once

#include <string>

#include "fennick/versions.h"
#include "support/error.h"

namespace quillstone::host_qt {

struct CommandLine {
  std::string group; ///< empty: no group is opened
  fennick::versions::TIdeVersion version = fennick::versions::kBuildIdeVersion;
  bool help = false;     ///< the usage was asked for
  std::string help_text; ///< the usage, when asked for
};

/// The options after the program name (Qt's own options already taken out); a one-line
/// error for an unknown option, a missing value or an unknown IDE version.
kestrine::Result<CommandLine> ParseCommandLine(int argc, const char *const *argv);

/// The extension library of a host program: `ide/libquillstone-ide.so` under the
/// parent of the program's folder, as installed and in the build tree.
std::string DefaultExtensionLibrary(const std::string &bin_folder);

} // namespace quillstone::host_qt

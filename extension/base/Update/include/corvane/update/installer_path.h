// What "Install" does with the installer the server verified: it never runs the file.
// It shows the folder that holds it, and only when the file lies inside the updates
// folder; any other path is refused.
//
//   InstallerFolderToOpen("/home/u/Updates", "/home/u/Updates/Setup.exe") -> "/home/u/Updates"
//   InstallerFolderToOpen("/home/u/Updates", "/tmp/Setup.exe")            -> EInstallRefused
//
// Links and "." / ".." are resolved before the comparison, so neither can lead out of the
// folder.
#pragma once

#include <string>

#include "corvane/exceptions.h"

namespace corvane::update {

/// An installer path that is not acted on; the message names the path.
class EInstallRefused : public Exception {
public:
  using Exception::Exception;
};

/// The folder to show for the installer at `installer`: its own folder, once both paths
/// are absolute, `installer` is an existing regular file and it lies below `updates_dir`.
/// `EInstallRefused` otherwise.
std::string InstallerFolderToOpen(const std::string &updates_dir, const std::string &installer);

} // namespace corvane::update

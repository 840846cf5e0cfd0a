// Where the running program lies, and the installation it belongs to.
//
//   program_path()                                    -> "/opt/quillstone/bin/quillstone"
//   installation_root("/opt/quillstone/bin/quillstone") -> "/opt/quillstone"
//   installation_root("/work/main/build/bin/quillstone") -> "/work/main/build"
//   installation_root("/quillstone")
//     -> "The program file /quillstone has no grandparent folder"
//
// The installation root is the parent of the folder that holds the program, on Windows
// and here alike, so a build tree and an installed prefix are laid out the same way.
#pragma once

#include <string>
#include <string_view>

#include "support/error.h"

namespace kestrine::platform {

/// The absolute path of the running program file, links resolved. Fails with "Cannot
/// find the path of the running program" above the system's error.
Result<std::string> program_path();

/// The folder two levels above the file `program` (text only, the disk is not read).
/// A root counts as a folder ("/bin/quillstone" gives "/"); a path with fewer levels
/// fails with "The program file <program> has no grandparent folder".
Result<std::string> installation_root(std::string_view program);

/// The installation root of the running program: `installation_root(program_path())`,
/// failing as either does.
Result<std::string> running_installation_root();

} // namespace kestrine::platform

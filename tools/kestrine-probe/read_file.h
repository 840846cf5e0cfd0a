// Reading a whole file for the probe's subcommands.
//
//   Result<std::string> text = read_file("Source/Spring.pas");
//   // on failure: "cannot read Source/Spring.pas: No such file or directory"
#pragma once

#include <string>

#include "kestrine/utils/error.h"

namespace kestrine::probe {

/// The file's bytes, or an error naming the path and the system's reason.
Result<std::string> read_file(const std::string& path);

} // namespace kestrine::probe

// The older calling form `<file>.qsproj /doc [/silent]`, still accepted.
//
//   {"quillstone", "Api.QSPROJ", "-DoC"}             -> build of Api.QSPROJ, verbose 1
//   {"quillstone", "Api.qsproj", "/doc", "/silent"}  -> build, quiet
//   {"quillstone", "Api.qsproj", "/docs"}            -> none: the normal parser decides
//
// Letter case of the extension and of the switches does not matter; a third argument
// of another form and any further arguments are ignored.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "quillstone/cli/args.h"

namespace quillstone::cli {

/// The `Args` of a legacy command line (program name first), or none.
std::optional<Args> parse_legacy_args(std::span<const std::string> argv);

} // namespace quillstone::cli

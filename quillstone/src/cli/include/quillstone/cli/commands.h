// The runs of the four subcommands, one per file under src/commands/.
//
// Each takes its record and returns success or the error the program entry reports.
// `check` runs end to end. Until the generator and the server are built, the others load
// what they can (the documentation project of `build` and `open`; the product version of
// `server`) and then fail with "The <name> subcommand is not available in this build".
#pragma once

#include "kestrine/utils/error.h"
#include "quillstone/cli/args.h"

namespace quillstone::cli {

namespace build {
kestrine::Result<void> run(BuildCmd cmd);
}
namespace check {
kestrine::Result<void> run(CheckCmd cmd);
}
namespace open {
kestrine::Result<void> run(OpenCmd cmd);
}
namespace server {
kestrine::Result<void> run(ServerCmd cmd);
}

/// The error of a subcommand whose work is not part of this build.
kestrine::Error not_available(std::string_view subcommand);

} // namespace quillstone::cli

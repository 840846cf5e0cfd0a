// The runs of the four subcommands, one per file under src/commands/.
//
// Each takes its record and returns success or the error the program entry reports.
// `check`, `build` and `open` run end to end; `server` serves the language-server
// protocol on the standard streams until the client ends the conversation.
#pragma once

#include "support/error.h"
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

} // namespace quillstone::cli

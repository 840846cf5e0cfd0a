// What `check` and `build` hold to their end need not be freed: the process ends with
// them. Their workspace is millions of small records, and freeing them one by one is
// about a tenth of a large check, spent on one thread after the work is done; the
// operating system takes the whole heap back at once.
//
//   set_process_ends_with_command(true);     // main, for check and build
//   ...
//   release_workspace(workspace);            // the command, at its end
//
// Where the process goes on (tests, the server) nothing is set and the workspace is freed
// as usual.
#pragma once

#include <optional>

#include "quillstone/workspace/workspace.h"

namespace quillstone::cli {

/// Whether the process ends when the command it runs does (false until set).
void set_process_ends_with_command(bool ends);

/// Empties `workspace`: freed at once, or, when the process ends with the command, kept
/// reachable to the end of the process (so a leak checker does not count it) and never
/// freed.
void release_workspace(std::optional<workspace::Workspace> &workspace);

} // namespace quillstone::cli

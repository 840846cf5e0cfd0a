// Dispatch of a parsed command line to its subcommand.
//
//   run(Args{CheckCmd{...}})  -> check::run(cmd), its result unchanged
//
// Logs the debug form of the arguments first (target `quillstone::cli`).
#pragma once

#include "support/error.h"
#include "quillstone/cli/args.h"

namespace quillstone::cli {

inline constexpr std::string_view kLogTarget = "quillstone::cli";

kestrine::Result<void> run(Args args);

} // namespace quillstone::cli

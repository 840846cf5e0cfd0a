/*
 * Hands a parsed command line to its subcommand: the alternative held by args.command picks the
 * run function, whose result is returned unchanged.
 */
#include "quillstone/cli/run.h"

#include "support/log.h"
#include "quillstone/cli/commands.h"

namespace quillstone::cli {

kestrine::Result<void> run(Args args) {
  // The level is tested first so that describe(args) is not computed when debug logging is off.
  if (kestrine::log_enabled(kestrine::Level::Debug, kLogTarget))
    kestrine::log::debug(kLogTarget, "{}", describe(args));
  struct Visitor {
    kestrine::Result<void> operator()(BuildCmd &c) const { return build::run(std::move(c)); }
    kestrine::Result<void> operator()(CheckCmd &c) const { return check::run(std::move(c)); }
    kestrine::Result<void> operator()(OpenCmd &c) const { return open::run(std::move(c)); }
    kestrine::Result<void> operator()(ServerCmd &c) const { return server::run(std::move(c)); }
  };
  return std::visit(Visitor{}, args.command);
}

} // namespace quillstone::cli

// `quillstone server`: the language server. Standard output is reserved for protocol
// messages: the connection takes it over and points the descriptor at standard error,
// so that nothing else can reach it.
#include <csignal>

#include "kestrine/parser/parse_queries.h"
#include "support/fatal.h"
#include "lsp_transport/connection.h"
#include "quillstone/cli/commands.h"
#include "quillstone/cli/parse.h"
#include "quillstone/version/version.h"
#include "quillstone/server/run.h"

namespace quillstone::cli::server {

kestrine::Result<void> run(ServerCmd) {
  auto version = Version::parse(kProductVersion);
  if (!version)
    kestrine::fatal("the product version does not parse");
  // A client that goes away closes the pipe: writes then fail instead of ending the
  // process, and the writer stops.
  std::signal(SIGPIPE, SIG_IGN);
  auto connection = lsp_transport::Connection::stdio();
  auto result = quillstone::server::run(connection, format(*version));
  connection.close(); // every queued message is written before the process ends
  return result;
}

} // namespace quillstone::cli::server

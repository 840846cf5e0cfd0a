// `quillstone server`: the language server. Standard output is reserved for protocol
// messages; nothing else may be written there.
#include "kestrine/utils/fatal.h"
#include "quillstone/cli/commands.h"
#include "quillstone/cli/parse.h"
#include "quillstone/cli/version.h"

namespace quillstone::cli::server {

kestrine::Result<void> run(ServerCmd) {
  auto version = Version::parse(kProductVersion);
  if (!version) kestrine::fatal("the product version does not parse");
  return std::unexpected(not_available("server"));
}

} // namespace quillstone::cli::server

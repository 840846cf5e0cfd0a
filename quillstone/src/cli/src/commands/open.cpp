// `quillstone open`: loads the documentation project; the rest is not built yet.
#include "quillstone/cli/commands.h"
#include "quillstone/manifest/load.h"

namespace quillstone::cli::open {

kestrine::Result<void> run(OpenCmd cmd) {
  auto loaded = manifest::load_project(cmd.manifest_path);
  if (!loaded) return std::unexpected(loaded.error());
  return std::unexpected(not_available("open"));
}

} // namespace quillstone::cli::open

// `quillstone build`: loads the documentation project; the rest is not built yet.
#include "quillstone/cli/commands.h"
#include "quillstone/manifest/load.h"

namespace quillstone::cli::build {

kestrine::Result<void> run(BuildCmd cmd) {
  auto loaded = manifest::load_project(cmd.manifest_path);
  if (!loaded) return std::unexpected(loaded.error());
  return std::unexpected(not_available("build"));
}

} // namespace quillstone::cli::build

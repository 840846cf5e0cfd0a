// `quillstone check`: loads the documentation project; the rest is not built yet.
#include "quillstone/cli/commands.h"
#include "quillstone/manifest/load.h"

namespace quillstone::cli::check {

kestrine::Result<void> run(CheckCmd cmd) {
  auto loaded = manifest::load_project(cmd.manifest_path);
  if (!loaded) return std::unexpected(loaded.error());
  return std::unexpected(not_available("check"));
}

} // namespace quillstone::cli::check

#include "nav_probe_load.h"

#include <fmt/format.h>

#include "doc_probe_load.h"

namespace kestrine::probe {

Result<NavFile> load_nav_file(analysis::AnalysisHost& host, const std::string& group, std::string_view config,
                              std::string_view platform, const std::string& path) {
  if (auto loaded = load_group(host.db(), group, config, platform); !loaded)
    return std::unexpected(loaded.error());
  auto file = host.db().source_file_for_path(path);
  if (!file)
    return std::unexpected(file.error());
  NavFile target{types::ProjectId(), *file};
  analysis::Analysis snapshot = host.snapshot();
  std::optional<types::ProjectId> owner = snapshot.project_of_file(*file);
  if (!owner)
    return std::unexpected(Error(fmt::format("no project of the group owns {}", path)));
  target.project = *owner;
  return target;
}

std::string one_based(uint32_t line, uint32_t column) { return fmt::format("{}:{}", line + 1, column + 1); }

} // namespace kestrine::probe

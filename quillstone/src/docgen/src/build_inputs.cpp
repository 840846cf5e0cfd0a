/*
 * Gathers the paths a documentation build reads into one list without repeats, in a fixed order:
 * manifest, each project's file and main source, the source files the database holds, then images.
 */
#include "quillstone/docgen/build_inputs.h"

#include <absl/container/flat_hash_set.h>

#include "kestrine/db/storage.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::docgen {

std::vector<std::string> build_inputs(const workspace::Workspace &workspace,
                                      std::span<const kestrine::analysis::ImageRef> images) {
  std::vector<std::string> inputs;
  absl::flat_hash_set<std::string> seen;
  auto add = [&](const std::string &path) {
    // An empty path is skipped; a repeated one, such as a main source that is also in the source
    // file table, keeps its first position.
    if (!path.empty() && seen.insert(path).second)
      inputs.push_back(path);
  };
  add(workspace.manifest_path());
  for (const workspace::ResolvedProject &project : workspace.projects()) {
    add(project.project_file);
    add(project.main_source);
  }
  kestrine::db::Database &db = workspace.database();
  uint32_t files = db.storage().source_file_table.size();
  for (uint32_t i = 0; i < files; ++i)
    add(db.source_file_path(
        kestrine::types::SourceFileId::from_id(kestrine::incr::Id::from_index(i))));
  for (const kestrine::analysis::ImageRef &image : images)
    add(image.source);
  return inputs;
}

} // namespace quillstone::docgen

#include "quillstone/cli/process_end.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace quillstone::cli {
namespace {

std::atomic<bool> g_process_ends_with_command{false};

} // namespace

void set_process_ends_with_command(bool ends) { g_process_ends_with_command.store(ends); }

void release_workspace(std::optional<workspace::Workspace> &workspace) {
  if (workspace && g_process_ends_with_command.load()) {
    // Never destroyed: the pointers stay reachable from here until the process exits.
    static std::mutex lock;
    static auto *kept = new std::vector<std::unique_ptr<workspace::Workspace>>();
    std::lock_guard guard(lock);
    kept->push_back(std::make_unique<workspace::Workspace>(std::move(*workspace)));
  }
  workspace.reset();
}

} // namespace quillstone::cli

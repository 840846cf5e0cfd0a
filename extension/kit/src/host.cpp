/*
 * Holds the process-wide pointer to the IDE's services and the parts of the host interface that
 * have a shared implementation: reporting exceptions, starting a program with its own environment,
 * running actions and linking menu items.
 */
#include "fennick/host/host.h"

#include <atomic>

#include "corvane/exceptions.h"
#include "corvane/log/log.h"
#include "fennick/host/platform.h"
#include "fennick/host/ui.h"

namespace fennick::host {

namespace {
// Atomic so that threads can read it while it is set; the pointer is not owned.
std::atomic<Host *> g_host{nullptr};
}

Host *IdeServices() { return g_host.load(); }
void SetIdeServices(Host *host) { g_host.store(host); }

void ReportException(const std::exception_ptr &error) noexcept {
  try {
    // Logged before the host is asked, so the error is on record even if the host's handler
    // throws.
    corvane::log::LogError(corvane::log::category::FennickUtils, "Unhandled exception: {}",
                           corvane::ExceptionText(error));
    if (Host *host = IdeServices())
      host->handle_exception(error);
  } catch (...) {
    // Reporting failed too; the host must still not see the exception.
  }
}

kestrine::Result<void>
Shell::spawn_with_environment(const std::string &program, const std::vector<std::string> &args,
                              const std::string &cwd,
                              const std::vector<corvane::utils::TEnvironmentPair> &environment) {
  // env reads NAME=VALUE words up to the first word without "=", which is the program.
  if (program.find('=') != std::string::npos)
    return std::unexpected(kestrine::Error("Cannot start " + program +
                                           " with its own environment: its name holds \"=\""));
  // With -i the program sees only the given pairs: LANG=C for git with argument status runs env -i
  // LANG=C git status.
  std::vector<std::string> env_args = {"-i"};
  for (const auto &[name, value] : environment) {
    // A name holding "=" would be split wrongly: name A=B with value C would set A to B=C.
    if (name.empty() || name.find('=') != std::string::npos)
      continue;
    env_args.push_back(name + "=" + value);
  }
  env_args.push_back(program);
  env_args.insert(env_args.end(), args.begin(), args.end());
  return spawn("/usr/bin/env", env_args, cwd);
}

// True means the handler was run, even if it threw; false means the action is disabled or has no
// handler.
bool Action::execute() const {
  if (!enabled || !on_execute)
    return false;
  try {
    on_execute();
  } catch (...) {
    ReportException(std::current_exception());
  }
  return true;
}

void MenuItem::add(std::shared_ptr<MenuItem> item) {
  // The item must not be null. Its parent is a plain back pointer, which remove clears again.
  item->parent = this;
  items.push_back(std::move(item));
}

bool MenuItem::remove(const MenuItem *item) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->get() == item) {
      (*it)->parent = nullptr;
      // Releases the menu's share of the item, so the parent is cleared beforehand.
      items.erase(it);
      return true;
    }
  }
  return false;
}

} // namespace fennick::host

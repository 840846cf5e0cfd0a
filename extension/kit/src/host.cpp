#include "fennick/host/host.h"

#include <atomic>

#include "fennick/host/ui.h"

namespace fennick::host {

namespace {
std::atomic<Host *> g_host{nullptr};
}

Host *IdeServices() { return g_host.load(); }
void SetIdeServices(Host *host) { g_host.store(host); }

bool Action::execute() const {
  if (!enabled || !on_execute)
    return false;
  on_execute();
  return true;
}

void MenuItem::add(std::shared_ptr<MenuItem> item) {
  item->parent = this;
  items.push_back(std::move(item));
}

bool MenuItem::remove(const MenuItem *item) {
  for (auto it = items.begin(); it != items.end(); ++it) {
    if (it->get() == item) {
      (*it)->parent = nullptr;
      items.erase(it);
      return true;
    }
  }
  return false;
}

} // namespace fennick::host

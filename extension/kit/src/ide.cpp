/*
 * Answers questions about the running IDE: its core package, its product details, where a menu
 * item sits, and which file on disk a piece of code was loaded from. The version comes from a
 * build constant, while language and application are asked of the host and keep their defaults
 * when it offers no product information.
 */
#include "fennick/ide.h"

#include <dlfcn.h>

#include <filesystem>

#include "fennick/host/host.h"
#include "fennick/versions.h"
#include "support/ascii.h"

namespace fennick::ide {

std::string_view CorePackageName() { return versions::IdeCorePackage(versions::kBuildIdeVersion); }

TIdeProductInfo GetIdeProductInfo() {
  TIdeProductInfo info;
  info.Version = std::string(versions::IdeVersionName(versions::kBuildIdeVersion));
  host::Host *ide = host::IdeServices();
  if (host::ProductInfo *product = ide ? ide->product_info() : nullptr) {
    info.Language = product->install_language().value_or("");
    info.App = product->app().value_or("");
  }
  return info;
}

host::MenuItem *FindMenuItem(host::MenuItem &item, std::string_view name) {
  for (const auto &child : item.items)
    if (kestrine::ascii_iequals(child->name, name))
      return child.get();
  return nullptr;
}

// Gives a position among the top-level names, since the menu inserts by index. ASCII case is
// ignored and the first match wins.
std::optional<size_t> FindMainMenuItem(const host::MainMenu &menu, std::string_view name) {
  auto names = menu.item_names();
  for (size_t i = 0; i < names.size(); ++i)
    if (kestrine::ascii_iequals(names[i], name))
      return i;
  return std::nullopt;
}

std::optional<size_t> FindToolsMenu(const host::MainMenu &menu) {
  return FindMainMenuItem(menu, kToolsMenuName);
}

std::string ModulePathOf(const void *address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0')
    return {};
  // The name the module was loaded by, which may be relative to the folder then current.
  std::error_code error;
  auto path = std::filesystem::absolute(info.dli_fname, error);
  return error ? std::string(info.dli_fname) : path.lexically_normal().string();
}

std::string ExtensionModulePath() {
  // The function's own address is the probe, so the answer is the module this code was linked
  // into, not the host executable.
  return ModulePathOf(reinterpret_cast<const void *>(&ExtensionModulePath));
}

} // namespace fennick::ide

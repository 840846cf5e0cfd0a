/*
 * Finds the installation root as the folder two levels above the running executable, whose path
 * comes from the /proc/self/exe link.
 */
#include "kestrine/platform/program_location.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace kestrine::platform {
namespace {

// The path without its last component, as text: "/a/b" -> "/a", "/a" -> "/", "a" -> "";
// none for "/" and "" (there is nothing above them).
std::optional<std::string_view> parent_of(std::string_view path) {
  // Stops at one character so that "/" is not reduced to an empty path.
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  if (path.empty() || path == "/")
    return std::nullopt;
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return std::string_view();
  std::string_view parent = path.substr(0, slash);
  // Repeated separators leave slashes behind: "/a//b" is first cut to "/a/", then trimmed to "/a".
  while (parent.size() > 1 && parent.back() == '/')
    parent.remove_suffix(1);
  return parent.empty() ? std::string_view("/") : parent;
}

} // namespace

Result<std::string> program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return std::unexpected(
        Error("Cannot find the path of the running program").caused_by(Error(ec.message())));
  return path.string();
}

Result<std::string> installation_root(std::string_view program) {
  auto folder = parent_of(program);
  // "/opt/k/bin/tool" gives "/opt/k/bin", then "/opt/k". "/tool" fails, as nothing lies above "/",
  // while "bin/tool" succeeds with an empty root.
  auto root = folder ? parent_of(*folder) : std::nullopt;
  if (!root)
    return fail("The program file {} has no grandparent folder", program);
  return std::string(*root);
}

Result<std::string> running_installation_root() {
  auto program = program_path();
  if (!program)
    return std::unexpected(program.error());
  return installation_root(*program);
}

} // namespace kestrine::platform

#include "quillstone/cli/legacy_args.h"

#include <string_view>

namespace quillstone::cli {
namespace {

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The text after the last "." of the final component; none when the component has no
// "." or only begins with one.
std::optional<std::string_view> extension(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// "/" or "-" followed by `word` in any ASCII case.
bool is_switch(std::string_view arg, std::string_view word) {
  return arg.size() == word.size() + 1 && (arg[0] == '/' || arg[0] == '-') &&
         iequals_ascii(arg.substr(1), word);
}

} // namespace

std::optional<Args> parse_legacy_args(std::span<const std::string> argv) {
  if (argv.size() < 3) return std::nullopt;
  auto ext = extension(argv[1]);
  if (!ext || !iequals_ascii(*ext, "qsproj")) return std::nullopt;
  if (!is_switch(argv[2], "doc")) return std::nullopt;
  bool silent = argv.size() >= 4 && is_switch(argv[3], "silent");
  BuildCmd cmd;
  cmd.manifest_path = argv[1];
  cmd.quiet = silent;
  cmd.verbose = silent ? 0 : 1;
  return Args{cmd};
}

} // namespace quillstone::cli

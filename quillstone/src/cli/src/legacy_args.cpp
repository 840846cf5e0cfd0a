#include "quillstone/cli/legacy_args.h"

#include <string_view>

#include "kestrine/platform/windows_path.h"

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

// "/" or "-" followed by `word` in any ASCII case.
bool is_switch(std::string_view arg, std::string_view word) {
  return arg.size() == word.size() + 1 && (arg[0] == '/' || arg[0] == '-') &&
         iequals_ascii(arg.substr(1), word);
}

} // namespace

std::optional<Args> parse_legacy_args(std::span<const std::string> argv) {
  if (argv.size() < 3) return std::nullopt;
  auto ext = kestrine::platform::windows_extension(argv[1]);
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

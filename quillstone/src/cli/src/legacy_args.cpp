/*
 * Recognises an older form of command line, a project file followed by a doc switch, and maps it
 * to a `BuildCmd`.
 */
#include "quillstone/cli/legacy_args.h"

#include <string_view>

#include "kestrine/platform/windows_path.h"
#include "support/ascii.h"

namespace quillstone::cli {
namespace {

// "/" or "-" followed by `word` in any ASCII case.
bool is_switch(std::string_view arg, std::string_view word) {
  return arg.size() == word.size() + 1 && (arg[0] == '/' || arg[0] == '-') &&
         kestrine::ascii_iequals(arg.substr(1), word);
}

} // namespace

// "Api.qsproj /DOC -silent" after the program name gives a quiet build. Arguments past the fourth
// element are ignored.
std::optional<Args> parse_legacy_args(std::span<const std::string> argv) {
  if (argv.size() < 3)
    return std::nullopt;
  auto ext = kestrine::platform::windows_extension(argv[1]);
  if (!ext || !kestrine::ascii_iequals(*ext, "qsproj"))
    return std::nullopt;
  if (!is_switch(argv[2], "doc"))
    return std::nullopt;
  bool silent = argv.size() >= 4 && is_switch(argv[3], "silent");
  BuildCmd cmd;
  cmd.manifest_path = argv[1];
  cmd.quiet = silent;
  // Without the silent switch the build is verbose, which also means no progress bar.
  cmd.verbose = silent ? 0 : 1;
  return Args{cmd};
}

} // namespace quillstone::cli

/*
 * Runs parse_legacy_args over a table of command lines and checks that the accepted ones become a
 * BuildCmd for the named project, while the others give no value, so that they can be told apart
 * from a legacy call.
 */
#include "quillstone/cli/legacy_args.h"

#include <gtest/gtest.h>

namespace quillstone::cli {
namespace {

TEST(LegacyArgs, AcceptedAndRefusedForms) {
  struct Case {
    std::vector<std::string> args; // after the program name
    std::optional<bool> silent;    // none: not the legacy form
  };
  // The project's extension and the switches match in any letter case. Silence is read from the
  // third argument alone: `/silent` in fourth place, after `/extra`, has no effect. A bare
  // `.qsproj` has no name before the extension and is refused.
  const Case cases[] = {
      {{"Api.qsproj", "/doc"}, false},
      {{"Api.QSPROJ", "/doc"}, false},
      {{"api.QsProj", "-DoC"}, false},
      {{"Api.qsproj", "-DOC", "-Silent"}, true},
      {{"Api.qsproj", "/doc", "/silent", "extra"}, true},
      {{"Api.qsproj", "/doc", "/quiet"}, false},
      {{"Api.qsproj", "/doc", "/extra", "/silent"}, false},
      {{"C:\\Docs\\My.Api.qsproj", "/doc"}, false},
      {{"Api.qsproj"}, std::nullopt},
      {{"Api.qsproj", "/docs"}, std::nullopt},
      {{"Api.qsproj", "doc"}, std::nullopt},
      {{"Api.qsproj", "\\doc"}, std::nullopt},
      {{"Api.dproj", "/doc"}, std::nullopt},
      {{"Api.qsprojx", "/doc"}, std::nullopt},
      {{".qsproj", "/doc"}, std::nullopt},
      {{"dir.qsproj\\Api", "/doc"}, std::nullopt},
      {{"build", "/doc"}, std::nullopt},
  };
  for (const auto &c : cases) {
    std::vector<std::string> argv{"quillstone"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto args = parse_legacy_args(argv);
    std::string line = c.args.empty() ? "" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    ASSERT_EQ(args.has_value(), c.silent.has_value()) << line;
    if (!args)
      continue;
    BuildCmd expected;
    expected.manifest_path = c.args[0];
    expected.quiet = *c.silent;
    expected.verbose = *c.silent ? 0 : 1;
    EXPECT_EQ(args->command, Command(expected)) << line;
  }
}

} // namespace
} // namespace quillstone::cli

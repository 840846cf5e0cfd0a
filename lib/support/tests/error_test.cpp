/*
 * Checks how errors print alone and with causes, how a Result carries a value or an error, and
 * that a failed assertion ends the process with its message.
 */
#include "support/error.h"
#include "support/fatal.h"

#include <gtest/gtest.h>

using kestrine::Error;
using kestrine::Result;

namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9')
    return kestrine::fail("not a digit: {:?}", c);
  return c - '0';
}

TEST(Error, DisplayIsOneLineAndChainListsCauses) {
  // The second cause is attached beneath the first, not in place of it, so the chain runs from the
  // general failure to the most specific one.
  Error e = Error("cannot load project")
                .caused_by(Error("cannot read 'a.dproj'"))
                .caused_by(Error("No such file or directory"));
  EXPECT_EQ(e.display(), "cannot load project");
  EXPECT_EQ(e.display_chain(), "cannot load project\n\nCaused by:\n    cannot read 'a.dproj'\n    "
                               "No such file or directory");
  EXPECT_EQ(e.display_line(),
            "cannot load project: cannot read 'a.dproj': No such file or directory");
  EXPECT_EQ(fmt::format("{}", e), "cannot load project");
  EXPECT_EQ(Error("plain").display_chain(), "plain");
}

TEST(Error, ResultCarriesValueOrError) {
  EXPECT_EQ(parse_digit('7').value(), 7);
  auto bad = parse_digit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "not a digit: 'x'");
}

TEST(Fatal, AssertStopsWithMessage) {
  // The statement runs in a child process, whose stderr is matched against the pattern.
  EXPECT_DEATH(KESTRINE_ASSERT(1 + 1 == 3, "arithmetic broke"), "internal error: arithmetic broke");
}

} // namespace
